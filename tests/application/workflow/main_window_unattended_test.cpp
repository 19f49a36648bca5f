// Unattended work on the real window, driven by a test client that plays the
// companion over a real socket on 127.0.0.1: whatever goes wrong is logged and
// noted in the window's notice strip, no box waits for a person, the channel
// keeps answering, and the peer learns the end of every save.
#include "kiv/ipc/ipc_v2_server.h"
#include "save_fixture.h"
#include "support/fake_decoder.h"
#include "support/event_wait.h"
#include "support/hostile_fixtures.h"
#include "support/ipc_peer.h"
#include "support/log_capture.h"
#include "support/message_box_recorder.h"
#include "window/main_window.h"
#include "window/problem_notice.h"
#include "workflow/brush_record.h"
#include "workflow/brush_write.h"
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <cstring>

using kiv_test::wait_for;

namespace {

constexpr int W = 40;
constexpr int H = 30;

void write_text(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A brush file for a W x H photo whose record names a background and a look.
void write_brush(const QString& path, const QString& background, const QString& look = QString())
{
    keying_members::image_w8 layer(W, H, false);
    std::memset(layer.data, 127, static_cast<size_t>(layer.size));
    brush_settings s;
    s.crop_right = W - 1;
    s.crop_bottom = H - 1;
    s.background_path = background;
    s.lut_path = look;
    ASSERT_TRUE(write_brush_file(path, layer, hex_encode(make_brush_record(s).serialize(false))).ok);
}

// The window and its own command server, with the companion connected.
struct companion_window {
    message_box_recorder boxes{QMessageBox::Ok}; // records any box; none is expected
    QTemporaryDir root;
    MainWindow window;
    kiv_test::raw_peer peer;
    qint32 next_id = 1;

    companion_window()
    {
        QDir().mkpath(shoot());
        // The window's deferred start-up steps have run.
        EXPECT_TRUE(wait_for([this] { return window.restore_finished; }));
        window.workflow().register_ipc_commands(*window.remote_server);
        const QString name = kiv_test::start_server(*window.remote_server, kiv_test::endpoint::unattended);
        EXPECT_TRUE(kiv_test::connect_raw(peer, *window.remote_server, name));
    }

    QString shoot() const { return root.path() + "/shoot"; }
    QString photo(const QString& name) const
    {
        const QString path = shoot() + "/" + name;
        kiv_test::write_photo(path, W, H);
        return path;
    }
    // A folder that cannot be created: its parent is a file.
    QString blocked_folder() const
    {
        write_text(root.path() + "/blocker", "a file, not a folder");
        return root.path() + "/blocker/out";
    }

    QVariant call(const QString& command, const QVariantMap& arguments = {})
    {
        return kiv_test::call_and_wait(peer, next_id++, command, arguments);
    }
    QList<QVariantMap> saved() const
    {
        QList<QVariantMap> calls;
        for (const QVariantMap& call : kiv_test::calls_received(peer, "ActionDone"))
            if (call.value("Name") == "ImageSaved")
                calls << call;
        return calls;
    }
    // No box was built and none is open: nothing waits for a person.
    bool no_box() const { return boxes.boxes.empty() && QApplication::activeModalWidget() == nullptr; }
    bool notice_shows(const QString& title, const QString& part) const
    {
        return !window.notice->isHidden() && window.notice->title() == title && window.notice->text().contains(part);
    }
    // Every file below the root, for "nothing is written elsewhere".
    QStringList files() const
    {
        QStringList list;
        QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            list << it.next().mid(root.path().size() + 1);
        list.sort();
        return list;
    }
};

} // namespace

// A save into a folder that cannot be created, as the peer's save before a
// folder change and as the automatic save right after "LoadFiles".
TEST(unattended_work, a_save_that_cannot_write_ends_with_the_failed_files_and_the_channel_answers)
{
    for (const bool save_on_load : {false, true}) {
        SCOPED_TRACE(save_on_load ? "auto save after LoadFiles" : "SaveBeforeFolderChange");
        companion_window c;
        const QString photo = c.photo("IMG_1.png");
        const QString out = c.blocked_folder();
        c.window.settings.setValue("auto_save_only_when_loading", save_on_load);
        c.call("DoAction", {{"Name", "EnableAutoMode"}});
        c.call("SetPath", {{"Name", "ExportLocation"}, {"Value", out}});
        if (!save_on_load)
            c.call("LoadFiles", {{"Photo", photo}});
        const QStringList before = c.files();
        log_capture log;

        if (save_on_load)
            c.call("LoadFiles", {{"Photo", photo}});
        else
            EXPECT_EQ(c.call("SaveBeforeFolderChange"), QVariant(true));
        ASSERT_TRUE(wait_for([&] { return c.saved().size() == 1; }));
        const QString unwritten = out + "/IMG_1_mv_transparent_background.png";
        EXPECT_EQ(c.saved()[0], (QVariantMap{{"Name", "ImageSaved"}, {"Failed", QStringList{unwritten}}}));
        EXPECT_EQ(c.call("Query", {{"Value", "IsBusy"}}), QVariant(false));

        EXPECT_TRUE(c.no_box());
        EXPECT_TRUE(c.notice_shows("Error", unwritten)) << c.window.notice->text().toStdString();
        EXPECT_EQ(log.matching("Some files could not be saved").size(), 1);
        EXPECT_EQ(c.files(), before);
    }
}

// A folder batch, started by the companion or by the person's button, whose
// writes fail: each save ends with its failed file, and what the batch could
// not write is told at its end in the notice strip, as all of the batch is,
// never in a box that waits for a person.
TEST(unattended_work, a_folder_batch_that_cannot_write_ends_each_save_and_opens_no_box)
{
    const struct {
        const char* what;
        void (*start)(companion_window&);
    } starts[] = {
        {"the companion's", [](companion_window& c) { c.call("DoAction", {{"Name", "ExportAllInFolder"}}); }},
        {"the person's button", [](companion_window& c) { QTest::mouseClick(c.window.process_folder_button, Qt::LeftButton); }},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.what);
        companion_window c;
        const QString first = c.photo("IMG_1.png");
        c.photo("IMG_2.png");
        const QString out = c.blocked_folder();
        c.call("LoadFiles", {{"Photo", first}});
        c.call("SetPath", {{"Name", "ExportLocation"}, {"Value", out}});

        start.start(c);
        ASSERT_TRUE(wait_for([&] { return c.saved().size() == 2 && !c.window.workflow().is_busy_saving; }, 60000));
        EXPECT_EQ(c.call("Query", {{"Value", "IsBusy"}}), QVariant(false));
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(c.saved()[i].value("Failed"),
                      QStringList{out + QString("/IMG_%1_mv_transparent_background.png").arg(i + 1)});
        EXPECT_TRUE(c.no_box()) << (c.boxes.boxes.empty() ? "" : c.boxes.boxes.front().text.toStdString());
        EXPECT_TRUE(c.notice_shows("Error", "IMG_2_mv_transparent_background.png"));
        // The batch writes each photo's brush file, and nothing else anywhere.
        EXPECT_EQ(c.files(), (QStringList{"blocker", "shoot/IMG_1.brush", "shoot/IMG_1.png", "shoot/IMG_2.brush",
                                          "shoot/IMG_2.png"}));
    }
}

