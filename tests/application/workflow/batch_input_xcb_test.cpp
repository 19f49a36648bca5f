// What a person does during a folder batch, on a real X server with the
// event dispatcher a desktop session runs, the input made by the server: the
// saving window's Cancel and the window's close end the batch after the
// photo being saved; a press on the window gets the batch's word while the
// batch runs and is never carried out after it; the settings dialog's Ok is
// refused the same way; a box opened from a dialog comes up between two
// photos and the batch saves on while it is up.
#include "panels/dialog_settings.h"
#include "support/fake_metadata_tool.h"
#include "support/log_capture.h"
#include "support/message_box_recorder.h"
#include "support/screenshot.h"
#include "support/x_server_input.h"
#include "tethered_session.h"
#include "window/dialog_saving.h"
#include "window/kiv_graphics_view_external.h"
#include "window/problem_notice.h"
#include "window/thumbnail_strip.h"
#include "kiv/widgets/button_dark.h"
#include "kiv/widgets/checkbox.h"
#include "kiv/widgets/qt_hybrid.h"
#include "support/widget_lookup.h"
#include <QColorDialog>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>

using kiv_test::tethered_session;
using kiv_test::wait_for;
namespace keysym = kiv_test::keysym;

namespace {

constexpr int listed = 16;

QRgb colour_of(int i)
{
    return qRgb(40 + 13 * i, 200 - 9 * i, 60 + 7 * i);
}

// p01..p16 in the photo folder, saved on load; the companion loads p01.
struct batch_session : tethered_session {
    QStringList photos;
    kiv_test::x_server_input x;
    batch_session() : tethered_session(true)
    {
        EXPECT_TRUE(x.ok()) << "no X server: run under xvfb-run";
        for (int i = 0; i < listed; ++i)
            photos << photo(QString("p%1.png").arg(i + 1, 2, 10, QChar('0')), colour_of(i));
        call("LoadFiles", {{"Photo", photos[0]}});
        EXPECT_EQ(images_saved(), 1);
    }
    photo_workflow& flow() { return window->workflow(); }
    bool batch_over() const
    {
        const photo_workflow& f = window->workflow();
        return f.batch_posted_steps == 0 && f.batch_start_photo.isEmpty() && !f.is_busy_saving && settled();
    }
    // The photos the batch saved (the companion's first load saved one).
    int batch_saves() const { return images_saved() - 1; }
    // Nothing of the batch's output is half written or wrong.
    void expect_whole_outputs() const
    {
        for (int i = 0; i < photos.size(); ++i) {
            SCOPED_TRACE(photos[i].toStdString());
            if (!outputs(photos[i]).isEmpty()) {
                EXPECT_EQ(output_colour(photos[i]), colour_of(i));
            }
        }
        EXPECT_TRUE(QDir(out()).entryList(QDir::Hidden | QDir::Files).filter(".part").isEmpty());
    }
};

// Runs `during` once, inside the batch's step, right after its n-th save.
class after_save : public QObject {
public:
    after_save(photo_workflow& flow, int nth, std::function<void()> during)
    {
        connect(&flow, &photo_workflow::action_done, this, [&flow, nth, during, this](const QString& name) {
            if (name != "ImageSaved" || flow.batch_start_photo.isEmpty() || ++seen != nth)
                return;
            during();
            done = true;
        });
    }
    bool done = false;

private:
    int seen = 0;
};

// Notes each time the check holds while the batch runs, from its own timer.
class while_batch : public QObject {
public:
    while_batch(photo_workflow& flow, std::function<bool()> check)
    {
        connect(&tick, &QTimer::timeout, this, [&flow, check, this] {
            if (flow.batch_running() && check())
                seen = true;
        });
        tick.start(5);
    }
    bool seen = false;

private:
    QTimer tick;
};

// The widget's part of the window as the X server shows it matches the
// widget as it draws itself (within a few pixels: the bar's text may tick).
bool drawn_on_screen(const QImage& screen, const QImage& drawn, const QWidget& window, const QWidget& part)
{
    const QRect r(part.mapTo(&window, QPoint(0, 0)), part.size());
    int same = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            same += screen.pixel(x, y) == drawn.pixel(x, y);
    return same >= r.width() * r.height() * 95 / 100;
}

bool refused_with_a_word(const MainWindow& w)
{
    return w.notice && w.notice->isVisible() && w.notice->title() == "Folder being saved";
}

// Everything the person did has been dispatched.
void expect_input_through(batch_session& s)
{
    kiv_test::input_mark mark(s.x);
    mark.send();
    EXPECT_TRUE(wait_for([&] { return mark.through(); }, 60000)) << "the person's input never arrived";
}

} // namespace

