// What a person presses while a photo they did not ask for loads (the
// companion's, a newcomer), on a real X server with the event dispatcher a
// desktop session runs, the input made by the server: each press gets a
// word while the load runs and is never carried out after it, on the photo
// the load brought. What they press during a save of their own still waits
// for it and acts on their photo.
#include "program_loop.h"
#include "panels/dialog_settings.h"
#include "support/message_box_recorder.h"
#include "support/widget_lookup.h"
#include "support/x_server_input.h"
#include "tethered_session.h"
#include "person_at_window.h"
#include "window/dialog_saving.h"
#include "window/header_bar_buttons.h"
#include "window/problem_notice.h"
#include "kiv/widgets/qt_hybrid.h"
#include "window/kiv_graphics_view.h"
#include <QApplication>
#include <QButtonGroup>
#include <QColorDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <algorithm>
#include <functional>

using kiv_test::tethered_session;
using kiv_test::wait_for;
namespace keysym = kiv_test::keysym;

using kiv_test::person_at_window;
using kiv_test::unasked_load;
using kiv_test::unasked_loads;
using kiv_test::press_delete;
using kiv_test::press_next;
using kiv_test::press_save;

// The companion's LoadFiles, or a newcomer arriving in the watched folder,
// held in its decode: Delete, Ctrl+Right and Ctrl+S pressed meanwhile each
// get the word while it runs; after it the photo it brought is shown and
// saved once, nothing is deleted, stepped or saved by the presses, and the
// word is gone.
TEST(unasked_load_input, presses_during_a_load_nobody_here_started_get_a_word_and_are_never_carried_out)
{
    for (const unasked_load& r : unasked_loads) {
        SCOPED_TRACE(r.what);
        person_at_window s;
        kiv_test::input_mark mark(s.x);
        QImage seen;
        QPoint in_strip;
        QString word;
        kiv_test::script steps;
        // The presses while the load waits for its decode.
        steps.then([&] { return s.gate.started(); },
                   [&] {
                       press_delete(s);
                       press_next(s);
                       press_save(s);
                       mark.send();
                   });
        // Each was dispatched while the load still ran: the window as the
        // person sees it then, and the load goes on.
        steps.then([&] { return mark.through(); },
                   [&] {
                       word = s.window->notice->isVisible() ? s.window->notice->title() : QString();
                       seen = s.window->grab().toImage();
                       in_strip = s.window->notice->mapTo(s.window, QPoint(3, s.window->notice->height() / 2));
                       s.gate.open();
                   });
        const QString brought = r.start(s);
        const bool ran = wait_for([&] { return steps.done() && s.flow().photo_path == brought && s.settled(); }, 60000);
        s.gate.open();
        EXPECT_TRUE(ran) << "the presses were not dispatched during the load";
        EXPECT_TRUE(wait_for([&] { return s.settled() && s.images_saved() >= 2; }, 60000));
        // Whatever was held is dispatched by now.
        kiv_test::input_mark after(s.x);
        after.send();
        EXPECT_TRUE(wait_for([&] { return after.through() && s.settled(); }, 60000));

        EXPECT_EQ(word.toStdString(), "Photo being loaded") << "no word while the load ran";
        if (!seen.isNull()) {
            QDir().mkpath("screenshots");
            seen.save(QString("screenshots/unasked_load_input.word_%1.png").arg(&r - unasked_loads));
            EXPECT_EQ(seen.pixelColor(in_strip), QColor(122, 74, 28));
        }
        EXPECT_EQ(s.flow().photo_path.toStdString(), brought.toStdString()) << "a press stepped away from it";
        EXPECT_FALSE(s.deletion_asked()) << "Delete was carried out after the load";
        EXPECT_TRUE(QFileInfo::exists(brought));
        EXPECT_EQ(s.images_saved(), 2) << "the load's own save, and no other";
        for (int i = 1; i < 3; ++i)
            EXPECT_TRUE(s.outputs(QFileInfo(s.photos[i]).fileName()).isEmpty()) << "a step saved " << i;
        EXPECT_TRUE(wait_for([&] { return !s.window->notice->isVisible(); })) << "the word stayed after the load";
    }
}

