#include "kiv/base/global_storage.h"
#include "kiv/base/scope_exit.h"
#include "kiv/io/image_load.h"
#include "kiv/ipc/ipc_v2_server.h"
#include "support/fake_decoder.h"
#include "support/event_wait.h"
#include "support/hostile_fixtures.h"
#include "support/ipc_peer.h"
#include "support/log_capture.h"
#include "support/message_box_recorder.h"
#include "support/std_stream_capture.h"
#include "program_loop.h"
#include "window/main_window.h"
#include "workflow/brush_write.h"
#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using kiv_test::raw_peer;
using kiv_test::reply_to;
using kiv_test::wait_for;

namespace {

// The window answering a companion that talks to it over a real socket on
// 127.0.0.1.
struct remote_window {
    message_box_recorder boxes{QMessageBox::Ok}; // a brush that cannot be written is shown
    QTemporaryDir brushes;
    MainWindow window;
    // The photo panel's toggles and the save panel's stem field.
    QAbstractButton& auto_save{*window.toggle_auto_save};
    QAbstractButton& ignore_orientation{*window.toggle_ignore_orientation};
    QLineEdit& output_name{*window.output_name_edit};
    kiv::ipc_v2_server server;
    raw_peer peer;
    qint32 next_id = 1;

    remote_window()
    {
        window.workflow().register_ipc_commands(server);
        const QString name = kiv_test::start_server(server, kiv_test::endpoint::commands);
        EXPECT_FALSE(name.isEmpty());
        EXPECT_TRUE(kiv_test::connect_raw(peer, server, name));
    }

    // Sends one command and returns its reply (the call fails the test
    // when none arrives).
    QVariant call(const QString& command, const QVariantMap& arguments)
    {
        return kiv_test::call_and_wait(peer, next_id++, command, arguments);
    }
};

using bool_flags = kiv::global_storage<std::string, bool>;

} // namespace