// Cancel in the saving window, or the window's close, after the third save:
// the batch ends after the photo being saved, not after the last one. The
// close then closes the window.
TEST(batch_input, cancel_or_the_window_s_close_end_the_batch_after_the_photo_being_saved)
{
    struct row {
        const char* what;
        void (*press)(batch_session&);
        bool window_goes;
    };
    const row rows[] = {
        {"Cancel", [](batch_session& s) { s.x.click(*s.window->dialog_saving->cancel_button); }, false},
        {"the window's close", [](batch_session& s) { s.x.close(*s.window); }, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        batch_session s;
        after_save third(s.flow(), 3, [&] { r.press(s); });
        s.send("DoAction", {{"Name", "ExportAllInFolder"}});
        ASSERT_TRUE(wait_for([&] { return third.done && (s.window.isNull() || s.batch_over()); }, 120000))
            << "saved " << s.batch_saves();
        // The press comes between two photos: at the latest, one more is saved
        // while the window system hands it on.
        EXPECT_LE(s.batch_saves(), 5) << "the batch went on after the press";
        EXPECT_GE(s.batch_saves(), 3);
        if (r.window_goes) {
            EXPECT_TRUE(wait_for([&] { return s.window.isNull(); }, 60000)) << "the close was lost";
        } else {
            ASSERT_FALSE(s.window.isNull());
            EXPECT_FALSE(s.window->dialog_saving->isVisible());
        }
        s.expect_whole_outputs();
    }
}

// A thumbnail click and the header's Delete during the batch: the batch's
// word while it runs, and neither is carried out after it.
TEST(batch_input, a_thumbnail_click_or_delete_during_the_batch_get_its_word_and_are_never_done_after_it)
{
    struct row {
        const char* what;
        void (*press)(batch_session&);
        bool external_view_open = false;
    };
    const row rows[] = {
        {"a thumbnail click",
         [](batch_session& s) {
             for (auto* t : s.window->findChildren<widget_thumbnail*>())
                 if (t->photo_path == s.photos[6] && t->isVisible()) {
                     s.x.click(*t);
                     return;
                 }
             ADD_FAILURE() << "no thumbnail of " << s.photos[6].toStdString();
         }},
        {"Delete", [](batch_session& s) { s.x.click(*s.window->delete_button); }},
        {"a click on the external view", [](batch_session& s) { s.x.click(*s.window->external_view); }, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        batch_session s;
        if (r.external_view_open) {
            // Opened with its button, as a person opens it.
            s.x.click(*kiv_test::button_whose_tooltip_starts(*s.window, "Open the external view."));
            ASSERT_TRUE(wait_for([&] { return s.window->external_view && s.window->external_view->isVisible(); }));
        }
        log_capture log; // the word is logged as it is said
        // The window as the person sees it when the word comes.
        QImage seen;
        QPoint in_strip;
        while_batch word(s.flow(), [&] {
            if (!refused_with_a_word(*s.window))
                return false;
            if (seen.isNull()) {
                seen = s.window->grab().toImage();
                in_strip = s.window->notice->mapTo(s.window, QPoint(3, s.window->notice->height() / 2));
            }
            return true;
        });
        after_save pressed(s.flow(), 3, [&] { r.press(s); });
        s.send("DoAction", {{"Name", "ExportAllInFolder"}});
        ASSERT_TRUE(wait_for([&] { return pressed.done && s.batch_over(); }, 120000)) << "saved " << s.batch_saves();
        const QString ended_on = s.flow().photo_path;
        expect_input_through(s);
        EXPECT_EQ(log.matching("Folder being saved: ").size(), 1) << "no word while the batch ran";
        EXPECT_TRUE(word.seen) << "the strip never showed the word while the batch ran";
        if (!seen.isNull()) {
            QDir().mkpath("screenshots");
            seen.save(QString("screenshots/batch_input.word_%1.png").arg(&r - rows));
            EXPECT_EQ(seen.pixelColor(in_strip), QColor(122, 74, 28));
        }
        // The word goes after the batch, once it could be read, and is no
        // problem to count.
        EXPECT_TRUE(wait_for([&] { return !s.window->notice->isVisible(); })) << "the word stayed after the batch";
        EXPECT_EQ(s.window->notice->count(), 0);
        EXPECT_EQ(s.batch_saves(), listed);
        EXPECT_TRUE(wait_for([&] { return s.settled(); }));
        // The batch came round to the photo it began with, and stays there.
        EXPECT_EQ(ended_on.toStdString(), s.photos[0].toStdString());
        EXPECT_EQ(s.flow().photo_path.toStdString(), ended_on.toStdString()) << "the click was carried out after the batch";
        for (const auto& box : s.boxes.boxes)
            EXPECT_NE(box.title.toStdString(), "Delete image?");
        for (const QString& photo : s.photos)
            EXPECT_TRUE(QFileInfo::exists(photo)) << photo.toStdString();
        s.expect_whole_outputs();
    }
}

// A press on the window while a photo is being saved gets the batch's word
// at once, while that photo is still being saved, not when the batch has
// stepped on to the next one.
TEST(batch_input, a_press_during_a_photo_s_save_gets_its_word_before_the_batch_steps_on)
{
    batch_session s;
    s.window->settings.setValue("settings_format_jpeg", true); // two formats each
    QString pressed_on, word_on;
    // The photo shown when the word came.
    struct on_show : QObject {
        std::function<void()> act;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Show && act)
                act();
            return false;
        }
    } shown;
    shown.act = [&] {
        if (word_on.isEmpty() && refused_with_a_word(*s.window))
            word_on = s.flow().photo_path;
    };
    s.window->notice->installEventFilter(&shown);
    // Delete, once the fourth photo's first output is written and its
    // second still to come.
    QFileSystemWatcher out({s.out()});
    QObject::connect(&out, &QFileSystemWatcher::directoryChanged, [&] {
        if (pressed_on.isEmpty() && s.flow().batch_running() && s.flow().photo_path == s.photos[3] &&
            !s.outputs(QFileInfo(s.photos[3]).fileName()).isEmpty()) {
            pressed_on = s.flow().photo_path;
            s.x.click(*s.window->delete_button);
        }
    });
    s.send("DoAction", {{"Name", "ExportAllInFolder"}});
    ASSERT_TRUE(wait_for([&] { return !pressed_on.isEmpty() && s.batch_over(); }, 120000))
        << "saved " << s.batch_saves();
    expect_input_through(s);
    EXPECT_FALSE(word_on.isEmpty()) << "no word while the batch ran";
    EXPECT_EQ(word_on.toStdString(), pressed_on.toStdString()) << "the word came only once the batch had stepped on";
    for (const auto& box : s.boxes.boxes)
        EXPECT_NE(box.title.toStdString(), "Delete image?");
    EXPECT_EQ(s.batch_saves(), listed);
    s.expect_whole_outputs();
}

