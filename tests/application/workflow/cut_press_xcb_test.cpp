// A press cut off when a photo nobody at the window asked for (the
// companion's) replaces the one it was made on, on a real X server with the
// event dispatcher a desktop session runs, the input made by the server: the
// widget holding it lets go where it is, doing nothing, and the next press
// starts afresh; a colour pick or an open list ends with the photo it was
// opened over.
#include "kiv/widgets/black_white_point_optimizer.h"
#include "kiv/widgets/colorpicker.h"
#include "kiv/widgets/fader.h"
#include "person_at_window.h"
#include "support/message_box_recorder.h"
#include "support/x_server_input.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGraphicsScene>
#include <QScrollArea>
#include <algorithm>

using kiv_test::companion_load;
using kiv_test::person_at_window;
using kiv_test::scroll_to;
using kiv_test::wait_for;

namespace {

using knot_of = QGraphicsItem* (*)(kiv::black_white_point_optimizer&);

// Where on the screen the knot's ball is, to take it.
QPoint ball_of(kiv::black_white_point_optimizer& bw, QGraphicsItem* knot)
{
    const QPointF grip = knot == bw.midrange ? QPointF(0, 7) : QPointF(0, 7);
    return bw.viewport()->mapToGlobal(bw.mapFromScene(knot->scenePos() + grip));
}

} // namespace