// Every action and query from a real client, with the reply and the effect.
TEST(main_window_ipc, actions_and_queries_act_and_reply)
{
    remote_window r;
    QCoreApplication::setApplicationVersion("2.6.1");
    QTemporaryDir dir;
    r.window.workflow().photo_folder = dir.path() + "/";
    const QString photo_path = dir.path() + "/p.png";
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(photo_path));

    struct case_t {
        const char* what;
        QString command;
        QVariantMap arguments;
        QVariant reply;
        std::function<bool()> effect;
        std::function<void()> before = nullptr;
    };
    MainWindow& w = r.window;
    const QVariant none;
    const std::vector<case_t> cases{
        {"auto mode on", "DoAction", {{"Name", "EnableAutoMode"}}, none,
         [&] { return r.auto_save.isChecked() && bool_flags::get("remote_auto_mode", false); }},
        {"auto mode asked", "Query", {{"Value", "AutoModeActive"}}, true, nullptr},
        {"auto mode off", "DoAction", {{"Name", "DisableAutoMode"}}, none,
         [&] { return !r.auto_save.isChecked() && !bool_flags::get("remote_auto_mode", true); }},
        {"auto mode asked again", "Query", {{"Value", "AutoModeActive"}}, false, nullptr},
        {"ignore orientation", "DoAction", {{"Name", "IgnoreOrientation"}, {"Enabled", true}}, none,
         [&] { return r.ignore_orientation.isChecked(); }},
        {"ignore orientation without flag", "DoAction", {{"Name", "IgnoreOrientation"}}, none,
         [&] { return !r.ignore_orientation.isChecked(); }},
        {"refresh newcomers", "DoAction", {{"Name", "RefreshNewcomer"}}, none,
         [&] { return w.workflow().known_photo_files == std::set<QString>{photo_path}; }},
        {"activate", "DoAction", {{"Name", "ActivateWindow"}}, none, nullptr},
        {"export folder", "DoAction", {{"Name", "ExportAllInFolder"}}, none, nullptr},
        {"export location", "SetPath", {{"Name", "ExportLocation"}, {"Value", "/out/shoot"}}, none,
         [&] { return w.workflow().save_folder == "/out/shoot/" && r.output_name.text() == "/out/shoot/"; }},
        {"export location with slash", "SetPath", {{"Name", "ExportLocation"}, {"Value", "/out/two/"}}, none,
         [&] { return w.workflow().save_folder == "/out/two/"; }},
        {"load files", "LoadFiles", {{"Photo", photo_path}}, none, nullptr},
        {"load brush", "LoadBrush", {{"Filename", r.brushes.filePath("studio.brush")}, {"ForceKeepBrush", true}}, none,
         [&] {
             return w.workflow().remote_brush_path == r.brushes.filePath("studio.brush") &&
                    w.workflow().force_keep_brush;
         }},
        {"load brush without keep", "LoadBrush", {{"Filename", r.brushes.filePath("other.brush")}}, none,
         [&] {
             return w.workflow().remote_brush_path == r.brushes.filePath("other.brush") &&
                    !w.workflow().force_keep_brush;
         }},
        {"save brush to the photo's file", "SaveBrush", {}, none, nullptr},
        {"save brush to a file", "SaveBrush", {{"FileName", r.brushes.filePath("new.brush")}}, none,
         [&] { return QFile::exists(r.brushes.filePath("new.brush")); },
         // A brush is kept only for a photo that was decoded.
         [&] { w.engine().set_working_photo(keying_members::image_photo(6, 4, true)); }},
        {"version", "Query", {{"Value", "Version"}}, QString("2.6.1"), nullptr},
        {"idle", "Query", {{"Value", "IsBusy"}}, false, nullptr},
        {"no photo: no save needed", "Query", {{"Value", "NeedsSaveBeforeFolderSwitch"}}, false, nullptr},
        {"no photo: not saving", "SaveBeforeFolderChange", {}, false, nullptr},
    };
    for (const case_t& c : cases) {
        log_capture log;
        if (c.before)
            c.before();
        const QVariant reply = r.call(c.command, c.arguments);
        EXPECT_EQ(reply, c.reply) << c.what;
        if (c.effect) {
            EXPECT_TRUE(c.effect()) << c.what;
        }
        EXPECT_TRUE(log.matching(QString("MainWindow::ipc_")).size() >= 1) << c.what;
    }

    // Busy while a save or the newcomer queue runs.
    for (auto busy : {&photo_workflow::is_busy_saving, &photo_workflow::is_busy_newcomer_queue}) {
        w.workflow().*busy = true;
        EXPECT_EQ(r.call("Query", {{"Value", "IsBusy"}}), QVariant(true));
        w.workflow().*busy = false;
    }

    // With a photo and auto save on, the companion is told to wait for a
    // save, unless saving happens right after loading.
    w.engine().photo = keying_members::image_photo(4, 3, true);
    r.auto_save.setChecked(true);
    EXPECT_EQ(r.call("Query", {{"Value", "NeedsSaveBeforeFolderSwitch"}}), QVariant(true));
    EXPECT_EQ(r.call("SaveBeforeFolderChange", {}), QVariant(true));
    w.settings.setValue("auto_save_only_when_loading", true);
    EXPECT_EQ(r.call("Query", {{"Value", "NeedsSaveBeforeFolderSwitch"}}), QVariant(false));
    EXPECT_EQ(r.call("SaveBeforeFolderChange", {}), QVariant(false));
    w.settings.remove("auto_save_only_when_loading");
    r.auto_save.setChecked(false);
    EXPECT_EQ(r.call("SaveBeforeFolderChange", {}), QVariant(false));
}