// The step that ends a batch can wait too: after Cancel, with every photo
// saved with the settings on screen, it writes the brush file of the photo
// it stopped on. Delete pressed while that write waits for the metadata
// tool gets the batch's word and is never carried out after the batch.
TEST(batch_input, delete_during_the_step_that_ends_the_batch_gets_its_word_and_is_never_done_after_it)
{
    batch_session s;
    s.flow().batch_use_current_settings = true; // as the person's last answer left it
    log_capture log;
    bool cancel_pressed = false, delete_pressed = false;
    after_save third(s.flow(), 3, [&] {
        s.x.click(*s.window->dialog_saving->cancel_button);
        cancel_pressed = true;
    });
    // The ending step's brush write changes the folder while it waits.
    QFileSystemWatcher folder({s.shoot()});
    QObject::connect(&folder, &QFileSystemWatcher::directoryChanged, [&] {
        if (cancel_pressed && !delete_pressed && s.flow().batch_running() && !s.window->dialog_saving->isVisible()) {
            s.x.click(*s.window->delete_button);
            delete_pressed = true;
        }
    });
    s.send("DoAction", {{"Name", "ExportAllInFolder"}});
    ASSERT_TRUE(wait_for([&] { return third.done && s.batch_over(); }, 120000)) << "saved " << s.batch_saves();
    ASSERT_TRUE(delete_pressed) << "the ending step wrote no brush file";
    const QString ended_on = s.flow().photo_path;
    expect_input_through(s);
    EXPECT_EQ(log.matching("Folder being saved: ").size(), 1) << "no word while the batch ran";
    EXPECT_TRUE(wait_for([&] { return !s.window->notice->isVisible(); })) << "the word stayed after the cancelled batch";
    EXPECT_LE(s.batch_saves(), 5);
    EXPECT_TRUE(wait_for([&] { return s.settled(); }));
    EXPECT_EQ(s.flow().photo_path.toStdString(), ended_on.toStdString());
    for (const auto& box : s.boxes.boxes)
        EXPECT_NE(box.title.toStdString(), "Delete image?");
    for (const QString& photo : s.photos)
        EXPECT_TRUE(QFileInfo::exists(photo)) << photo.toStdString();
    s.expect_whole_outputs();
}

