// The external view as a person uses it, on a real X server with the event
// dispatcher a desktop session runs, the input made by the server: the wheel
// zooms it in and out, and its hand drag ends with the photo it was begun
// on.
#include "application/workflow/person_at_window.h"
#include "support/message_box_recorder.h"
#include "support/widget_lookup.h"
#include "support/x_server_input.h"
#include "window/kiv_graphics_view_external.h"
#include <QCoreApplication>
#include <QScrollBar>

using kiv_test::person_at_window;
using kiv_test::wait_for;

namespace {

// The external view, opened with the navigation panel's button and fitted.
kiv_graphics_view_external& open_external_view(person_at_window& s, kiv_test::input_mark& mark)
{
    kiv_graphics_view_external& view = *s.window->external_view;
    s.x.click(*kiv_test::button_whose_tooltip_starts(*s.window, "Open the external view."));
    EXPECT_TRUE(wait_for([&] { return view.isVisible() && view.windowHandle() && view.windowHandle()->isExposed(); }));
    expect_through(s, mark);
    return view;
}

QPoint centre_of(const QWidget& widget)
{
    return widget.mapToGlobal(widget.rect().center());
}

// A view shows or hides its scroll bars a turn of the event loop after its
// zoom changed their range: that turn is taken now.
void show_scroll_bars()
{
    QCoreApplication::sendPostedEvents();
}

QPoint scrolled(const QGraphicsView& view)
{
    return QPoint(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value());
}

} // namespace

// The wheel turned away over the external view zooms it in, and the scroll
// bars the zoom brings keep it; turned back, it zooms out.
TEST(external_view, the_wheel_zooms_it_in_and_out)
{
    person_at_window s;
    kiv_test::input_mark mark(s.x);
    kiv_graphics_view_external& view = open_external_view(s, mark);
    const double fitted = view.transform().m11();
    ASSERT_GT(fitted, 0.0);
    const QPoint centre = centre_of(*view.viewport());
    s.x.wheel_at(centre, 2);
    expect_through(s, mark);
    show_scroll_bars();
    EXPECT_TRUE(view.horizontalScrollBar()->isVisible()) << "no room to pan the zoomed picture";
    const double zoomed = view.transform().m11();
    EXPECT_GT(zoomed, fitted * 1.3) << "the wheel did not zoom in";
    s.x.wheel_at(centre, -1);
    expect_through(s, mark);
    EXPECT_LT(view.transform().m11(), zoomed * 0.9) << "the wheel did not zoom out";
}

// The external view zoomed in and dragged by the hand, the button held
// while the companion's photo replaces the one shown and let go after: the
// hand went with the photo (it is open again), and a drag with the right
// button, which never pans, pans nothing.
TEST(external_view, its_hand_drag_ends_when_a_photo_nobody_here_asked_for_comes)
{
    person_at_window s;
    kiv_test::input_mark mark(s.x);
    kiv_graphics_view_external& view = open_external_view(s, mark);
    const QPoint centre = centre_of(*view.viewport());
    s.x.wheel_at(centre, 3);
    expect_through(s, mark);
    show_scroll_bars();
    const QPoint at_press = scrolled(view);
    s.x.press_at(centre);
    s.x.move(centre, centre + QPoint(40, 20));
    mark.send();
    ASSERT_TRUE(wait_for([&] { return mark.through() && scrolled(view) != at_press; })) << "the hand did not pan";
    kiv_test::companion_load(s);
    s.x.release();
    expect_through(s, mark);
    // Zoomed in again on the photo that came, where the pointer is.
    const QPoint pointer = centre + QPoint(40, 20);
    s.x.wheel_at(pointer, 3);
    expect_through(s, mark);
    show_scroll_bars();
    EXPECT_NE(view.viewport()->cursor().shape(), Qt::ClosedHandCursor) << "the hand stayed closed";
    const QPoint before = scrolled(view);
    s.x.drag(pointer, pointer + QPoint(-80, -40), 10, 3);
    expect_through(s, mark);
    EXPECT_EQ(scrolled(view), before) << "the right button's drag panned the view";
}