// Malformed and hostile arguments change nothing: each is logged at
// critical level (or on standard error where the command always did) and
// the command still replies.
TEST(main_window_ipc, malformed_and_hostile_arguments_are_refused)
{
    remote_window r;
    MainWindow& w = r.window;
    w.workflow().save_folder = "/kept/";
    w.workflow().remote_brush_path = "/kept.brush";

    struct case_t {
        const char* what;
        QString command;
        QVariantMap arguments;
        QString critical; // part of the critical line; empty: the text goes to standard error
        QString error;    // part of standard error
    };
    const std::vector<case_t> cases{
        {"action without name", "DoAction", {}, "Does not contain \"Name\" key", ""},
        {"action name not a text", "DoAction", {{"Name", 7}}, "\"Name\" must be a text", ""},
        {"action name a list", "DoAction", {{"Name", QVariantList{"Quit"}}}, "\"Name\" must be a text", ""},
        {"lower-case quit", "DoAction", {{"Name", "quit"}}, "", "Unknown action for DoAction IPC Call: \"quit\""},
        {"unknown action with a line end", "DoAction", {{"Name", "Evil\nline"}}, "",
         "Unknown action for DoAction IPC Call: \"Evil\\u000aline\""},
        {"orientation flag as text", "DoAction", {{"Name", "IgnoreOrientation"}, {"Enabled", "yes"}},
         "\"Enabled\" must be a flag", ""},
        {"path without value", "SetPath", {{"Name", "ExportLocation"}}, "Does not contain \"Name\" and \"Value\" keys", ""},
        {"unknown path name", "SetPath", {{"Name", "Import"}, {"Value", "/x"}}, "Unknown path name 'Import'", ""},
        {"relative export location", "SetPath", {{"Name", "ExportLocation"}, {"Value", "out"}}, "not an absolute path", ""},
        {"empty export location", "SetPath", {{"Name", "ExportLocation"}, {"Value", ""}}, "not an absolute path", ""},
        {"export location with a line end", "SetPath", {{"Name", "ExportLocation"}, {"Value", "/out\n/x"}},
         "not an absolute path", ""},
        {"export location as a number", "SetPath", {{"Name", "ExportLocation"}, {"Value", 3}}, "\"Value\" must be a text", ""},
        {"load without photo", "LoadFiles", {}, "", "Does not contain \"Photo\" key"},
        {"relative photo", "LoadFiles", {{"Photo", "../p.png"}}, "not an absolute path", ""},
        {"photo as a map", "LoadFiles", {{"Photo", QVariantMap{{"a", 1}}}}, "\"Photo\" must be a text", ""},
        {"brush without file name", "LoadBrush", {}, "Does not contain \"Filename\" key", ""},
        {"brush file with escape", "LoadBrush", {{"Filename", QString("/b\x1b[2J.brush")}}, "not an absolute path", ""},
        {"brush keep flag as a list", "LoadBrush", {{"Filename", "/b.brush"}, {"ForceKeepBrush", QVariantList{}}},
         "\"ForceKeepBrush\" must be a flag", ""},
        {"save brush over a photo", "SaveBrush", {{"FileName", "/shoot/IMG_1.jpg"}}, "is not a \".brush\" file", ""},
        {"save brush without suffix", "SaveBrush", {{"FileName", "/shoot/brush"}}, "is not a \".brush\" file", ""},
        {"save brush relative", "SaveBrush", {{"FileName", "x.brush"}}, "not an absolute path", ""},
        {"save brush name as bytes", "SaveBrush", {{"FileName", QByteArray("/a.brush")}}, "\"FileName\" must be a text", ""},
        {"save brush through ..", "SaveBrush", {{"FileName", "/shoot/../other/notes.brush"}}, "holds a \".\" or \"..\" segment", ""},
        {"save brush through .", "SaveBrush", {{"FileName", "/shoot/./x.brush"}}, "holds a \".\" or \"..\" segment", ""},
        {"photo path longer than a path", "LoadFiles", {{"Photo", "/" + QString(5000, 'a') + ".jpg"}},
         "is longer than any path the system can open", ""},
        {"query without value", "Query", {}, "Unknow value ''", ""},
        {"query unknown", "Query", {{"Value", "Password"}}, "Unknow value 'Password'", ""},
        {"query value as a number", "Query", {{"Value", 1}}, "\"Value\" must be a text", ""},
    };
    for (const case_t& c : cases) {
        log_capture log;
        std_stream_capture streams;
        const QVariant reply = r.call(c.command, c.arguments);
        const QByteArray error = streams.take().err;
        EXPECT_FALSE(reply.isValid()) << c.what;
        if (!c.critical.isEmpty()) {
            EXPECT_EQ(log.matching(c.critical).size(), 1) << c.what << "\n" << log.messages().join("\n").toStdString();
        }
        if (!c.error.isEmpty()) {
            EXPECT_TRUE(error.contains(c.error.toUtf8())) << c.what << ": " << error.toStdString();
        }
        EXPECT_EQ(w.workflow().save_folder, "/kept/") << c.what;
        EXPECT_EQ(w.workflow().remote_brush_path, "/kept.brush") << c.what;
        EXPECT_FALSE(r.ignore_orientation.isChecked()) << c.what;
    }

    // An empty brush name is the peer's way to drop its brush.
    log_capture log;
    r.call("LoadBrush", {{"Filename", ""}});
    EXPECT_TRUE(w.workflow().remote_brush_path.isEmpty());
    EXPECT_EQ(log.matching("Filename is empty or can't be converted to string").size(), 1);
    EXPECT_TRUE(r.server.is_connected());
}

