/*
 * Checks the geometry behind the view's tools without opening a window: brush size from the zoom,
 * lines snapped to angle steps, crop edges and their drags, alignment angles and shortened lines.
 * Most tests run a table of inputs through one function and name the failing row in the message.
 * The functions take plain values and the rows share no state, so rows can be added or reordered
 * freely.
 */
#include "window/view_tools.h"
#include <cmath>
#include <gtest/gtest.h>

using namespace view_tools;

namespace {

TEST(view_tools, brush_radius_and_hardness_from_the_zoom_and_smoothness)
{
    // d40 is the number of photo pixels that 40 view pixels cover: 40 at 100 %, 10 at 400 %.
    struct row {
        double d40;
        int smoothness;
        int half;
        float hardness;
    };
    // half is half of d40 without its fraction, so 41.9 gives 20. hardness is the share left after
    // the soft edge: (40 - 5) / 40. With smoothness 50 that would be negative, and it is held at 2
    // / 40. Below 2 photo pixels, and for NaN, which fails every ordinary comparison, the result
    // is half 0 and hardness 1.
    const row rows[] = {
        {40, 5, 20, 35.0f / 40},  // 100 %
        {40, 50, 20, 2.0f / 40},  // soft edge wider than the brush
        {10, 5, 5, 5.0f / 10},    // 400 %
        {10, 1, 5, 9.0f / 10},
        {1.5, 5, 0, 1.0f},        // 40 view pixels under 2 photo pixels
        {0, 5, 0, 1.0f},
        {std::nan(""), 5, 0, 1.0f},
        {41.9, 0, 20, 1.0f},
    };
    for (const row& r : rows) {
        const brush_size b = brush_from_zoom(r.d40, r.smoothness);
        EXPECT_EQ(b.half, r.half) << r.d40 << " " << r.smoothness;
        EXPECT_FLOAT_EQ(b.hardness, r.hardness) << r.d40 << " " << r.smoothness;
    }
    // An edge wider than the brush is reported through too_wide with a core of 1, whereas
    // brush_from_zoom gives 2 / 40 for the same input. At exactly the brush's width, 40, the core
    // is that minimum of 2 / 40.
    EXPECT_TRUE(check_smoothness(40, 50).too_wide);
    EXPECT_FLOAT_EQ(check_smoothness(40, 50).core, 1.0f);
    EXPECT_FALSE(check_smoothness(40, 5).too_wide);
    EXPECT_FLOAT_EQ(check_smoothness(40, 5).core, 35.0f / 40);
    EXPECT_FLOAT_EQ(check_smoothness(40, 40).core, 2.0f / 40);
}

TEST(view_tools, snap_keeps_the_length_and_turns_to_15_degree_steps)
{
    struct row {
        QPointF s, e, expected;
    };
    // Angles count from straight down. In the third row the line is (30, 28), about 41.04 long; at
    // 45 degrees each side is 29.02, so the end lands on 39 in whole pixels.
    const row rows[] = {
        {{30, 50}, {80, 53}, {80, 50}},    // 86.6 degrees -> 90
        {{0, 0}, {0, 40}, {0, 40}},        // straight down stays
        {{10, 10}, {40, 38}, {39, 39}},    // 47 degrees -> 45, length 41
        {{10, 10}, {10, -30}, {10, -30}},  // straight up
    };
    for (const row& r : rows) {
        const QPointF p = snap_15(r.s, r.e);
        EXPECT_EQ(p, r.expected) << r.e.x() << "," << r.e.y() << " -> " << p.x() << "," << p.y();
    }
}

TEST(view_tools, crop_zones_and_cursors)
{
    // Position, then size: the edges lie at x 100 and 300 and at y 100 and 200.
    const crop_rectangle c{100, 100, 200, 100};
    struct row {
        QPointF p;
        bool l, r, t, b;
        Qt::CursorShape cursor;
    };
    const row rows[] = {
        {{100, 150}, true, false, false, false, Qt::SizeHorCursor},
        {{305, 150}, false, true, false, false, Qt::SizeHorCursor},
        {{200, 95}, false, false, true, false, Qt::SizeVerCursor},
        {{200, 209}, false, false, false, true, Qt::SizeVerCursor},
        {{95, 95}, true, false, true, false, Qt::SizeFDiagCursor},
        {{300, 200}, false, true, false, true, Qt::SizeFDiagCursor},
        {{300, 100}, false, true, true, false, Qt::SizeBDiagCursor},
        {{100, 200}, true, false, false, true, Qt::SizeBDiagCursor},
        {{200, 150}, false, false, false, false, Qt::ArrowCursor}, // inside, off the band
        {{350, 150}, false, false, false, false, Qt::ArrowCursor}, // outside
    };
    for (const row& r : rows) {
        // The band reaches 10 to both sides of an edge, so x 305 and y 209 still count although
        // they are outside the crop.
        const crop_edges e = crop_zones(c, r.p, 10);
        EXPECT_EQ(e.left, r.l) << r.p.x() << "," << r.p.y();
        EXPECT_EQ(e.right, r.r) << r.p.x() << "," << r.p.y();
        EXPECT_EQ(e.top, r.t) << r.p.x() << "," << r.p.y();
        EXPECT_EQ(e.bottom, r.b) << r.p.x() << "," << r.p.y();
        // The cursor follows from the zones alone: opposite corners share one diagonal.
        EXPECT_EQ(crop_cursor(e), r.cursor) << r.p.x() << "," << r.p.y();
    }
}

TEST(view_tools, crop_drags_keep_the_minimum_the_photo_and_the_ratio)
{
    const crop_edges left{true, false, false, false}, right{false, true, false, false};
    const crop_edges top{false, false, true, false}, bottom{false, false, false, true};
    const crop_edges bottom_right{false, true, false, true}, top_left{true, false, true, false};
    // zero and negative are switched on but hold no usable ratio; their rows must come out as if
    // unlocked.
    const aspect_lock off{}, four_three{true, 4, 3}, zero{true, 0, 3}, negative{true, -4, 3};
    struct row {
        const char* name;
        crop_rectangle c;
        crop_edges e;
        QPointF p;
        aspect_lock lock;
        crop_rectangle expected;
        // The corner row needs 1000: on a photo of 400 the mouse would be held at 399 and the
        // width would not reach 400.
        int side = 400; // the photo is side x side
    };
    // The edges not dragged stay put where they can. For the 4:3 top-left row the corner (300,
    // 250) is fixed: width 250 gives height 187.5, so y is 250 - 187.5 = 62.5. For the left edge
    // row, width 280 gives height 210; from y 300 that would end at 510, so y becomes 400 - 210 =
    // 190. Under the minimum of 5 an unlocked drag stops at 5, while a locked one leaves the crop
    // as it was.
    const row rows[] = {
        {"left past right stops 5 before", {100, 100, 200, 100}, left, {400, 150}, off, {295, 100, 5, 100}},
        {"mouse beyond the photo held at its border", {100, 100, 200, 100}, right, {900, 150}, off, {100, 100, 299, 100}},
        {"left to the mouse", {100, 100, 200, 100}, left, {-50, 150}, off, {0, 100, 300, 100}},
        {"4:3 corner: the height is too long", {0, 0, 100, 100}, bottom_right, {400, 400}, four_three, {0, 0, 400, 300},
         1000},
        {"4:3 top-left keeps the bottom-right", {100, 100, 200, 150}, top_left, {50, 0}, four_three, {50, 62.5, 250, 187.5}},
        {"4:3 right edge: height follows", {0, 0, 100, 75}, right, {200, 10}, four_three, {0, 0, 200, 150}},
        {"4:3 bottom edge: width follows", {0, 200, 100, 75}, bottom, {50, 399}, four_three, {0, 200, 199 * 4.0 / 3, 199}},
        {"4:3 left edge: moved up off the photo's bottom", {300, 300, 80, 60}, left, {100, 350}, four_three,
         {100, 190, 280, 210}},
        {"wider than the photo snaps to its width", {0, 300, 100, 50}, top, {50, 0}, four_three, {0, 0, 400, 300}},
        {"ratio 0 ignores the lock", {100, 100, 200, 100}, right, {350, 150}, zero, {100, 100, 250, 100}},
        {"negative ratio ignores the lock", {100, 100, 200, 100}, bottom, {150, 350}, negative, {100, 100, 200, 250}},
        {"locked edge drag under 5 pixels is ignored", {100, 100, 200, 150}, right, {50, 150}, four_three,
         {100, 100, 200, 150}},
    };
    for (const row& r : rows) {
        const crop_rectangle got = crop_drag(r.c, r.e, r.p, r.side, r.side, r.lock);
        // A tolerance is needed because sizes such as 199 * 4 / 3 have no exact binary value.
        EXPECT_NEAR(got.x, r.expected.x, 1e-9) << r.name;
        EXPECT_NEAR(got.y, r.expected.y, 1e-9) << r.name;
        EXPECT_NEAR(got.width, r.expected.width, 1e-9) << r.name;
        EXPECT_NEAR(got.height, r.expected.height, 1e-9) << r.name;
    }
}

TEST(view_tools, alignment_turns_a_line_onto_the_nearest_axis)
{
    // A line falling about 3 degrees to the right: the rotation becomes -3.
    const double a = alignment_fold({10, 10}, {110, 15.24});
    // The slope is atan(5.24 / 100), about 2.9996 degrees, hence the comparison at two decimals.
    EXPECT_EQ(QString::number(signed_angle(-a), 'f', 2), "-3.00");
    struct row {
        QPointF start, end;
        double expected; // dial with the dial at 0
    };
    const row rows[] = {
        {{10, 10}, {110, 10}, 0},     // already level
        {{10, 10}, {10, 110}, 0},     // already plumb
        {{110, 10}, {10, 15.24}, 3},  // drawn right to left, rising to the right
        {{10, 10}, {15.24, 110}, 3},  // nearly vertical
    };
    for (const row& r : rows)
        EXPECT_NEAR(signed_angle(-alignment_fold(r.start, r.end)), r.expected, 0.01)
            << r.end.x() << "," << r.end.y();
    // Angles are brought into the half turn on each side of 0, and 180 itself keeps its sign.
    EXPECT_EQ(signed_angle(190), -170);
    EXPECT_EQ(signed_angle(-190), 170);
    EXPECT_EQ(signed_angle(180), 180);
}

TEST(view_tools, shorten_line_keeps_edges_clear_of_the_node_circles)
{
    const QLineF both = shorten_line(0, 0, 100, 0, true, false, true, true);
    // The start gives up 11 and the end 7 (100 - 93), both along the line's own direction.
    EXPECT_EQ(both.p1(), QPointF(11, 0));
    EXPECT_EQ(both.p2(), QPointF(93, 0));
    // With all four flags off the line keeps its full length.
    const QLineF none = shorten_line(0, 0, 0, 50, false, false, false, false);
    EXPECT_EQ(none.p2(), QPointF(0, 50));
}

} // namespace
