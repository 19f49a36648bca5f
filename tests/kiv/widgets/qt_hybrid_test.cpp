/*
 * Checks a widget that runs registered handlers for mouse and paint events and places its children
 * by anchors. Handlers go into one list per event kind, ordered by a priority, and a handler may
 * stop the rest of its list. The tests deliver mouse events with sendEvent(), which returns after
 * the handlers have run, and use grab() to force a paint, which also places the children. Captured
 * standard output covers the positions written for listed children.
 */
#include "kiv/widgets/qt_hybrid.h"
#include "support/std_stream_capture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// Builds the event on the stack: sendEvent() doesn't take ownership, and the event only has to
// outlive that call.
QMouseEvent press_at(QPoint p)
{
    return QMouseEvent(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
}

// Lower priorities run first, so the handler added third with -1 leads. "A" and "B" share priority
// 0 and keep the order in which they were added. A handler may also leave out the event parameter,
// as the last one does.
TEST(qt_hybrid, handlers_run_by_priority_then_in_insertion_order)
{
    lfgui::qt_hybrid w;
    QStringList calls;
    w.add_mouse_press_handler([&](QMouseEvent*) { calls << "A"; }, 0);
    w.add_mouse_press_handler([&](QMouseEvent*) { calls << "B"; }, 0);
    w.add_mouse_press_handler([&](QMouseEvent*) { calls << "first"; }, -1);
    w.add_mouse_press_handler([&] { calls << "bare"; }, 5);
    QMouseEvent e = press_at({3, 3});
    QApplication::sendEvent(&w, &e);
    EXPECT_EQ(calls, QStringList({"first", "A", "B", "bare"}));
}

TEST(qt_hybrid, a_stoppable_handler_stops_the_rest_of_its_list_for_that_event_only)
{
    lfgui::qt_hybrid w;
    w.setMouseTracking(true); // plain moves reach the widget
    QStringList calls;
    bool stop_now = true;
    // A handler that takes a second bool& can end the run. It writes the flag on every call, so
    // stop_now decides the outcome for each event.
    w.add_mouse_release_handler([&](QMouseEvent* e, bool& stop) {
        calls << QString("stopper %1").arg(e->pos().x());
        stop = stop_now;
    }, 0);
    w.add_mouse_release_handler([&](QMouseEvent*) { calls << "later"; }, 1);
    // Other lists are not affected.
    w.add_mouse_move_handler([&](QMouseEvent*) { calls << "move"; }, 0);

    QMouseEvent release(QEvent::MouseButtonRelease, {7, 1}, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
    EXPECT_EQ(calls, QStringList({"stopper 7"}));

    calls.clear();
    stop_now = false;
    // Sends the same event object again: a stop left over from the first delivery would keep
    // "later" from running.
    QApplication::sendEvent(&w, &release);
    QMouseEvent move(QEvent::MouseMove, {2, 2}, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &move);
    EXPECT_EQ(calls, QStringList({"stopper 7", "later", "move"}));
}

TEST(qt_hybrid, paint_handlers_get_an_antialiased_painter_and_can_stop)
{
    lfgui::qt_hybrid w;
    w.resize(20, 10);
    QStringList calls;
    w.add_paint_handler([&](QPainter& p) {
        calls << (p.testRenderHint(QPainter::Antialiasing) ? "aa" : "plain");
        p.fillRect(0, 0, 20, 10, Qt::red);
    }, 0);
    w.add_paint_handler([&](QPainter&, bool& stop) { calls << "stopper"; stop = true; }, 1);
    w.add_paint_handler([&](QPainter& p) { calls << "hidden"; p.fillRect(0, 0, 20, 10, Qt::blue); }, 2);
    // grab() paints the widget into a picture, which calls the paint handlers. The third one would
    // turn the pixel blue if the stop were ignored.
    const QImage shot = w.grab().toImage();
    EXPECT_EQ(calls, QStringList({"aa", "stopper"}));
    EXPECT_EQ(shot.pixelColor(10, 5), QColor(Qt::red));
}

TEST(qt_hybrid, a_throwing_paint_handler_does_not_leave_the_paint_event)
{
    lfgui::qt_hybrid w;
    w.resize(10, 10);
    // The exception is a std::string and not a std::exception, so the paint event has to catch
    // that type too.
    w.add_paint_handler([](QPainter&) { throw std::string("assert \"x\" failed at f.cpp:1 in g\n"); });
    EXPECT_NO_THROW(w.grab());
}

// A size is offset + factor * parent size, kept within the given minimum and maximum. A position
// is offset + factor * parent size + anchor * own size. "centred" is 80 wide after the cap, so x =
// 0.5 * 200 - 0.5 * 80 = 60; "bottom" is 0.25 * 100 = 25 high, so y = 100 - 25 = 75.
TEST(qt_hybrid, children_are_placed_by_their_anchors_at_every_paint)
{
    struct row {
        lfgui::anchor where;
        QRect expected;
    };
    lfgui::anchor half;
    half.width_offset = 10;
    half.width_factor = 0.5f;
    half.height_offset = 20;
    lfgui::anchor capped = half;
    capped.max_width_offset = 80;
    lfgui::anchor centred = capped;
    centred.x_factor = 0.5f;
    centred.x_anchor = -0.5f;
    lfgui::anchor minimum = half;
    minimum.min_width_offset = 150;
    lfgui::anchor bottom;
    bottom.width_offset = 30;
    bottom.height_factor = 0.25f;
    bottom.y_factor = 1.0f;
    bottom.y_anchor = -1.0f;
    bottom.x_offset = 5;
    const row rows[] = {
        {half, QRect(0, 0, 110, 20)},
        {capped, QRect(0, 0, 80, 20)},
        {centred, QRect(60, 0, 80, 20)},
        {minimum, QRect(0, 0, 150, 20)},
        {bottom, QRect(5, 75, 30, 25)},
    };
    lfgui::qt_hybrid w;
    w.resize(200, 100);
    std::vector<QWidget*> kids;
    for (const row& r : rows) {
        kids.push_back(new QWidget);
        w.add_child(kids.back(), r.where);
    }
    w.grab();
    for (size_t i = 0; i < kids.size(); ++i) {
        EXPECT_EQ(kids[i]->parentWidget(), &w);
        EXPECT_EQ(kids[i]->geometry(), rows[i].expected) << "row " << i;
    }
    // Re-evaluated against the new size.
    w.resize(100, 100);
    w.grab();
    // At width 100 the first child gets 10 + 0.5 * 100 = 60. The centred one also gets 60, now
    // below its cap of 80, and moves to 50 - 30 = 20.
    EXPECT_EQ(kids[0]->geometry(), QRect(0, 0, 60, 20));
    EXPECT_EQ(kids[2]->geometry(), QRect(20, 0, 60, 20));
}

// A third argument to add_child() lists the child under that number. Each listed child writes its
// running x position and its hint width, and children added without a number write nothing.
TEST(qt_hybrid, listed_children_write_their_running_positions)
{
    lfgui::qt_hybrid w;
    w.resize(200, 50);
    auto* a = new QLabel("abc");
    auto* b = new QLabel("abcdef");
    lfgui::anchor first;
    first.x_offset = 4;
    first.width_offset = 10;
    lfgui::anchor second;
    second.x_offset = 2;
    second.width_offset = 20;
    w.add_child(a, first, 0);
    w.add_child(new QWidget, second); // not listed
    w.add_child(b, second, 1);
    std_stream_capture capture;
    w.place_children();
    const QByteArray out = capture.take().out;
    // The hint widths depend on the font in use, so the expected text is built from them and not
    // fixed.
    const int ha = a->sizeHint().width();
    const int hb = b->sizeHint().width();
    // The second position continues from the first child: its x of 4, its width offset of 10 and
    // its hint width, then the second child's own x offset of 2.
    const QByteArray expected = QString("DEB 4 %1\nDEB %2 %3\n").arg(ha).arg(4 + 10 + ha + 2).arg(hb).toUtf8();
    EXPECT_EQ(out, expected);
}

TEST(qt_hybrid, without_children_or_handlers_nothing_is_printed_or_painted)
{
    lfgui::qt_hybrid w;
    w.resize(8, 8);
    std_stream_capture capture;
    w.grab();
    EXPECT_TRUE(capture.take().out.isEmpty());
}

} // namespace