// "SaveBrush" replaces only a brush file this program wrote: a file of the
// user that merely has the name, a PNG without a brush record, a folder or
// anything reached through "..", is left as it was.
TEST(main_window_ipc, save_brush_never_replaces_what_is_not_its_own_brush_file)
{
    remote_window r;
    MainWindow& w = r.window;
    // A photo is open, so there is a brush to save.
    w.engine().set_working_photo(keying_members::image_photo(6, 4, true));
    w.workflow().photo_path = r.brushes.filePath("IMG_1.jpg");
    w.workflow().brush_modified = true;
    const QDir dir(r.brushes.path());
    dir.mkpath("shoot");
    dir.mkpath("other");
    dir.mkpath("folder.brush");
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return dir.filePath(name);
    };
    const QString notes = write("other/notes.brush", "my notes, not a brush\n");
    QImage plain(5, 5, QImage::Format_Grayscale8);
    plain.fill(9);
    ASSERT_TRUE(plain.save(dir.filePath("plain.brush"), "PNG"));
    QFile plain_file(dir.filePath("plain.brush"));
    ASSERT_TRUE(plain_file.open(QIODevice::ReadOnly));
    const QByteArray plain_bytes = plain_file.readAll();
    plain_file.close();

    struct row {
        const char* what;
        QString file;
        const char* critical;
    };
    const row refused[] = {
        {"a text file of the user", notes, "is not a brush file written by this program"},
        {"a PNG without a record", dir.filePath("plain.brush"), "is not a brush file written by this program"},
        {"a folder", dir.filePath("folder.brush"), "is not a brush file written by this program"},
        {"through ..", dir.filePath("shoot") + "/../other/notes.brush", "holds a \".\" or \"..\" segment"},
    };
    for (const row& c : refused) {
        log_capture log;
        r.call("SaveBrush", {{"FileName", c.file}});
        EXPECT_EQ(log.matching(c.critical).size(), 1) << c.what << "\n" << log.messages().join("\n").toStdString();
    }
    QFile kept(notes);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("my notes, not a brush\n"));
    QFile kept_png(dir.filePath("plain.brush"));
    ASSERT_TRUE(kept_png.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept_png.readAll(), plain_bytes);
    EXPECT_TRUE(QFileInfo(dir.filePath("folder.brush")).isDir());

    // A new file is written, and the brush file it became may be written again.
    const QString own = dir.filePath("shoot/studio.brush");
    r.call("SaveBrush", {{"FileName", own}});
    ASSERT_TRUE(QFileInfo(own).isFile());
    EXPECT_TRUE(is_written_brush_file(own));
    QFile::remove(own + ".before");
    ASSERT_TRUE(QFile::copy(own, own + ".before"));
    w.engine().mask_shift_x = 3; // a changed record
    w.workflow().brush_modified = true;
    log_capture log;
    r.call("SaveBrush", {{"FileName", own}});
    EXPECT_TRUE(log.matching("is not a brush file written by this program").isEmpty());
    EXPECT_TRUE(is_written_brush_file(own));
}