// Problems inside the peer's commands: each is noted, the next command is
// answered at once, and none opens a box.
TEST(unattended_work, problems_inside_the_peers_commands_are_noted_and_the_channel_answers)
{
    companion_window c;
    const QString unreadable = c.root.path() + "/backdrop.png";
    write_text(unreadable, "not a picture");
    const QString damaged_look = c.root.path() + "/look.cube";
    write_text(damaged_look, "LUT_3D_SIZE 2\n0 0 0\n");
    // A "%2" in a name stays as it is in what is told.
    const QString small_brush = c.root.path() + "/small%2.brush";
    {
        keying_members::image_w8 layer(10, 10, false);
        std::memset(layer.data, 200, static_cast<size_t>(layer.size));
        ASSERT_TRUE(write_brush_file(small_brush, layer, std::string()).ok);
    }
    c.call("LoadFiles", {{"Photo", c.photo("IMG_1.png")}});
    const QString with_background = c.photo("IMG_2.png");
    write_brush(brush_file_path(with_background), unreadable);
    const QString with_look = c.photo("IMG_3.png");
    write_brush(brush_file_path(with_look), QString(), damaged_look);

    struct case_t {
        const char* what;
        QString command;
        QVariantMap arguments;
        QString title;
        QString part; // of the notice's text
    };
    const std::vector<case_t> cases{
        {"brush naming an unreadable background", "LoadFiles", {{"Photo", with_background}}, "Background", unreadable},
        {"brush naming a damaged look", "LoadFiles", {{"Photo", with_look}}, "Error", "CUBE LUT"},
        {"peer's brush of another size", "LoadBrush", {{"Filename", small_brush}}, "Brush not applied", small_brush},
        {"brush into a missing folder", "SaveBrush", {{"FileName", c.root.path() + "/missing/x.brush"}},
         "Brush not saved", "missing/x.brush"},
    };
    for (const case_t& k : cases) {
        c.window.notice->dismiss();
        log_capture log;
        c.call(k.command, k.arguments);
        EXPECT_EQ(c.call("Query", {{"Value", "IsBusy"}}), QVariant(false)) << k.what;
        EXPECT_TRUE(c.no_box()) << k.what;
        EXPECT_TRUE(c.notice_shows(k.title, k.part)) << k.what << ": " << c.window.notice->title().toStdString()
                                                     << " / " << c.window.notice->text().toStdString();
        EXPECT_EQ(log.matching(k.title + ": ").size(), 1) << k.what;
    }
}