// The window's close and Ctrl+Q pass the screen during such a load, and
// are dispatched in its waits now: the close waits for the load and its
// save, then ends the program with 0. The companion's IsBusy, sent during
// the load, is answered while it runs.
TEST(unasked_load_input, a_close_during_a_load_nobody_here_started_ends_the_program_after_it)
{
    struct row {
        const char* what;
        QString (*start)(person_at_window&);
        void (*close)(person_at_window&);
    };
    const row rows[] = {
        {"the window's close during the companion's LoadFiles",
         [](person_at_window& s) {
             s.send("LoadFiles", {{"Photo", s.sent}});
             return s.sent;
         },
         [](person_at_window& s) { s.x.close(*s.window); }},
        {"Ctrl+Q during a newcomer's load", [](person_at_window& s) { return s.arrive("n.bmp", qRgb(20, 180, 220)); },
         [](person_at_window& s) { s.x.key('q', {keysym::control}); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        kiv_test::program_loop loop;
        person_at_window s;
        kiv_test::input_mark mark(s.x);
        qint32 busy = 0;
        QVariant busy_answer;
        bool up_after_the_close = false;
        kiv_test::script steps;
        steps.then([&] { return s.gate.started(); },
                   [&] {
                       r.close(s);
                       busy = s.send("Query", {{"Value", "IsBusy"}});
                       mark.send();
                   });
        steps.then([&] { return mark.through() && kiv_test::reply_to(s.peer, busy); },
                   [&] {
                       busy_answer = kiv_test::reply_to(s.peer, busy)->value;
                       up_after_the_close = s.window && s.window->isVisible();
                       s.gate.open();
                   });
        const QString brought = r.start(s);
        ASSERT_TRUE(loop.run(s.window)) << "the program's loop did not end";
        s.gate.open();
        EXPECT_TRUE(steps.done()) << "the close or the IsBusy was not dispatched during the load";
        EXPECT_EQ(loop.exit_code, 0);
        EXPECT_TRUE(loop.closed_when_it_ended);
        EXPECT_TRUE(s.window.isNull());
        EXPECT_TRUE(up_after_the_close) << "the window closed in the middle of the load";
        EXPECT_EQ(busy_answer, QVariant(true));
        EXPECT_TRUE(wait_for([&] { return s.images_saved() >= 2; }));
        EXPECT_EQ(s.images_saved(), 2) << "the load's own save, and no other";
        EXPECT_EQ(s.outputs(QFileInfo(brought).fileName()).size(), 1);
        EXPECT_TRUE(QFileInfo::exists(brought));
        EXPECT_TRUE(s.boxes.boxes.empty()) << s.boxes.boxes.front().title.toStdString();
    }
}

namespace {

// The script's first step: once the settings dialog is up and has the
// keyboard, the companion sends its photo.
void send_once_the_settings_dialog_is_up(kiv_test::script& steps, person_at_window& s,
                                         QPointer<sv_dialog_settings>& dialog)
{
    // The steps run after this returns: they hold the objects, not this frame.
    QPointer<sv_dialog_settings>* up = &dialog;
    person_at_window* session = &s;
    steps.then(
        [up] {
            *up = qobject_cast<sv_dialog_settings*>(QApplication::activeModalWidget());
            return *up && (*up)->isActiveWindow();
        },
        [session] { session->send("LoadFiles", {{"Photo", session->sent}}); });
}

} // namespace

// The settings dialog, open when the companion's photo comes: a grid colour
// pressed there while the load runs gets the load's word and opens no colour
// box, which would hold the load, and the companion with it, until closed;
// nor does it open one after the load.
TEST(unasked_load_input, a_press_in_a_dialog_during_the_load_gets_the_word_and_opens_no_box)
{
    person_at_window s;
    QPointer<sv_dialog_settings> dialog;
    // A colour box that comes up is noted and closed, so that the load ends.
    bool box_during_load = false, box_came = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
            box_came = true;
            box_during_load = box_during_load || s.flow().photo_path != s.sent;
            box->reject();
        }
    });
    watch.start(10);
    kiv_test::input_mark mark(s.x);
    QString word, word_in_dialog;
    QImage dialog_seen;
    QPoint in_dialog_word;
    kiv_test::script steps;
    send_once_the_settings_dialog_is_up(steps, s, dialog);
    steps.then([&] { return s.gate.started(); },
               [&] {
                   s.x.click(*dialog->grid_swatch_1);
                   mark.send();
               });
    // The word is where the person looks: over the dialog, which hides the
    // window's strip, as well as in the strip.
    steps.then([&] { return mark.through(); },
               [&] {
                   word = s.window->notice->isVisible() ? s.window->notice->title() : QString();
                   if (auto* over = dialog->findChild<problem_notice*>()) {
                       word_in_dialog = over->isVisible() ? over->title() : QString();
                       in_dialog_word = over->mapTo(dialog, QPoint(3, over->height() / 2));
                   }
                   s.gate.open();
               });
    // Painted by then, on the screen.
    steps.then([&] { return s.flow().photo_path == s.sent; },
               [&] { dialog_seen = QGuiApplication::primaryScreen()->grabWindow(dialog->winId()).toImage(); });
    steps.then([&] { return s.flow().photo_path == s.sent && s.settled(); }, [&] { dialog->reject(); });
    s.x.click(*kiv_test::button_with_tooltip(*s.window, "Open the settings dialog"));
    const bool ran = wait_for([&] { return steps.done() && !dialog && s.settled(); }, 60000);
    s.gate.open();
    ASSERT_TRUE(ran) << "the load did not end with the dialog open";
    EXPECT_FALSE(box_during_load) << "the press opened a colour box during the load";
    EXPECT_FALSE(box_came) << "the press opened a colour box after the load";
    EXPECT_EQ(word.toStdString(), "Photo being loaded") << "no word while the load ran";
    EXPECT_EQ(word_in_dialog.toStdString(), "Photo being loaded") << "no word over the dialog";
    if (!dialog_seen.isNull()) {
        QDir().mkpath("screenshots");
        dialog_seen.save("screenshots/unasked_load_input.word_over_a_dialog.png");
        EXPECT_EQ(dialog_seen.pixelColor(in_dialog_word), QColor(122, 74, 28)) << "the word over the dialog is not on the screen";
    }
    EXPECT_EQ(s.images_saved(), 2) << "the load's own save, and no other";
}