// A peer's huge argument costs a short log line, not its whole text.
TEST(main_window_ipc, huge_arguments_are_logged_in_a_few_hundred_characters)
{
    remote_window r;
    // 16 MiB on the wire (UTF-16).
    const QString huge(8 * 1024 * 1024, QLatin1Char('x'));
    log_capture log;
    std_stream_capture streams;
    r.call("DoAction", {{"Name", huge}});
    r.call("SetPath", {{"Name", huge}, {"Value", huge}});
    r.call("LoadFiles", {{"Photo", "/" + huge}});
    r.call("LoadBrush", {{"Filename", "/" + huge}});
    r.call("SaveBrush", {{"FileName", "/" + huge + ".brush"}});
    r.call(huge, {});
    const auto out = streams.take();
    qint64 logged = out.out.size() + out.err.size();
    for (const QString& line : log.messages())
        logged += line.size();
    EXPECT_LT(logged, 20000);
    EXPECT_TRUE(out.err.contains("(8388608 characters in all)")) << out.err.left(500).toStdString();
    // Unknown path name, photo, brush to load, brush to save, command name.
    EXPECT_GE(log.matching("characters in all)").size(), 5) << log.messages().join("\n").left(3000).toStdString();
    EXPECT_TRUE(r.server.is_connected());
}

// "Quit" is answered, closes the window, and then ends the program's loop,
// run as main() runs it, with exit code 0. The loop's end is the Quit's own:
// here the last window's close does not end it, as it does not while another
// window of the program (the log window, the external view) stays open.
TEST(main_window_ipc, quit_closes_the_window_first)
{
    kiv_test::program_loop loop;
    message_box_recorder boxes{QMessageBox::Ok};
    kiv::ipc_v2_server server;
    raw_peer peer;
    QPointer<MainWindow> window = new MainWindow;
    const kiv::scope_exit gone([&] { delete window.data(); });
    QGuiApplication::setQuitOnLastWindowClosed(false);
    const kiv::scope_exit restored([] { QGuiApplication::setQuitOnLastWindowClosed(true); });
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->workflow().register_ipc_commands(server);
    ASSERT_TRUE(kiv_test::connect_raw(peer, server, kiv_test::start_server(server, kiv_test::endpoint::commands)));
    window->show();
    peer.send(kiv_test::call_frame(1, "DoAction", QVariantMap{{"Name", "Quit"}}));
    ASSERT_TRUE(loop.run(window)) << "the program's loop did not end";
    EXPECT_EQ(loop.exit_code, 0);
    EXPECT_TRUE(loop.closed_when_it_ended) << "the loop ended before the window's close";
    ASSERT_TRUE(wait_for([&] { return kiv_test::reply_to(peer, 1) != nullptr; }));
    EXPECT_FALSE(kiv_test::reply_to(peer, 1)->value.isValid());
}

// "LoadFiles" naming the photo that is open: the strokes made since it was
// loaded reach its brush file first, and the load reads them back.
TEST(main_window_ipc, loading_the_open_photo_again_keeps_its_strokes)
{
    remote_window r;
    QTemporaryDir dir;
    const QString photo = dir.filePath("p.png");
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(photo));
    r.call("LoadFiles", {{"Photo", photo}});
    MainWindow& w = r.window;
    ASSERT_EQ(w.workflow().photo_path, photo);
    ASSERT_EQ(w.engine().brush_layer.width, 30);

    // What a stroke of the white brush leaves behind.
    w.engine().brush_layer.data[0] = 255;
    w.engine().brush_layer.data[31] = 255;
    w.workflow().brush_modified = true;
    r.call("LoadFiles", {{"Photo", photo}});

    keying_members::image_w8 stored;
    ASSERT_TRUE(stored.load(dir.filePath("p.brush"), true, false, true));
    EXPECT_EQ(stored.data[0], 255);
    EXPECT_EQ(stored.data[31], 255);
    EXPECT_EQ(w.engine().brush_layer.data[0], 255);
    EXPECT_EQ(w.engine().brush_layer.data[31], 255);
    EXPECT_EQ(w.engine().brush_layer.data[1], 127);
    EXPECT_FALSE(w.workflow().brush_modified);
}

