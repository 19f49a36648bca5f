// The companion's Quit and a person's questions, on a real X server with the
// event dispatcher a desktop session runs, the person's input made by the
// server, the companion on a real socket and the folder watched: the Quit
// ends the program with 0 whatever a person has open, and never deletes the
// window under a handler of its own; a question it finds open ends
// unanswered, keeping the person's work; Escape and the box's close answer
// a question the way that keeps the person's work.
#include "kiv/ipc/ipc_v2.h"
#include "kiv/ui/message_box.h"
#include "program_loop.h"
#include "support/fake_metadata_tool.h"
#include "support/modal_answer.h"
#include "support/file_bytes.h"
#include "support/log_capture.h"
#include "support/widget_lookup.h"
#include "support/x_server_input.h"
#include "tethered_session.h"
#include "window/kiv_graphics_view.h"
#include <QButtonGroup>
#include <QScreen>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>

using kiv_test::box_titled;
using kiv_test::modal;
using kiv_test::modal_of_type;
using kiv_test::program_loop;
using kiv_test::tethered_session;
using kiv_test::wait_for;
namespace keysym = kiv_test::keysym;

namespace {

constexpr QRgb photo_colour = qRgb(200, 40, 40);

// A tethered session whose boxes are the real ones, put up for a person, with
// the window active on the X server.
struct person_session : tethered_session {
    kiv_test::x_server_input x;
    explicit person_session(bool save_on_load) : tethered_session(save_on_load)
    {
        EXPECT_TRUE(x.ok()) << "no X server: run under xvfb-run";
        kiv::message_box::set_test_hook({});
        // As tall as the screen, as a person has it: every panel's controls in sight.
        const QRect screen = QApplication::primaryScreen()->availableGeometry();
        window->setGeometry(screen);
        EXPECT_TRUE(wait_for([this, screen] { return window->size() == screen.size(); }));
        window->activateWindow();
        EXPECT_TRUE(wait_for([this] { return window->isActiveWindow(); }));
    }
};

// The guard that holds the window's deletion looks again at every turn of
// the loop, so that a turn taken inside a handler is tried too.
struct deletion_tried_at_every_turn {
    deletion_tried_at_every_turn() { MainWindow::deletion_retry_ms = 0; }
    ~deletion_tried_at_every_turn() { MainWindow::deletion_retry_ms = 50; }
};

} // namespace

// The background's file dialog open when the Quit comes: the dialog ends,
// its handler goes on with the window, and only then is the window deleted;
// the program ends with 0.
TEST(companion_quit_xcb, the_quit_with_the_background_s_file_dialog_open_deletes_the_window_after_its_handler)
{
    const deletion_tried_at_every_turn tried;
    program_loop loop;
    person_session s(false);
    s.gate.open();
    s.call("LoadFiles", {{"Photo", s.photo("p1.png", photo_colour)}});
    // The panel's handler has returned once a slot of the test's on its
    // button runs: it runs after the panel's own.
    QAbstractButton* open = kiv_test::button_with_tooltip(*s.window, "Load background image");
    bool handler_returned = false, deleted_in_handler = false;
    QObject::connect(open, &QAbstractButton::clicked, [&] { handler_returned = true; });
    QObject::connect(s.window, &QObject::destroyed, [&] { deleted_in_handler = !handler_returned; });
    qint32 quit = 0;
    kiv_test::script steps;
    steps.then([] { return true; }, [&] { s.x.click(*open); });
    steps.then([] { return modal_of_type<QFileDialog>() != nullptr; },
               [&] { quit = s.send("DoAction", {{"Name", "Quit"}}); });
    ASSERT_TRUE(loop.run(s.window)) << "the program's loop did not end";
    EXPECT_EQ(loop.exit_code, 0);
    EXPECT_TRUE(s.window.isNull());
    EXPECT_FALSE(deleted_in_handler) << "the window was deleted inside the background panel's handler";
    EXPECT_NE(kiv_test::reply_to(s.peer, quit), nullptr) << "the Quit was never answered";
    EXPECT_EQ(s.images_saved(), 1); // the close's save
}