// The word laid over a dialog tells why a press was refused; once the load
// is over, a press on a control the word lies over reaches that control.
TEST(unasked_load_input, the_word_over_a_dialog_takes_no_press_meant_for_what_is_under_it)
{
    person_at_window s;
    QPointer<sv_dialog_settings> dialog;
    kiv_test::input_mark mark(s.x);
    QPointer<QAbstractButton> under_word;
    bool checked_before = false, checked_after = false, word_up_at_click = false, found = false;
    kiv_test::script steps;
    send_once_the_settings_dialog_is_up(steps, s, dialog);
    steps.then([&] { return s.gate.started(); },
               [&] {
                   s.x.click_at(dialog->mapToGlobal(QPoint(dialog->width() / 2, dialog->height() - 5)));
                   mark.send();
               });
    steps.then([&] { return mark.through(); }, [&] { s.gate.open(); });
    // After the load, the word still up: a switch of the dialog that lies
    // under it, clicked where the word covers it.
    steps.then([&] { return s.flow().photo_path == s.sent && s.settled(); },
               [&] {
                   auto* over = dialog->findChild<problem_notice*>();
                   ASSERT_TRUE(over && over->isVisible()) << "no word over the dialog";
                   const QRect word(over->mapTo(dialog, QPoint()), over->size());
                   for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
                       const QRect r(b->mapTo(dialog, QPoint()), b->size());
                       if (b->isVisible() && b->isCheckable() && word.intersects(r) && !under_word)
                           under_word = b;
                   }
                   ASSERT_TRUE(under_word) << "no switch of the dialog under the word";
                   found = true;
                   checked_before = under_word->isChecked();
                   const QRect r(under_word->mapTo(dialog, QPoint()), under_word->size());
                   word_up_at_click = over->isVisible();
                   s.x.click_at(dialog->mapToGlobal(word.intersected(r).center()));
                   mark.send();
               });
    steps.then([&] { return mark.through(); },
               [&] {
                   checked_after = under_word && under_word->isChecked();
                   dialog->reject();
               });
    s.x.click(*kiv_test::button_with_tooltip(*s.window, "Open the settings dialog"));
    const bool ran = wait_for([&] { return steps.done() && !dialog && s.settled(); }, 60000);
    s.gate.open();
    ASSERT_TRUE(ran) << "the load did not end with the dialog open";
    ASSERT_TRUE(found);
    if (word_up_at_click) {
        EXPECT_NE(checked_after, checked_before) << "the word took the press meant for the switch under it";
    }
}

