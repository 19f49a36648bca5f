#include "kiv/widgets/black_white_point_optimizer.h"
#include "kiv/widgets/cut_release.h"
#include "support/event_wait.h"
#include "support/std_stream_capture.h"
#include <QApplication>
#include <QDir>
#include <QGraphicsSceneMouseEvent>
#include <QMouseEvent>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using optimizer = kiv::black_white_point_optimizer;

void mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A left-button drag on the widget's viewport, in scene (= viewport) pixels.
void drag(optimizer& o, QPoint from, QPoint to)
{
    QWidget* v = o.viewport();
    mouse(v, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(v, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    mouse(v, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(v, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// Values follow the knots at the next paint.
void paint(optimizer& o)
{
    o.grab();
}

// Runs the event loop until the notifications posted so far have been
// delivered: the knots post theirs as 1 ms timers, and a timer started after
// them fires after them.
void deliver_posted_notifications()
{
    QObject scope; // no call into this frame once it is gone
    bool fired = false;
    QTimer::singleShot(1, &scope, [&fired] { fired = true; });
    EXPECT_TRUE(kiv_test::wait_for([&fired] { return fired; }));
}

std::unique_ptr<optimizer> shown_optimizer()
{
    auto o = std::make_unique<optimizer>(true);
    o->show();
    EXPECT_TRUE(kiv_test::wait_for([&] { return o->isVisible(); }));
    return o;
}

TEST(black_white_point_optimizer, starts_with_knots_at_the_track_ends)
{
    optimizer o(true);
    EXPECT_EQ(o.size(), QSize(381, 122));
    EXPECT_EQ(optimizer(false).size(), QSize(381, 105));
    EXPECT_EQ(o.knots[0]->pos(), QPointF(10, 0));
    EXPECT_EQ(o.knots[1]->pos(), QPointF(368, 0));
    ASSERT_NE(o.midrange, nullptr);
    EXPECT_EQ(o.midrange->pos(), QPointF(188.5, 107));
    EXPECT_EQ(o.mapFromScene(QPointF(10, 0)), QPoint(10, 0));
    ASSERT_EQ(o.histogram.bins.size(), 256u);
    EXPECT_EQ(o.background.size(), QSize(363, 80));
    EXPECT_EQ(o.knots[0]->ball.size(), QSize(15, 15));
    EXPECT_EQ(o.knots[0]->bounds, QRectF(-7, 0, 15, 103));
    EXPECT_EQ(o.midrange->bounds, QRectF(-7, 0, 15, 103));

    o.value_white = 0.3f;
    o.value_black = 0.2f;
    paint(o);
    EXPECT_EQ(o.value_black, 0.0f);
    EXPECT_EQ(o.value_white, 1.0f);
    EXPECT_EQ(o.value_black_manual, 0.0f);
    EXPECT_EQ(o.value_white_manual, 1.0f);
}

TEST(black_white_point_optimizer, dragging_knots_is_limited_to_the_track)
{
    struct move {
        int from_x; // where the knot is grabbed, on its line
        QPoint to;
    };
    struct row {
        const char* what;
        std::vector<move> moves;
        double white_x, black_x; // knot positions afterwards, by role
        float white, black;      // values after the next paint
    };
    const row rows[] = {
        {"white onto black", {{10, {100, 50}}, {368, {100, 50}}}, 100, 100, 90.0f / 358 + 0.0001f,
         90.0f / 358 - 0.0001f},
        {"white past the end", {{368, {500, 50}}}, 368, 10, 1.0f, 0.0f},
        {"black before the start", {{10, {-40, 80}}}, 368, 10, 1.0f, 0.0f},
        {"up and down are ignored", {{368, {300, 90}}, {10, {40, 5}}}, 300, 40, 290.0f / 358, 30.0f / 358},
    };
    for (const row& r : rows) {
        auto o = shown_optimizer();
        for (const move& m : r.moves)
            drag(*o, {m.from_x, 50}, m.to);
        paint(*o);
        EXPECT_EQ(o->right_knot()->pos(), QPointF(r.white_x, 0)) << r.what;
        EXPECT_EQ(o->left_knot()->pos(), QPointF(r.black_x, 0)) << r.what;
        EXPECT_NEAR(o->value_white, r.white, 1e-6) << r.what;
        EXPECT_NEAR(o->value_black, r.black, 1e-6) << r.what;
    }
}

// A knot's drag the program cut off (its photo was replaced) ends where the
// knot is, telling nobody; the next drag starts from there.
TEST(black_white_point_optimizer, a_cut_drag_tells_nobody_and_the_next_starts_where_the_knot_is)
{
    auto o = shown_optimizer();
    int finished = 0;
    o->set_change_finished_notifier([&finished] { ++finished; });
    QWidget* v = o->viewport();
    mouse(v, QEvent::MouseButtonPress, {368, 50}, Qt::LeftButton, Qt::LeftButton);
    mouse(v, QEvent::MouseMove, {340, 50}, Qt::NoButton, Qt::LeftButton);
    mouse(v, QEvent::MouseMove, {300, 50}, Qt::NoButton, Qt::LeftButton);
    ASSERT_NE(o->scene()->mouseGrabberItem(), nullptr);
    QGraphicsSceneMouseEvent cut(QEvent::GraphicsSceneMouseRelease);
    cut.setWidget(v);
    cut.setScenePos(QPointF(300, 50));
    cut.setLastScenePos(QPointF(300, 50));
    cut.setScreenPos(v->mapToGlobal(QPoint(300, 50)));
    cut.setButton(Qt::LeftButton);
    cut.setButtons(Qt::NoButton);
    kiv::mark_as_cut(cut);
    QApplication::sendEvent(o->scene(), &cut);
    deliver_posted_notifications();
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(o->scene()->mouseGrabberItem(), nullptr);
    drag(*o, {300, 50}, {260, 50});
    deliver_posted_notifications();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(o->right_knot()->pos(), QPointF(260, 0));
}

TEST(black_white_point_optimizer, black_past_white_swaps_roles)
{
    auto o = shown_optimizer();
    o->set_value_white(0.5f); // white knot at 189
    drag(*o, {10, 50}, {300, 50});
    paint(*o);
    EXPECT_EQ(o->left_knot(), o->knots[1]);
    EXPECT_NEAR(o->value_black, 179.0f / 358, 1e-6);
    EXPECT_NEAR(o->value_white, 290.0f / 358, 1e-6);
}

TEST(black_white_point_optimizer, setters_move_knots_and_notify_a_moment_later)
{
    optimizer o(true);
    int changes = 0;
    o.set_change_notifier([&] { ++changes; });

    o.set_value_white(0.5f);
    EXPECT_EQ(o.right_knot()->pos(), QPointF(189, 0));
    EXPECT_EQ(o.value_white, 0.5f);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(kiv_test::wait_for([&] { return changes == 1; }));
    EXPECT_EQ(o.right_knot()->notified_pos, QPointF(189, 0));
    paint(o);
    EXPECT_EQ(o.value_white_manual, 0.5f);

    // Equal points are pushed apart.
    o.set_value_black(0.5f);
    EXPECT_FLOAT_EQ(o.value_white, 0.5001f);
    EXPECT_FLOAT_EQ(o.value_black, 0.4999f);

    // The manual values move no knot.
    o.set_value_white_manual(0.75f);
    EXPECT_EQ(o.value_white_manual, 0.75f);
    EXPECT_EQ(o.right_knot()->notified_pos, QPointF(0.75 * 358 + 10, 0));
    EXPECT_EQ(o.right_knot()->pos(), QPointF(189, 0));
}

TEST(black_white_point_optimizer, notifiers_are_set_aside_and_restored)
{
    optimizer o(true);
    int first = 0, finished = 0, mid = 0;
    o.set_change_notifier([&] { ++first; });
    o.set_change_finished_notifier([&] { ++finished; });
    o.set_change_notifier_midrange([&] { ++mid; });

    o.disable_notifier();
    o.disable_notifier(); // nothing left to save: the first set stays saved
    EXPECT_FALSE(o.knots[0]->change_notifier);
    EXPECT_FALSE(o.midrange->notifier);
    o.set_value_white(0.6f);
    deliver_posted_notifications();
    EXPECT_EQ(first, 0);

    o.enable_notifier();
    ASSERT_TRUE(o.knots[1]->change_notifier);
    ASSERT_TRUE(o.knots[1]->change_finished_notifier);
    ASSERT_TRUE(o.midrange->notifier);
    o.set_value_white(0.7f);
    EXPECT_TRUE(kiv_test::wait_for([&] { return first == 1; }));
    EXPECT_EQ(finished, 0);

    // Programmatic midrange placement does not call back.
    o.set_value_midrange(0.25f);
    o.update_value_midrange_by_value();
    deliver_posted_notifications();
    EXPECT_EQ(mid, 0);
}

TEST(black_white_point_optimizer, midrange_follows_the_knots_and_resets_on_right_click)
{
    auto o = shown_optimizer();
    int mid = 0;
    o->set_change_notifier_midrange([&] { ++mid; });

    // Dragging the white knot to the middle keeps the midrange half-way.
    drag(*o, {368, 50}, {189, 50});
    EXPECT_TRUE(kiv_test::wait_for([&] { return o->midrange->x() == 0.5 * 359 * 0.5 + 9; }))
        << o->midrange->x();

    // The midrange knot stays between the knots.
    o->midrange->setPos(0, 0);
    EXPECT_EQ(o->midrange->pos(), QPointF(12, 107));
    o->midrange->setPos(1000, 107);
    EXPECT_EQ(o->midrange->pos(), QPointF(188, 107));

    // From its position: x 188 between black 0 and white 0.5.
    o->update_value_midrange_by_pos();
    EXPECT_NEAR(o->value_midrange, (179.0 / 359) / 0.5, 1e-6);
    deliver_posted_notifications();
    mid = 0;

    const QPoint ball = o->mapFromScene(o->midrange->pos() + QPointF(0, 7));
    mouse(o->viewport(), QEvent::MouseButtonPress, ball, Qt::RightButton, Qt::RightButton);
    mouse(o->viewport(), QEvent::MouseButtonRelease, ball, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(o->value_midrange, 0.5f);
    EXPECT_EQ(o->midrange->x(), 0.5 * 359 * 0.5 + 9);
    deliver_posted_notifications();
    EXPECT_EQ(mid, 1);
}

TEST(black_white_point_optimizer, no_notification_after_the_widget_is_gone)
{
    int changes = 0;
    {
        optimizer o(true);
        o.set_change_notifier([&] { ++changes; });
        o.set_value_white(0.4f);
    }
    deliver_posted_notifications();
    EXPECT_EQ(changes, 0);
}

// The owner's guard is asked as a drag posts its notification and again
// when the notification comes due: a move whose guard has turned to no
// meanwhile (its photo was replaced) is dropped, for the black and white
// knots and the midrange knot alike.
TEST(black_white_point_optimizer, a_guard_that_turned_to_no_drops_the_posted_notification)
{
    const struct {
        const char* row;
        bool guarded;
        bool still_due;
        int delivered;
    } rows[] = {
        {"no guard", false, true, 1},
        {"a guard that still says yes", true, true, 1},
        {"a guard that has turned to no", true, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        auto o = shown_optimizer();
        int changes = 0, mid = 0, asked = 0;
        o->set_change_notifier([&] { ++changes; });
        o->set_change_notifier_midrange([&] { ++mid; });
        bool due = true;
        if (row.guarded)
            o->notification_guard = [&] {
                ++asked;
                return std::function<bool()>([&due] { return due; });
            };

        drag(*o, {368, 50}, {300, 50});
        const int posted = asked;
        due = row.still_due;
        deliver_posted_notifications();
        EXPECT_EQ(changes > 0 ? 1 : 0, row.delivered);
        if (row.guarded)
            EXPECT_GT(posted, 0);

        due = true;
        const QPoint ball = o->mapFromScene(o->midrange->pos() + QPointF(0, 7));
        drag(*o, ball, ball - QPoint(20, 0));
        due = row.still_due;
        deliver_posted_notifications();
        EXPECT_EQ(mid > 0 ? 1 : 0, row.delivered);
    }
}

TEST(black_white_point_optimizer, screenshot_with_histogram)
{
    // A backdrop around excess 200 and a subject spread over low excesses.
    kiv::image_unified<kiv::image_freeimage> photo(200, 100, false);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            const bool subject = (x - 100) * (x - 100) + (y - 50) * (y - 50) < 40 * 40;
            const int g = subject ? 20 + (x + y) % 60 : 190 + (x * 7 + y * 3) % 25;
            photo.get(x, y) = 0xff000000u | static_cast<kiv::pixel_argb>(g << 8) | 0x0a000au;
        }
    }
    optimizer o(true);
    std_stream_capture capture;
    o.histogram.calculate_chroma(photo, 2);
    capture.take();
    o.set_value_white(o.histogram.suggested_white);
    o.set_value_black(o.histogram.suggested_black);
    o.set_value_midrange(0.4f);
    o.update_value_midrange_by_value();
    o.show();

    const QImage shot = o.grab().toImage();
    QDir().mkpath("screenshots");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    EXPECT_TRUE(shot.save(QStringLiteral("screenshots/%1.%2.png").arg(info->test_suite_name(), info->name())));

    // The gradient runs from black at the black knot to white at the white knot.
    const int bar_y = 100;
    const int black_x = static_cast<int>(o.value_black * 362 + 8);
    const int white_x = static_cast<int>(o.value_white * 362 + 8);
    EXPECT_LT(qGray(shot.pixel(std::max(black_x - 3, 10), bar_y)), 10);
    EXPECT_GT(qGray(shot.pixel(std::min(white_x + 3, 366), bar_y)), 245);
}

} // namespace