// A knot of the point widget dragged on one photo, the button held while the
// companion's photo loads and let go after it; then a knot dragged afresh
// on the photo the load brought goes where the pointer goes (the cut drag
// left no start behind, and no grab that would take the press).
TEST(cut_press, a_knot_s_fresh_drag_after_a_cut_one_goes_where_the_pointer_goes)
{
    struct row {
        const char* what;
        knot_of cut, fresh;
        int cut_step, fresh_step; // each move of the drags, in pixels
    };
    const knot_of white = [](kiv::black_white_point_optimizer& bw) -> QGraphicsItem* { return bw.right_knot(); };
    const knot_of black = [](kiv::black_white_point_optimizer& bw) -> QGraphicsItem* { return bw.left_knot(); };
    const knot_of midrange = [](kiv::black_white_point_optimizer& bw) -> QGraphicsItem* { return bw.midrange; };
    const row rows[] = {
        {"the white knot, then the white knot", white, white, -3, -4},
        {"the black knot, then the black knot", black, black, 3, 4},
        {"the white knot, then the black knot", white, black, -3, 4},
        {"the midrange knot, then the midrange knot", midrange, midrange, -2, 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        person_at_window s;
        kiv_test::input_mark mark(s.x);
        kiv::black_white_point_optimizer& bw = *s.window->bw_point_widget;
        scroll_to(bw);
        expect_through(s, mark);
        QGraphicsItem* cut = r.cut(bw);
        const double cut_from = cut->x();
        const QPoint from = ball_of(bw, cut);
        s.x.press_at(from);
        s.x.move(from, from + QPoint(r.cut_step * 10, 0));
        mark.send();
        ASSERT_TRUE(wait_for([&] { return mark.through() && cut->x() != cut_from; }))
            << "the drag did not take on the first photo";
        companion_load(s);
        EXPECT_EQ(bw.scene()->mouseGrabberItem(), nullptr) << "the knot kept its grab";
        s.x.release();
        expect_through(s, mark);

        QGraphicsItem* fresh = r.fresh(bw);
        const double fresh_from = fresh->x();
        const QPoint grip = ball_of(bw, fresh);
        s.x.drag(grip, grip + QPoint(r.fresh_step * 10, 0));
        expect_through(s, mark);
        EXPECT_NEAR(fresh->x(), fresh_from + r.fresh_step * 10, 0.01) << "the knot did not go where the pointer went";
    }
}

// A fader pressed on its groove pages on while held; across the companion's
// load (held through it, or let go during it, where the release is refused)
// the paging ends when the load begins and never comes back; so it does when
// the companion starts a folder batch, which refuses the window's input.
TEST(cut_press, a_fader_pressed_on_its_groove_across_a_load_or_a_batch_stops_paging)
{
    enum class across { load_held, load_let_go, batch };
    for (const across a : {across::load_held, across::load_let_go, across::batch}) {
        SCOPED_TRACE(a == across::load_held     ? "held through the load"
                     : a == across::load_let_go ? "let go during the load"
                                                : "held when the batch begins");
        person_at_window s;
        kiv_test::input_mark mark(s.x);
        kiv::fader& fader = *s.window->zoom_fader;
        scroll_to(fader);
        expect_through(s, mark);
        ASSERT_TRUE(fader.isVisible());
        int pages = 0;
        QObject::connect(&fader, &QAbstractSlider::actionTriggered, &s.paints, [&pages](int action) {
            pages += action == QAbstractSlider::SliderPageStepAdd || action == QAbstractSlider::SliderPageStepSub;
        });
        // The groove's far end from the handle.
        const bool at_low_end = fader.value() - fader.minimum() < fader.maximum() - fader.value();
        const QPoint groove = fader.mapToGlobal(QPoint(at_low_end ? fader.width() - 2 : 1, fader.height() / 2));
        s.x.press_at(groove);
        // Held until it repeats.
        ASSERT_TRUE(wait_for([&] { return pages >= 3; })) << "the groove did not page";
        // The pages counted once the window's input is refused: when the
        // load begins, or by the batch's first save.
        int at_refusal = -1;
        if (a == across::batch) {
            QObject::connect(&s.flow(), &photo_workflow::action_done, &s.paints, [&] {
                if (at_refusal < 0 && s.flow().batch_running())
                    at_refusal = pages;
            });
            s.gate.open(); // the companion's photo in the folder is saved too
            s.send("DoAction", {{"Name", "ExportAllInFolder"}});
            ASSERT_TRUE(wait_for([&] { return at_refusal >= 0 && !s.flow().batch_running() && s.settled(); }));
        } else {
            QObject::connect(&s.flow(), &photo_workflow::presses_refused, &s.paints, [&] { at_refusal = pages; });
            companion_load(s, [&] {
                if (a == across::load_let_go)
                    s.x.release();
            });
        }
        if (a != across::load_let_go)
            s.x.release();
        expect_through(s, mark);
        // As long as the fader's own repeat takes for twenty pages, counted
        // in the same event loop.
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
        tick.start(50);
        ASSERT_TRUE(wait_for([&] { return ticks >= 20; }));
        EXPECT_FALSE(fader.isSliderDown());
        EXPECT_EQ(pages, at_refusal) << "the fader paged on after the window's input was refused";
    }
}

// A colour pick begun, or the zoom list opened, before the companion's
// load: over when the photo it was begun on goes; a click after the load
// picks nothing and chooses nothing.
TEST(cut_press, a_colour_pick_or_an_open_list_ends_with_the_photo_it_was_begun_on)
{
    for (const bool list : {false, true}) {
        SCOPED_TRACE(list ? "the zoom list" : "the colour pick");
        person_at_window s;
        kiv_test::input_mark mark(s.x);
        QComboBox& zoom_list = *s.window->zoom_list;
        bool picked = false;
        QObject::connect(s.window->colour_picker, &kiv::colorpicker::picked, &s.paints, [&picked] { picked = true; });
        const int zoom_item = zoom_list.currentIndex();
        QPoint click_at;
        if (list) {
            // Its arrow: the rest of it is a field to type in.
            s.x.click_at(zoom_list.mapToGlobal(QPoint(zoom_list.width() - 8, zoom_list.height() / 2)));
            ASSERT_TRUE(wait_for([&] { return zoom_list.view()->isVisible(); }, 20000)) << "the list did not open";
            // An item other than the current one.
            QAbstractItemView& items = *zoom_list.view();
            const int other = zoom_item == 0 ? 1 : 0;
            const QRect rect = items.visualRect(zoom_list.model()->index(other, 0));
            click_at = items.viewport()->mapToGlobal(rect.center());
        } else {
            // As the pipette begins it (shown with a companion in remote mode).
            s.window->colour_picker->show_overlay(true);
            s.window->colour_picker->pick(5);
            ASSERT_TRUE(s.window->colour_picker->is_picking()) << "no pick began";
            QWidget& viewport = *s.window->main_view->viewport();
            click_at = viewport.mapToGlobal(viewport.rect().center());
        }
        expect_through(s, mark);
        companion_load(s);
        EXPECT_FALSE(s.window->colour_picker->is_picking()) << "the pick went on";
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the list stayed open";
        s.x.click_at(click_at);
        expect_through(s, mark);
        EXPECT_FALSE(picked) << "a colour was picked on the photo the load brought";
        EXPECT_EQ(zoom_list.currentIndex(), zoom_item) << "the list chose on the photo the load brought";
    }
}