// During a save the person started with Ctrl+S, the same presses wait for it
// and then act on their photo.
TEST(unasked_load_input, presses_during_the_person_s_own_save_act_on_their_photo_after_it)
{
    struct row {
        const char* what;
        void (*press)(person_at_window&);
        bool (*done)(person_at_window&); // what the press did, once it came
    };
    const row rows[] = {
        {"Delete", press_delete,
         [](person_at_window& s) { return s.deletion_asked() && !QFileInfo::exists(s.photos[0]); }},
        {"Ctrl+Right", press_next, [](person_at_window& s) { return s.flow().photo_path == s.photos[1]; }},
        {"Ctrl+S", press_save, [](person_at_window& s) { return s.images_saved() == 3; }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        person_at_window s;
        s.gate.open();
        // The press comes as the save shows its window.
        struct on_show : QObject {
            std::function<void()> act;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Show && act)
                    std::exchange(act, nullptr)();
                return false;
            }
        } during;
        bool pressed = false;
        during.act = [&] {
            r.press(s);
            pressed = true;
        };
        s.window->dialog_saving->installEventFilter(&during);
        press_save(s);
        ASSERT_TRUE(wait_for([&] { return pressed; }, 60000)) << "the save never showed its window";
        kiv_test::input_mark mark(s.x);
        mark.send();
        // What the press set off, put off until the save's end, has run.
        EXPECT_TRUE(wait_for([&] { return mark.through() && r.done(s); }, 60000)) << "the press was not carried out";
        EXPECT_TRUE(wait_for([&] { return !s.flow().busy(); }));
        EXPECT_FALSE(s.window->notice->isVisible());
    }
}

namespace {

// Runs act once, the first time the watched widget is shown.
struct on_first_show : QObject {
    std::function<void()> act;
    explicit on_first_show(QWidget& widget, std::function<void()> a) : act(std::move(a))
    {
        widget.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show && act)
            std::exchange(act, nullptr)();
        return false;
    }
};

} // namespace