// The settings dialog, open when the companion starts the batch: its Ok,
// pressed during the batch, is refused with the batch's word and never taken
// after it. A grid colour pressed there opens its colour box between two
// photos, and the batch saves on (two formats each) while the box is up.
TEST(batch_input, the_settings_dialog_during_the_batch_is_refused_or_opens_its_box_between_two_photos)
{
    enum class press { ok, grid_colour };
    for (const press p : {press::ok, press::grid_colour}) {
        SCOPED_TRACE(p == press::ok ? "Ok" : "a grid colour");
        QSettings().clear();
        batch_session s;
        s.window->settings.setValue("settings_format_jpeg", true); // two formats: the wait between them too
        QPointer<sv_dialog_settings> dialog;
        QPointer<QColorDialog> box;
        int saves_while_box_up = 0;
        bool box_during_batch = false;
        log_capture log; // the word is logged as it is said
        qint32 call = 0; // the companion's call while the box is up
        while_batch box_up(s.flow(), [&] {
            box = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            if (box && box->isVisible() && !box_during_batch) {
                box_during_batch = true;
                call = s.send("SetPath", {{"Name", "ExportLocation"}, {"Value", s.out()}});
            }
            return box_during_batch;
        });
        QObject counter;
        QObject::connect(&s.flow(), &photo_workflow::action_done, &counter, [&](const QString& name) {
            if (name == "ImageSaved" && box && box->isVisible())
                ++saves_while_box_up;
        });
        after_save third(s.flow(), 3, [&] {
            ASSERT_TRUE(dialog);
            if (p == press::ok) {
                s.x.click(*dialog->jpeg_box); // unticked: one format
                s.x.click(*dialog->ok_button);
            } else {
                s.x.click(*dialog->grid_swatch_1);
            }
        });
        kiv_test::script steps;
        steps.then(
            [&] {
                dialog = qobject_cast<sv_dialog_settings*>(QApplication::activeModalWidget());
                return dialog && dialog->isVisible();
            },
            [&] { s.send("DoAction", {{"Name", "ExportAllInFolder"}}); });
        bool ok_taken = false;
        steps.then([&] { return third.done && s.batch_over(); },
                   [&] {
                       expect_input_through(s);
                       ok_taken = !dialog || !dialog->isVisible();
                   });
        steps.then([&] { return !box || !box->isVisible(); },
                   [&] {
                       if (dialog && dialog->isVisible())
                           s.x.key(keysym::escape);
                   });
        // The box is closed once the batch is over and the companion's call
        // answered, wherever it opened.
        bool answered_with_the_box_up = false;
        QElapsedTimer since_over; // a bound, so that a call never answered fails the test rather than hangs it
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* up = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            if (!third.done || !s.batch_over() || !up || !up->isVisible())
                return;
            if (!since_over.isValid())
                since_over.start();
            answered_with_the_box_up = call && kiv_test::reply_to(s.peer, call);
            if (answered_with_the_box_up || !call || since_over.elapsed() > 60000)
                up->reject();
        });
        closer.start(10);
        s.x.click(*kiv_test::button_with_tooltip(*s.window, "Open the settings dialog"));
        ASSERT_TRUE(wait_for([&] { return steps.done() && !dialog && s.batch_over(); }, 180000))
            << "saved " << s.batch_saves();
        EXPECT_EQ(s.batch_saves(), listed);
        if (p == press::ok) {
            EXPECT_FALSE(log.matching("Folder being saved: ").isEmpty()) << "no word while the batch ran";
            EXPECT_TRUE(wait_for([&] { return !s.window->notice->isVisible(); })) << "the word stayed after the batch";
            EXPECT_FALSE(ok_taken) << "Ok closed the dialog";
            EXPECT_TRUE(s.window->settings.value("settings_format_jpeg").toBool()) << "Ok was taken after the batch";
        } else {
            EXPECT_TRUE(box_during_batch) << "the box came up only after the batch";
            EXPECT_GT(saves_while_box_up, 0) << "the batch waited for the box";
            EXPECT_TRUE(answered_with_the_box_up) << "the companion's call waited for the box";
        }
        s.expect_whole_outputs();
    }
}