// The last photo comes back at start-up with its brush file, which names a
// background that went away: the window starts, notes it, and waits for nobody.
// A save that arrives while a photo loads waits for the load's end; one that
// came in unattended work (the companion's save posts itself so) stays
// unattended when it runs then.
TEST(unattended_work, a_save_put_off_by_a_load_stays_unattended)
{
    companion_window c;
    const QString stuck = c.shoot() + "/stuck.pict";
    const kiv_test::stuck_decoder never_finishes;
    ASSERT_TRUE(QFile::copy(kiv_test::hostile_fixture_path("endless_loop.pict"), stuck));
    bool put_off = false;
    QTimer during_the_load;
    QObject::connect(&during_the_load, &QTimer::timeout, [&] {
        if (!c.window.workflow().in_stretch())
            return;
        during_the_load.stop();
        workflow_host::unattended_scope scope(c.window.workflow_host);
        c.window.workflow().slot_save_single();
        put_off = c.window.workflow().in_stretch();
    });
    during_the_load.start(10);
    c.call("LoadFiles", {{"Photo", stuck}});
    ASSERT_TRUE(put_off);
    // The load ended refused: the save that ran after it has no photo to save.
    EXPECT_TRUE(wait_for([&] { return c.notice_shows("Error", "no output image") || !c.boxes.boxes.empty(); }));
    for (const recorded_box& b : c.boxes.boxes)
        ADD_FAILURE() << "a box: " << b.title.toStdString() << ": " << b.text.toStdString();
    EXPECT_TRUE(c.notice_shows("Error", "no output image")) << c.window.notice->text().toStdString();
    EXPECT_TRUE(c.no_box());
}

TEST(unattended_work, reopening_the_last_photo_at_start_up_notes_an_unreadable_background)
{
    QTemporaryDir dir;
    const QString photo = dir.path() + "/IMG_1.png";
    kiv_test::write_photo(photo, W, H);
    const QString gone = dir.path() + "/gone.png";
    write_brush(brush_file_path(photo), gone);
    {
        QSettings store;
        store.setValue("settings_file_last_photo", photo);
    }
    message_box_recorder boxes(QMessageBox::Ok);
    MainWindow window;
    EXPECT_TRUE(wait_for([&] { return window.restore_finished; }));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(window.workflow().photo_path, photo);
    EXPECT_FALSE(window.notice->isHidden());
    EXPECT_EQ(window.notice->title(), "Background");
    EXPECT_TRUE(window.notice->text().contains(gone));
}