// Such a load saves: with auto mode on, a newcomer's handling first saves
// the photo being left; with "save right after loading", the companion's
// photo is saved once loaded. The window's close and Ctrl+Q made while that
// save shows its window are dispatched then, not lost behind it: the close
// waits for the load and its save, then ends the program with 0.
TEST(unasked_load_input, a_close_during_the_save_within_such_a_load_ends_the_program_after_it)
{
    struct row {
        const char* what;
        bool newcomer; // else the companion's LoadFiles, saved right after loading
        bool ctrl_q;   // else the window manager's close
    };
    const row rows[] = {
        {"Ctrl+Q while the photo being left is saved for a newcomer", true, true},
        {"the window's close while the photo being left is saved for a newcomer", true, false},
        {"Ctrl+Q while the companion's photo is saved right after loading", false, true},
        {"the window's close while the companion's photo is saved right after loading", false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        kiv_test::program_loop loop;
        person_at_window s(!r.newcomer);
        s.gate.open();
        kiv_test::input_mark mark(s.x);
        bool dispatched_during_the_save = false;
        bool up_after_the_close = false;
        // The close comes once the save has shown its window (in the first
        // turn of the loop after), and is dispatched while that window is up.
        on_first_show during(*s.window->dialog_saving, [&] {
            QTimer::singleShot(0, [&] {
                if (r.ctrl_q)
                    s.x.key('q', {keysym::control});
                else
                    s.x.close(*s.window);
                mark.send();
                dispatched_during_the_save =
                    wait_for([&] { return mark.through(); }) && s.window->dialog_saving->isVisible();
                up_after_the_close = s.window && s.window->isVisible();
            });
        });
        const QString brought = r.newcomer ? s.arrive("n.bmp", qRgb(20, 180, 220)) : s.sent;
        if (!r.newcomer)
            s.send("LoadFiles", {{"Photo", s.sent}});
        ASSERT_TRUE(loop.run(s.window)) << "the close was lost: the program still runs";
        EXPECT_TRUE(dispatched_during_the_save) << "the save showed no window, or the close came after it";
        EXPECT_TRUE(up_after_the_close) << "the window closed in the middle of the save";
        EXPECT_EQ(loop.exit_code, 0);
        EXPECT_TRUE(loop.closed_when_it_ended);
        EXPECT_TRUE(s.window.isNull());
        // The save the close came into was finished.
        const QString saved = r.newcomer ? QFileInfo(s.photos[0]).fileName() : QFileInfo(brought).fileName();
        EXPECT_EQ(s.outputs(saved).size(), 1) << saved.toStdString();
    }
}

// A gesture begun on the photo shown ends when the companion's load
// replaces it: nothing of it reaches the photo the load brought, whether
// its button was let go during the load (the release refused with the rest
// of the input) or is held until after it; the tools keep nothing of the
// photo left (the stroke's last point for a Shift+click, the alignment's
// first click, the polygon being edited). A new press starts afresh.
TEST(unasked_load_input, a_gesture_begun_before_the_load_goes_no_further_on_the_photo_it_brought)
{
    struct view_points {
        QPoint left, centre, right; // on the screen, over the photo
    };
    struct row {
        const char* what;
        int tool;            // the tool button pressed first, or -1 for the crop frame
        bool release_during; // the button held from before is let go during the load
        // On the first photo: the gesture begun (and, for a click, ended).
        void (*begin)(person_at_window&, const view_points&);
        // After the load: the button still held moves on and is let go, or a click.
        void (*after)(person_at_window&, const view_points&);
    };
    const auto drag_on = [](person_at_window& s, const view_points& p) {
        s.x.press_at(p.left);
        s.x.move(p.left, p.left + QPoint(40, 10));
    };
    const auto move_on_and_release = [](person_at_window& s, const view_points& p) {
        s.x.move(p.left + QPoint(40, 10), p.centre + QPoint(-60, 50));
        s.x.release();
    };
    const auto crop_edge = [](person_at_window& s, const view_points&) {
        const crop_rectangle c = s.window->engine().crop_rect;
        QWidget& viewport = *s.window->main_view->viewport();
        const QPoint edge = viewport.mapToGlobal(s.window->main_view->mapFromScene(QPointF(c.x, c.y + c.height / 2)));
        s.x.press_at(edge);
        s.x.move(edge, edge + QPoint(40, 10));
    };
    const auto crop_on = [](person_at_window& s, const view_points& p) {
        const crop_rectangle c = s.window->engine().crop_rect;
        QWidget& viewport = *s.window->main_view->viewport();
        const QPoint edge = viewport.mapToGlobal(s.window->main_view->mapFromScene(QPointF(c.x, c.y + c.height / 2)));
        s.x.move(edge + QPoint(40, 10), p.centre + QPoint(-60, 50));
        s.x.release();
    };
    const row rows[] = {
        {"a brush stroke held through the load", 0, false, drag_on, move_on_and_release},
        {"a crop edge let go during the load", -1, true, crop_edge, crop_on},
        {"a crop edge held through the load", -1, false, crop_edge, crop_on},
        {"a Shift+click after a stroke on the photo left", 0, false,
         [](person_at_window& s, const view_points& p) { s.x.drag(p.left, p.left + QPoint(20, 0)); },
         [](person_at_window& s, const view_points& p) {
             s.x.key_down(keysym::shift);
             s.x.click_at(p.right);
             s.x.key_up(keysym::shift);
         }},
        {"the alignment's first click on the photo left", 6, false,
         [](person_at_window& s, const view_points& p) { s.x.click_at(p.left); },
         [](person_at_window& s, const view_points& p) { s.x.click_at(p.right + QPoint(0, 40)); }},
        {"the polygon being edited on the photo left", 3, false,
         [](person_at_window& s, const view_points& p) {
             s.x.click_at(p.left);
             s.x.click_at(p.left + QPoint(0, 60));
         },
         [](person_at_window& s, const view_points& p) { s.x.click_at(p.right); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        person_at_window s;
        // Large enough for the strokes to tell apart; sent from outside the
        // watched folder, where it would be a newcomer.
        QImage large(480, 320, QImage::Format_RGB32);
        large.fill(qRgb(230, 200, 30));
        s.sent = s.staging() + "/large.bmp";
        ASSERT_TRUE(large.save(s.sent));
        kiv_test::input_mark mark(s.x);
        QWidget& viewport = *s.window->main_view->viewport();
        const QPoint centre = viewport.mapToGlobal(viewport.rect().center());
        const view_points points{centre - QPoint(150, 0), centre, centre + QPoint(150, 0)};
        if (r.tool >= 0) {
            // The panels scrolled to the tool, as the person scrolls them.
            QAbstractButton& tool = *s.window->tool_group->button(r.tool);
            for (QWidget* w = tool.parentWidget(); w; w = w->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(w))
                    area->ensureWidgetVisible(&tool);
            mark.send();
            ASSERT_TRUE(wait_for([&] { return mark.through(); }));
            s.x.click(tool);
            mark.send();
            ASSERT_TRUE(wait_for([&] { return mark.through() && tool.isChecked(); })) << "the tool was not chosen";
        } else if (!s.window->shrink_mask_box->isChecked()) {
            s.window->shrink_mask_box->click(); // the crop frame, as the mask panel's switch gives it
        }
        mark.send();
        ASSERT_TRUE(wait_for([&] { return mark.through(); }));
        const crop_rectangle crop_before = s.window->engine().crop_rect;
        const auto painted = [&](int from_x, int to_x) {
            const auto& layer = s.window->engine().brush_layer;
            std::ptrdiff_t n = 0;
            for (int y = 0; layer.data && y < layer.height; ++y)
                for (int x = std::max(from_x, 0); x < std::min(to_x, layer.width); ++x)
                    n += layer.data[static_cast<size_t>(y) * static_cast<size_t>(layer.width) + static_cast<size_t>(x)] != 127;
            return n;
        };
        const auto painted_all = [&] { return painted(0, 1 << 30); };
        // Begun on p1.
        r.begin(s, points);
        mark.send();
        ASSERT_TRUE(wait_for([&] { return mark.through(); }));
        if (r.tool == 0) {
            ASSERT_GT(painted_all(), 0) << "the stroke painted nothing on p1";
        } else if (r.tool < 0) {
            ASSERT_NE(s.window->engine().crop_rect.x, crop_before.x) << "the crop edge was not grabbed";
        }
        kiv_test::script steps;
        steps.then([&] { return s.gate.started(); },
                   [&] {
                       if (r.release_during)
                           s.x.release();
                       s.gate.open();
                   });
        s.send("LoadFiles", {{"Photo", s.sent}});
        ASSERT_TRUE(wait_for([&] { return steps.done() && s.flow().photo_path == s.sent && s.settled(); }));
        ASSERT_TRUE(wait_for([&] { return s.shown_anew(); })) << "the photo brought was never shown";
        const crop_rectangle crop_loaded = s.window->engine().crop_rect;
        const int rotation_loaded = s.window->rotation_dial->value();
        const size_t polygons_loaded = s.window->engine().polygons.size();
        const int photo_width = s.window->engine().brush_layer.width;
        r.after(s, points);
        mark.send();
        ASSERT_TRUE(wait_for([&] { return mark.through() && s.settled(); }));

        const crop_rectangle crop_after = s.window->engine().crop_rect;
        EXPECT_EQ(crop_after.x, crop_loaded.x) << "the crop edge followed the mouse after the load";
        EXPECT_EQ(crop_after.width, crop_loaded.width);
        EXPECT_EQ(s.window->rotation_dial->value(), rotation_loaded) << "the photo was turned as the photo left was aligned";
        switch (r.tool) {
        case 0:
            if (r.after == move_on_and_release) {
                EXPECT_EQ(painted_all(), 0) << "the gesture painted on the photo the load brought";
            } else {
                // The click painted where it was made, and no line led to it.
                EXPECT_GT(painted_all(), 0) << "the click painted nothing";
                EXPECT_EQ(painted(0, photo_width / 2), 0) << "a line ran from the stroke on the photo left";
            }
            break;
        case 3:
            ASSERT_EQ(s.window->engine().polygons.size(), polygons_loaded + 1) << "the click went on the polygon left";
            EXPECT_EQ(s.window->engine().polygons.back().points.size(), 1u);
            break;
        default:
            break;
        }
        // A new press starts afresh: the same stroke now paints this photo.
        if (r.after == move_on_and_release) {
            s.x.press_at(centre);
            s.x.move(centre, centre + QPoint(30, 0));
            s.x.release();
            mark.send();
            ASSERT_TRUE(wait_for([&] { return mark.through() && s.settled(); }));
            EXPECT_GT(painted_all(), 0) << "a new stroke painted nothing";
        }
    }
}

// A press the load still held when it had done its work (made after its
// last wait) is refused in the load's last turn, and its word stays on the
// screen to be read after the load: the work refusing it ended, but the
// word was not there long enough yet.
TEST(unasked_load_input, a_press_late_in_the_load_is_refused_with_a_word_that_stays_to_be_read)
{
    person_at_window s;
    s.gate.open();
    kiv_test::input_mark mark(s.x);
    kiv_test::touch_seen touched(s.x);
    QElapsedTimer since_press;
    // The press comes at the end of the load: the photo it brought is shown
    // and saved, and no wait of the load follows. Taken up by a turn that
    // holds input back, as the window system's dispatcher can hold it, it
    // waits for the load's last turn.
    bool pressed = false;
    QObject::connect(&s.flow(), &photo_workflow::thumbnails_changed, [&] {
        if (pressed || s.flow().photo_path != s.sent || s.outputs("c.bmp").isEmpty())
            return;
        pressed = true;
        s.x.click(*s.window->delete_button);
        s.x.touch(*s.window);
        since_press.start();
        while (touched.count() == 0)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    });
    s.send("LoadFiles", {{"Photo", s.sent}});
    ASSERT_TRUE(wait_for([&] { return pressed && s.settled(); }));
    mark.send();
    ASSERT_TRUE(wait_for([&] { return mark.through() && s.settled(); }));
    EXPECT_FALSE(s.deletion_asked()) << "the late press was carried out after the load";
    EXPECT_TRUE(QFileInfo::exists(s.sent));
    EXPECT_EQ(s.flow().photo_path.toStdString(), s.sent.toStdString());
    // A second after the press, the load long over, the word is on the screen.
    ASSERT_TRUE(wait_for([&] { return since_press.elapsed() >= 1000; }));
    const qint64 looked_at = since_press.elapsed();
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(s.window->winId()).toImage();
    const QPoint in_strip = s.window->notice->mapTo(s.window, QPoint(3, s.window->notice->height() / 2));
    QDir().mkpath("screenshots");
    screen.save("screenshots/unasked_load_input.late_press_word.png");
    // A word stays at least 3 s to be read; a machine too busy to look
    // within them can tell nothing.
    if (looked_at < 3000) {
        EXPECT_TRUE(s.window->notice->isVisible()) << "the word went before it could be read";
        EXPECT_EQ(s.window->notice->title().toStdString(), "Photo being loaded");
        EXPECT_EQ(screen.pixelColor(in_strip), QColor(122, 74, 28)) << "the word is not on the screen";
    }
    EXPECT_TRUE(wait_for([&] { return !s.window->notice->isVisible(); })) << "the word stayed";
}