// Cancel in the saving window pressed after the third save and held while
// the batch steps on to two more photos: let go, it ends the batch after
// the photo being saved, however long it was held.
TEST(batch_input, cancel_held_across_the_batch_s_steps_ends_the_batch)
{
    batch_session s;
    int saves_at_release = 0;
    after_save pressed(s.flow(), 3, [&] { s.x.press_at(s.window->dialog_saving->cancel_button->mapToGlobal(
                                              s.window->dialog_saving->cancel_button->rect().center())); });
    after_save released(s.flow(), 5, [&] {
        saves_at_release = s.batch_saves();
        s.x.release();
    });
    s.send("DoAction", {{"Name", "ExportAllInFolder"}});
    ASSERT_TRUE(wait_for([&] { return released.done && s.batch_over(); }, 120000)) << "saved " << s.batch_saves();
    expect_input_through(s);
    // The release comes between two photos: at the latest, one more is saved
    // while the window system hands it on.
    EXPECT_LE(s.batch_saves(), saves_at_release + 2) << "the batch went on after Cancel";
    EXPECT_LT(s.batch_saves(), listed);
    EXPECT_FALSE(s.window->dialog_saving->isVisible());
    s.expect_whole_outputs();
}

// The metadata tool hangs on the batch's first photo: while the window waits
// for it, the saving window is drawn on the screen (its title, bar and
// Cancel), and Cancel clicked then ends the batch after that photo. The
// line that then says why the tags are missing moves neither the window's
// size nor Cancel, where the click was aimed.
TEST(batch_input, cancel_while_the_metadata_tool_hangs_ends_the_batch_with_the_saving_window_drawn)
{
    batch_session s;
    kiv_test::fake_metadata_tool tool(s.root.path(), kiv_test::fake_metadata_tool::on_write::hang);
    ASSERT_TRUE(tool.ok);
    // Long enough to be seen hanging on a loaded machine; it is waited for once.
    kiv::exiftool::set_timeout(10000);
    sv_dialog_saving& dialog = *s.window->dialog_saving;
    QLabel* title = nullptr;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text() == "Saving... please wait.")
            title = label;
    ASSERT_NE(title, nullptr);
    QImage seen;
    QSize size_clicked;
    QRect cancel_clicked;
    const auto cancel_place = [&] { return QRect(dialog.cancel_button->mapToGlobal(QPoint(0, 0)), dialog.cancel_button->size()); };
    // From a timer, which runs only while the window takes turns of its loop.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!seen.isNull() || !s.flow().batch_running() || !dialog.isVisible() || tool.writes() < 1 ||
            kiv::exiftool::given_up())
            return;
        const QImage screen = QGuiApplication::primaryScreen()
                                  ->grabWindow(0, dialog.x(), dialog.y(), dialog.width(), dialog.height())
                                  .toImage()
                                  .convertToFormat(QImage::Format_RGB32);
        const QImage drawn = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (screen.size() != drawn.size())
            return;
        for (const QWidget* part : {static_cast<QWidget*>(title), static_cast<QWidget*>(dialog.progress_bar),
                                    static_cast<QWidget*>(dialog.cancel_button)})
            if (!drawn_on_screen(screen, drawn, dialog, *part))
                return; // not drawn yet: looked at again
        seen = screen;
        size_clicked = dialog.size();
        cancel_clicked = cancel_place();
        s.x.click(*dialog.cancel_button);
    });
    look.start(10);
    // The window and Cancel once the line says why.
    bool told = false;
    QSize size_told;
    QRect cancel_told;
    while_batch line(s.flow(), [&] {
        if (!told && dialog.isVisible() && dialog.told_label->isVisible()) {
            told = true;
            size_told = dialog.size();
            cancel_told = cancel_place();
        }
        return told;
    });
    const while_batch ran(s.flow(), [] { return true; });
    s.send("DoAction", {{"Name", "ExportAllInFolder"}});
    ASSERT_TRUE(wait_for([&] { return ran.seen && s.batch_over(); }, 300000)) << "saved " << s.batch_saves();
    expect_input_through(s);
    ASSERT_FALSE(seen.isNull()) << "the saving window was never drawn while the tool hung";
    kiv_test::save_screenshot(seen);
    EXPECT_EQ(tool.writes(), 1) << "the stuck tool was waited for more than once";
    EXPECT_LE(s.batch_saves(), 2) << "Cancel was lost";
    EXPECT_GE(s.batch_saves(), 1);
    EXPECT_TRUE(told) << "the saving window never said why the tags are missing";
    if (told) {
        EXPECT_EQ(size_told, size_clicked) << "the saving window changed its size";
        EXPECT_EQ(cancel_told, cancel_clicked) << "Cancel moved";
    }
    EXPECT_FALSE(dialog.isVisible());
    s.expect_whole_outputs();
}