// A box of the person's own is up, inside work that holds the companion's
// calls: the Quit ends it unanswered, with the answer that keeps things
// (nothing deleted, no folder saved, no file chosen), is answered, and the
// program ends with 0, the close saving as a plain Quit does.
TEST(companion_quit_xcb, the_quit_with_a_person_s_box_up_ends_it_keeping_everything)
{
    struct row {
        const char* what;
        bool photo_loaded;
        void (*open)(person_session&);
        std::function<bool()> up;
    };
    const row rows[] = {
        {"Save as's file dialog", true, [](person_session& s) { s.x.key('s', {keysym::control, keysym::shift}); },
         [] { return modal_of_type<QFileDialog>() != nullptr; }},
        {"Save's box without a photo", false, [](person_session& s) { s.x.key('s', {keysym::control}); },
         [] { return box_titled("Error"); }},
        {"Delete image?", true, [](person_session& s) { s.x.click(*s.window->delete_button); },
         [] { return box_titled("Delete image?"); }},
        {"Use current settings or settings from brush files?", true,
         [](person_session& s) { s.x.click(*s.window->process_folder_button); },
         [] { return box_titled("Use current settings or settings from brush files?"); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        QSettings().clear();
        program_loop loop;
        person_session s(false);
        s.gate.open();
        const QString p1 = s.photo("p1.png", photo_colour);
        const QString p2 = s.photo("p2.png", qRgb(40, 40, 200));
        kiv_test::write_file(s.shoot() + "/p2.brush", "not a brush of this session\n");
        if (r.photo_loaded)
            s.call("LoadFiles", {{"Photo", p1}});
        qint32 quit = 0;
        kiv_test::script steps;
        steps.then([] { return true; }, [&] { r.open(s); });
        steps.then(r.up, [&] { quit = s.send("DoAction", {{"Name", "Quit"}}); });
        EXPECT_TRUE(loop.run(s.window, 30000)) << "the program's loop did not end";
        EXPECT_TRUE(steps.done()) << "the box never came up";
        EXPECT_EQ(loop.exit_code, 0);
        EXPECT_TRUE(s.window.isNull());
        EXPECT_EQ(modal(), nullptr);
        EXPECT_NE(kiv_test::reply_to(s.peer, quit), nullptr) << "the Quit was never answered";
        for (const QString& photo : {p1, p2})
            EXPECT_TRUE(QFileInfo::exists(photo)) << photo.toStdString();
        EXPECT_TRUE(s.outputs("p2.png").isEmpty()) << "the folder was saved";
        EXPECT_EQ(s.images_saved(), r.photo_loaded ? 1 : 0); // the close's save
        EXPECT_TRUE(QDir(s.root.path()).entryList(QDir::Files).isEmpty()) << "Save as wrote a file";
    }
}

namespace {

// A green-screen photo, its subject in the middle.
QString green_screen_photo(const QString& path, QRgb subject)
{
    QImage photo(120, 80, QImage::Format_RGB32);
    photo.fill(qRgb(0, 255, 0));
    for (int y = 20; y < 60; ++y)
        for (int x = 40; x < 80; ++x)
            photo.setPixel(x, y, subject);
    EXPECT_TRUE(photo.save(path, "JPEG", 100)) << path.toStdString();
    return path;
}

// x.jpg, whose brush file cannot be written (a file of the person's is in
// its place), and y.jpg; x is open and the person has painted on it.
struct corrections_at_stake : person_session {
    QString x_photo, y_photo;
    corrections_at_stake() : person_session(true)
    {
        gate.open();
        x_photo = green_screen_photo(shoot() + "/x.jpg", qRgb(200, 60, 50));
        y_photo = green_screen_photo(shoot() + "/y.jpg", qRgb(50, 70, 210));
        kiv_test::write_file(shoot() + "/x.brush", "my notes about x\n");
        call("LoadFiles", {{"Photo", x_photo}});
        // A stroke of the white brush across the backdrop, dragged on the view.
        x.click(*window->tool_group->button(1));
        const auto on_screen = [this](QPointF scene) {
            return window->main_view->viewport()->mapToGlobal(window->main_view->mapFromScene(scene));
        };
        x.drag(on_screen(QPointF(5, 8)), on_screen(QPointF(115, 8)));
        EXPECT_TRUE(wait_for([this] { return window->workflow().brush_modified; })) << "the stroke never came";
        x.click(*window->tool_group->button(1));
        window->main_view->setFocus();
    }
};

// How the person backs out of a box: Escape, or the close of its window.
struct back_out {
    const char* how;
    void (*press)(kiv_test::x_server_input& x, QWidget& box);
};
const back_out ways_out[] = {
    {"Escape", [](kiv_test::x_server_input& x, QWidget&) { x.key(keysym::escape); }},
    {"the box's close", [](kiv_test::x_server_input& x, QWidget& box) { x.close(box); }},
};

// Answers the box titled so the way given, once it is up; true once done.
class answer_box : public QObject {
public:
    answer_box(kiv_test::x_server_input& x, const QString& title, const back_out& way)
    {
        connect(&tick, &QTimer::timeout, this, [&x, title, way, this] {
            auto* box = modal_of_type<QMessageBox>();
            // Once it has the keyboard, as a person sees it come up.
            if (done || !box || box->windowTitle() != title || !box->isActiveWindow())
                return;
            done = true;
            way.press(x, *box);
        });
        tick.start(10);
    }
    // A box still up (the test failed) is not left to hold the next one.
    ~answer_box()
    {
        if (auto* box = modal_of_type<QMessageBox>())
            box->reject();
    }
    bool done = false;

private:
    QTimer tick;
};

} // namespace

// "Corrections not saved" when the person steps to the next photo or closes
// the window: Escape and the box's close keep the photo, its corrections and
// the window, as "Stay" does.
TEST(person_s_questions_xcb, escape_and_the_box_s_close_keep_the_corrections)
{
    const struct {
        const char* what;
        bool closes_the_window;
        void (*press)(corrections_at_stake&);
    } leaving[] = {
        {"stepping on", false, [](corrections_at_stake& s) { s.x.key(keysym::right, {keysym::control}); }},
        {"closing the window", true, [](corrections_at_stake& s) { s.x.close(*s.window); }},
    };
    for (const auto& leave : leaving)
        for (const back_out& way : ways_out) {
            SCOPED_TRACE(std::string(leave.what) + ", " + way.how);
            corrections_at_stake s;
            log_capture log;
            answer_box answer(s.x, "Corrections not saved", way);
            leave.press(s);
            ASSERT_TRUE(wait_for([&] { return answer.done && !modal(); }, 60000)) << "the question never came";
            EXPECT_TRUE(wait_for([&] { return s.window.isNull() || s.settled(); }));
            EXPECT_TRUE(log.matching("were discarded").isEmpty()) << log.matching("were discarded").join('\n').toStdString();
            if (s.window.isNull()) {
                ADD_FAILURE() << "the window closed";
                continue;
            }
            EXPECT_TRUE(s.window->isVisible());
            EXPECT_EQ(s.window->workflow().photo_path.toStdString(), s.x_photo.toStdString());
            EXPECT_TRUE(s.window->workflow().brush_modified);
        }
}

// The folder batch's question: Escape and the box's close answer "Settings
// from brush files", which leaves each photo's own brush file as it is.
TEST(person_s_questions_xcb, escape_and_the_box_s_close_on_the_batch_question_keep_the_brush_files)
{
    for (const back_out& way : ways_out) {
        SCOPED_TRACE(way.how);
        person_session s(true);
        s.gate.open();
        const QString p1 = s.photo("p1.png", photo_colour);
        s.photo("p2.png", qRgb(40, 40, 200));
        s.call("LoadFiles", {{"Photo", p1}});
        s.call("SaveBrush", {});
        ASSERT_TRUE(QFileInfo::exists(s.shoot() + "/p1.brush")) << "the question needs a brush file";
        s.window->workflow().batch_use_current_settings = true; // as an earlier answer left it
        answer_box answer(s.x, "Use current settings or settings from brush files?", way);
        s.x.click(*s.window->process_folder_button);
        ASSERT_TRUE(wait_for([&] { return answer.done && !modal() && s.settled(); }, 60000))
            << "the question never came";
        EXPECT_FALSE(s.window->workflow().batch_use_current_settings);
        EXPECT_EQ(s.outputs("p2.png").size(), 1) << "the batch, which the box does not call off, never ran";
    }
}

namespace {

// The photos of the folder, each with its outputs, and the person's three
// presses after a Quit that was never carried out: each must do what it does
// for a person at the window, not what it does while the program quits.
struct quit_not_carried_out : person_session {
    QStringList photos;
    quit_not_carried_out() : person_session(false)
    {
        gate.open();
        for (int i = 0; i < 4; ++i)
            photos << photo(QString("p%1.bmp").arg(i + 1), qRgb(40 + 50 * i, 200 - 40 * i, 90));
        call("LoadFiles", {{"Photo", photos[0]}});
        // A brush file in the folder: the save-folder button asks first.
        call("SaveBrush", {});
    }

    // Presses, then answers with Escape what comes up, from a timer (the
    // test's wait is under the box's loop); false when nothing came up and
    // the program said it asked nobody.
    bool asked(const std::function<void()>& press, const std::function<bool()>& up)
    {
        log_capture log;
        bool came = false;
        kiv_test::script answer;
        answer.then([&] { return up() && modal()->isActiveWindow(); },
                    [&] {
                        came = true;
                        x.key(keysym::escape);
                    });
        // The window has the keyboard again after the box before.
        window->activateWindow();
        EXPECT_TRUE(wait_for([&] { return window->isActiveWindow(); }));
        press();
        EXPECT_TRUE(wait_for([&] {
            return (answer.done() && !modal()) || !log.matching("Not asked").isEmpty() ||
                   !log.matching("the program is quitting").isEmpty();
        }, 60000));
        EXPECT_TRUE(wait_for([&] { return settled(); }));
        return came;
    }

    void expect_a_person_is_asked()
    {
        EXPECT_TRUE(asked([&] { x.click(*window->delete_button); }, [] { return box_titled("Delete image?"); }))
            << "Delete asked nothing";
        EXPECT_TRUE(QFileInfo::exists(photos[0]));
        EXPECT_TRUE(asked([&] { x.key('s', {keysym::control, keysym::shift}); },
                          [] { return modal_of_type<QFileDialog>() != nullptr; }))
            << "Save as opened no dialog";
        // The save-folder button asks whose settings to take first.
        for (const QString& file : QDir(out()).entryList(QDir::Files))
            QFile::remove(out() + "/" + file);
        EXPECT_TRUE(asked([&] { x.click(*window->process_folder_button); },
                          [] { return box_titled("Use current settings or settings from brush files?"); }))
            << "the save-folder button asked nothing";
        EXPECT_TRUE(wait_for([&] { return settled() && !window->workflow().batch_running(); }, 60000));
        for (const QString& photo : photos)
            EXPECT_EQ(outputs(photo).size(), 1) << photo.toStdString() << " was not saved";
        EXPECT_TRUE(window->isVisible());
    }
};

} // namespace

// A Quit that will never run: dropped with the calls of its peer when the
// companion connects again while the Quit waits behind a folder batch, or
// refused when it runs because its name is no text. The window is as it was
// for the person: Delete asks, Save as opens its dialog, the save-folder
// button saves the folder.
TEST(companion_quit_xcb, a_quit_never_carried_out_leaves_the_window_attended)
{
    {
        SCOPED_TRACE("dropped by a new connection while it waits behind a batch");
        quit_not_carried_out s;
        log_capture log;
        {
            // The batch's step to the second photo waits for its decode, so
            // the Quit surely waits behind the batch. The steps run from a
            // timer while the batch waits: the test's own wait is under it.
            kiv_test::decode_gate held;
            kiv_test::raw_peer again;
            kiv_test::script steps;
            steps.then([&] { return held.started() && s.calls_waiting() == 1 && s.window->questions_ended; },
                       [&] {
                           again.socket.connectToHost(QHostAddress(QHostAddress::LocalHost),
                                                      s.window->remote_server->port());
                       });
            steps.then([&] { return s.calls_waiting() == 0; }, [&] { held.open(); });
            s.send("DoAction", {{"Name", "ExportAllInFolder"}});
            s.send("DoAction", {{"Name", "Quit"}});
            ASSERT_TRUE(wait_for([&] { return steps.done() && s.settled() && !s.window->workflow().batch_running(); },
                                 120000));
            EXPECT_EQ(s.outputs("p2.bmp").size(), 1) << "the batch did not go on";
        }
        EXPECT_FALSE(log.matching("The Quit was dropped before it ran").isEmpty());
        s.expect_a_person_is_asked();
    }
    {
        SCOPED_TRACE("dropped with its peer when a flood of calls waits behind it");
        quit_not_carried_out s;
        log_capture log;
        {
            kiv_test::decode_gate held;
            kiv_test::script steps;
            // Behind the Quit, more calls than a peer may keep waiting: the
            // channel drops the peer with every call it has waiting.
            steps.then([&] { return held.started() && s.calls_waiting() == 1 && s.window->questions_ended; },
                       [&] {
                           for (int i = 0; i < kiv::ipc_v2::max_waiting_calls + 10; ++i)
                               s.send("SetPath", {{"Name", "ExportLocation"}, {"Value", s.out()}});
                       });
            steps.then([&] { return !s.window->remote_server->is_connected() && s.calls_waiting() == 0; },
                       [&] { held.open(); });
            s.send("DoAction", {{"Name", "ExportAllInFolder"}});
            s.send("DoAction", {{"Name", "Quit"}});
            ASSERT_TRUE(wait_for([&] { return steps.done() && s.settled() && !s.window->workflow().batch_running(); },
                                 120000));
            EXPECT_EQ(s.outputs("p2.bmp").size(), 1) << "the batch did not go on";
        }
        EXPECT_FALSE(log.matching("more than 1000 calls waiting").isEmpty()) << "the flood did not drop the peer";
        EXPECT_FALSE(log.matching("The Quit was dropped before it ran").isEmpty());
        s.expect_a_person_is_asked();
    }
    {
        SCOPED_TRACE("refused for its name");
        quit_not_carried_out s;
        s.call("DoAction", {{"Name", QByteArray("Quit")}});
        s.expect_a_person_is_asked();
    }
}

// The window is deleted only once the background panel's handler has
// returned, however its end comes while the handler lets events run after a
// file was chosen: the Quit's close while the picture's tags are read (the
// metadata tool held), or a close in the dialog's last turn, the picture
// chosen being the one shown already (nothing is read: the handler's own
// turn of the loop after it is the first). That the handler has returned is told by a slot of the
// test's on the panel's button, which runs after the panel's own.
TEST(companion_quit_xcb, the_window_is_deleted_only_after_the_background_s_handler_has_returned)
{
    enum class end { quit_during_tags, close_in_the_dialog };
    for (const end e : {end::quit_during_tags, end::close_in_the_dialog}) {
        SCOPED_TRACE(e == end::quit_during_tags ? "the Quit's close while the tags are read"
                                                 : "a close in the dialog's last turn");
        QSettings().clear();
        const deletion_tried_at_every_turn tried;
        program_loop loop;
        person_session s(false);
        s.gate.open();
        s.call("LoadFiles", {{"Photo", s.photo("p1.png", photo_colour)}});
        // The close saves nothing: its save would wait for the held tool
        // with the loop stopped.
        s.call("DoAction", {{"Name", "DisableAutoMode"}});
        const QString wall = s.staging() + "/wall.png";
        kiv_test::write_picture(wall, qRgb(90, 120, 200));
        std::unique_ptr<kiv_test::metadata_gate> tags;
        if (e == end::quit_during_tags)
            tags = std::make_unique<kiv_test::metadata_gate>();
        else
            s.window->load_background(wall, true, true);
        QAbstractButton* open = kiv_test::button_with_tooltip(*s.window, "Load background image");
        ASSERT_NE(open, nullptr);
        bool handler_returned = false, deleted_in_handler = false;
        QObject::connect(open, &QAbstractButton::clicked, [&] { handler_returned = true; });
        QObject::connect(s.window, &QObject::destroyed, [&] { deleted_in_handler = !handler_returned; });
        kiv_test::script steps;
        steps.then([] { return true; }, [&] { s.x.click(*open); });
        steps.then([] { return modal_of_type<QFileDialog>() != nullptr; },
                   [&] {
                       auto* dialog = modal_of_type<QFileDialog>();
                       dialog->selectFile(wall);
                       static_cast<QDialog*>(dialog)->accept();
                       // As the Quit's close does it, from a turn of the loop.
                       if (e == end::close_in_the_dialog)
                           s.window->close();
                   });
        if (e == end::quit_during_tags) {
            steps.then([&] { return tags->started(); }, [&] { s.send("DoAction", {{"Name", "Quit"}}); });
            steps.then([&] { return !s.window->isVisible(); }, [&] { tags->open(); });
        }
        ASSERT_TRUE(loop.run(s.window)) << "the program's loop did not end";
        EXPECT_TRUE(steps.done());
        EXPECT_EQ(loop.exit_code, 0);
        EXPECT_TRUE(s.window.isNull());
        EXPECT_TRUE(handler_returned) << "the handler never returned";
        EXPECT_FALSE(deleted_in_handler) << "the window was deleted inside the background panel's handler";
    }
}

// A call to the companion that waits for its answer lets events run: the
// Quit's close during it hides the window, and the window is deleted only
// once the answer has come and the caller has returned.
TEST(companion_quit_xcb, the_window_is_deleted_only_after_a_call_to_the_companion_has_its_answer)
{
    const deletion_tried_at_every_turn tried;
    program_loop loop;
    person_session s(false);
    s.gate.open();
    s.call("LoadFiles", {{"Photo", s.photo("p1.png", photo_colour)}});
    bool answered = false, deleted_while_waiting = false;
    QVariant answer;
    QObject::connect(s.window, &QObject::destroyed, [&] { deleted_while_waiting = !answered; });
    const auto call_of_ours = [&]() -> const kiv_test::received_frame* {
        for (const kiv_test::received_frame& f : s.peer.frames)
            if (f.tag == QLatin1String(">") && f.command == "Ask")
                return &f;
        return nullptr;
    };
    // The call from a turn of the loop of its own; the steps from a timer
    // that runs while it waits.
    QTimer::singleShot(0, [&] {
        answer = s.window->remote_server->call_sync("Ask", {}, 60000);
        answered = true;
    });
    kiv_test::script steps;
    steps.then([&] { return call_of_ours() != nullptr; }, [&] { s.send("DoAction", {{"Name", "Quit"}}); });
    steps.then([&] { return !s.window->isVisible(); },
               [&] { s.peer.send(kiv_test::reply_frame(call_of_ours()->id, QVariant(7))); });
    ASSERT_TRUE(loop.run(s.window)) << "the program's loop did not end";
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(loop.exit_code, 0);
    EXPECT_TRUE(s.window.isNull());
    EXPECT_TRUE(answered);
    EXPECT_EQ(answer, QVariant(7));
    EXPECT_FALSE(deleted_while_waiting) << "the window was deleted while the call waited for its answer";
}

// Once the companion's Quit has come, nobody is asked anything: while its
// close waits for a newcomer still being written, Delete, Save as and the
// save-folder button, pressed then, bring up no box that would hold the
// program's end; nothing is deleted, written or saved by them, and the
// program ends with 0 once the newcomer is saved.
TEST(companion_quit_xcb, after_the_quit_came_a_press_asks_nothing)
{
    struct row {
        const char* what;
        void (*press)(person_session&);
    };
    const row rows[] = {
        {"Delete", [](person_session& s) { s.x.click(*s.window->delete_button); }},
        {"Save as", [](person_session& s) { s.x.key('s', {keysym::control, keysym::shift}); }},
        {"the save-folder button", [](person_session& s) { s.x.click(*s.window->process_folder_button); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        QSettings().clear();
        program_loop loop;
        person_session s(true);
        s.gate.open();
        const QString p1 = s.photo("p1.png", photo_colour);
        const QString p2 = s.photo("p2.png", qRgb(40, 40, 200));
        // A brush file in the folder: the save-folder button would ask first.
        kiv_test::write_file(s.shoot() + "/p2.brush", "not a brush of this session\n");
        s.call("LoadFiles", {{"Photo", p1}});
        // The Quit waits for the newcomer until it is written, however long.
        s.window->workflow().quit_newcomer_wait_ms = 600000;
        const QString newcomer = s.shoot() + "/n.bmp";
        QFile opened(newcomer);
        ASSERT_TRUE(opened.open(QIODevice::WriteOnly)); // nothing written yet
        ASSERT_TRUE(wait_for([&] { return s.window->workflow().newcomers.waiting(); })) << "never seen";
        log_capture log;
        bool box_came = false;
        QString box_title;
        qint32 quit = 0;
        kiv_test::script steps;
        // A box or file dialog that comes is noted and closed, so that the
        // program can end (the saving window is no question).
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* up = modal_of_type<QMessageBox>();
            if (!up)
                up = modal_of_type<QFileDialog>();
            if (up) {
                box_came = true;
                box_title = up->windowTitle();
                up->close();
            }
        });
        watch.start(10);
        steps.then([] { return true; }, [&] { quit = s.send("DoAction", {{"Name", "Quit"}}); });
        // The Quit ran; its close waits for the newcomer. The window has the
        // keyboard (the saving window had it last).
        steps.then([&] { return kiv_test::reply_to(s.peer, quit) && s.window->isVisible(); },
                   [&] { s.window->activateWindow(); });
        steps.then([&] { return s.window->isActiveWindow(); }, [&] { r.press(s); });
        steps.then([&] { return !log.matching("Not asked").isEmpty() || !log.matching("the program is quitting").isEmpty() || box_came; },
                   [&] { kiv_test::write_picture(newcomer, qRgb(20, 180, 220)); });
        ASSERT_TRUE(loop.run(s.window)) << "the program's loop did not end";
        EXPECT_TRUE(steps.done());
        EXPECT_EQ(loop.exit_code, 0);
        EXPECT_FALSE(box_came) << "a box was put up after the Quit came: " << box_title.toStdString();
        for (const QString& photo : {p1, p2})
            EXPECT_TRUE(QFileInfo::exists(photo)) << photo.toStdString();
        EXPECT_TRUE(s.outputs("p2.png").isEmpty()) << "the folder was saved";
        EXPECT_EQ(s.output_colour("n.bmp"), qRgb(20, 180, 220)) << "the newcomer was not saved";
        EXPECT_TRUE(QDir(s.root.path()).entryList(QDir::Files).isEmpty()) << "Save as wrote a file";
    }
}

// The metadata tool hangs on every write. The person's three steps, each
// leaving a photo whose brush file and output are written, and the
// companion's Quit after them, or the Quit alone, whose close saves the
// photo and writes its brush file: the stuck tool is waited for once in all,
// the rest goes on without it, and the person is told once.
TEST(companion_quit_xcb, steps_and_the_quit_with_a_stuck_metadata_tool_wait_for_it_once)
{
    const struct {
        const char* what;
        int steps;
    } rows[] = {{"three steps, then the Quit", 3}, {"the Quit alone", 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        QSettings().clear();
        program_loop loop;
        person_session s(false); // each photo saved when it is left, and at the close
        s.gate.open();
        QStringList photos;
        for (int i = 0; i < 5; ++i)
            photos << s.photo(QString("p%1.png").arg(i + 1), qRgb(40 + 40 * i, 200 - 30 * i, 90));
        s.call("LoadFiles", {{"Photo", photos[0]}});
        kiv_test::fake_metadata_tool tool(s.root.path(), kiv_test::fake_metadata_tool::on_write::hang);
        ASSERT_TRUE(tool.ok);
        kiv::exiftool::set_timeout(1000);
        // A box that comes is noted and closed.
        QList<QPointer<QMessageBox>> boxes;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* box = modal_of_type<QMessageBox>();
            if (!box || !box->isVisible())
                return;
            if (!boxes.contains(box))
                boxes << box;
            box->close();
        });
        watch.start(10);
        int stepped = 0;
        kiv_test::script steps;
        for (int i = 1; i <= r.steps; ++i)
            steps.then([&, i] { return s.settled() && !modal() && s.window->workflow().photo_path == photos[i - 1]; },
                       [&] {
                           s.window->activateWindow();
                           s.x.key(keysym::right, {keysym::control});
                           ++stepped;
                       });
        steps.then([&] { return s.settled() && !modal() && s.window->workflow().photo_path == photos[r.steps]; },
                   [&] { s.send("DoAction", {{"Name", "Quit"}}); });
        ASSERT_TRUE(loop.run(s.window, 180000)) << "the program's loop did not end";
        EXPECT_TRUE(steps.done()) << "stepped " << stepped;
        EXPECT_EQ(loop.exit_code, 0);
        EXPECT_EQ(tool.writes(), 1) << "the stuck tool was waited for more than once";
        EXPECT_LE(boxes.size(), 1) << "told more than once";
        // Each photo left, and the one the Quit closed on, saved all the same.
        for (int i = 0; i <= r.steps; ++i)
            EXPECT_EQ(s.outputs(photos[i]).size(), 1) << photos[i].toStdString();
    }
}