// A decode that goes on (here until the query's answer has come, and then
// fails); the window waits for it as it waits for any decode, painting and
// answering: a query the companion sends meanwhile is answered while the
// decode still runs, and a second photo it asks for meanwhile is loaded after
// the first load ended (refused), not inside it.
TEST(main_window_ipc, commands_during_a_decode_are_answered_or_wait_for_its_end)
{
    QTemporaryDir dir; // outlives the window, which writes the last photo's brush as it goes
    remote_window r;
    MainWindow& w = r.window;
    QCoreApplication::setApplicationVersion("2.6.1");
    const QString stuck = dir.filePath("stuck.pict");
    // The decoder waits for a file that appears once the query's answer came
    // (the time limit only ends a decode that waits for an answer that never
    // comes).
    QTemporaryDir gate_dir;
    const QString gate = gate_dir.filePath("open");
    const QByteArray script = "while [ ! -e '" + gate.toUtf8() + "' ]; do sleep 0.05; done\nexit 3\n";
    const kiv_test::fake_decoder held_until_answered(script.constData());
    kiv::set_isolated_decode_wall_limit(240000);
    const kiv::scope_exit limit_back([] { kiv::set_isolated_decode_wall_limit(0); });
    // The peer reads the answer in the window's own event loop (after the
    // peer's own reading, connected first).
    QObject::connect(&r.peer.socket, &QTcpSocket::readyRead, &r.peer, [&] {
        if (reply_to(r.peer, 2) && !QFileInfo::exists(gate)) {
            QFile open(gate);
            EXPECT_TRUE(open.open(QIODevice::WriteOnly));
        }
    });
    ASSERT_TRUE(QFile::copy(kiv_test::hostile_fixture_path("endless_loop.pict"), stuck));
    const QString good = dir.filePath("good.png");
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(good));

    // Paints of the window, on the peer's clock.
    struct paint_log : QObject {
        const QElapsedTimer& clock;
        QList<qint64> paints;
        explicit paint_log(const QElapsedTimer& c) : clock(c) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                paints << clock.elapsed();
            return false;
        }
    } painted(r.peer.clock);
    w.show();
    w.installEventFilter(&painted);
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, &w, [&] { w.update(); });
    repaint.start(50);

    log_capture log;
    std_stream_capture streams;
    const qint64 load_sent = r.peer.clock.elapsed();
    r.peer.send(kiv_test::call_frame(1, "LoadFiles", QVariantMap{{"Photo", stuck}}));
    // Sent once the load runs: a timer fires only while events are handled.
    qint64 query_sent = -1;
    QTimer::singleShot(300, &w, [&] {
        query_sent = r.peer.clock.elapsed();
        r.peer.send(kiv_test::call_frame(2, "Query", QVariantMap{{"Value", "Version"}}));
        r.peer.send(kiv_test::call_frame(3, "LoadFiles", QVariantMap{{"Photo", good}}));
    });
    ASSERT_TRUE(kiv_test::wait_for([&] { return reply_to(r.peer, 3) != nullptr; }, 480000));
    repaint.stop();
    const QByteArray errors = streams.take().err;

    const auto* first_load = reply_to(r.peer, 1);
    const auto* query = reply_to(r.peer, 2);
    const auto* second_load = reply_to(r.peer, 3);
    ASSERT_TRUE(first_load && query && second_load);
    ASSERT_GE(query_sent, 0);
    // The query went out while the first load ran, and came back before it ended.
    EXPECT_LT(query_sent, first_load->arrived_ms);
    EXPECT_EQ(query->value, QVariant("2.6.1"));
    const auto place = [&](const kiv_test::received_frame* f) {
        for (int i = 0; i < r.peer.frames.size(); ++i)
            if (&r.peer.frames.at(i) == f)
                return i;
        return -1;
    };
    EXPECT_LT(place(query), place(first_load)) << "sent at " << query_sent - load_sent << " ms into the load";
    // The second load ran after the first one, which the decoder refused.
    EXPECT_LT(first_load->arrived_ms, second_load->arrived_ms);
    EXPECT_EQ(log.matching(QString("'%1' cannot be decoded").arg(stuck)).size(), 1)
        << log.messages().join("\n").toStdString();
    EXPECT_TRUE(errors.contains(("Can't load " + stuck).toUtf8())) << errors.toStdString();
    EXPECT_EQ(w.engine().photo.width(), 6);
    EXPECT_EQ(w.workflow().loaded_photo_path, good);
    // The window painted while the first photo was being decoded.
    EXPECT_TRUE(std::any_of(painted.paints.begin(), painted.paints.end(),
                            [&](qint64 t) { return t > query_sent && t < first_load->arrived_ms; }))
        << painted.paints.size() << " paints";
}
