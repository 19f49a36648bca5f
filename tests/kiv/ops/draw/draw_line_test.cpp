#include "kiv/ops/draw/draw_line.h"
#include <gtest/gtest.h>
#include <array>
#include <set>
#include <utility>
#include <vector>

namespace {

// An 8-bit layer as a drawing surface.
struct layer {
    int w, h;
    unsigned char value;
    std::vector<unsigned char> px;

    layer(int width, int height, unsigned char fill, unsigned char v)
        : w(width), h(height), value(v), px(static_cast<size_t>(width) * height, fill)
    {
    }
    int width() const { return w; }
    int height() const { return h; }
    unsigned char& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
    void put(int x, int y) { at(x, y) = value; }
    void blend(int x, int y, int strength) { at(x, y) = kiv::drawing::blend_byte(at(x, y), value, strength); }
};

using point = std::pair<int, int>;

std::set<point> changed(layer& l, unsigned char fill)
{
    std::set<point> out;
    for (int y = 0; y < l.h; ++y)
        for (int x = 0; x < l.w; ++x)
            if (l.at(x, y) != fill)
                out.insert({x, y});
    return out;
}

TEST(DrawLine, SegmentOutsideTheImageDrawsNothing)
{
    for (float radius : {0.5f, 3.f, 20.f}) {
        SCOPED_TRACE(radius);
        layer l(16, 16, 127, 255);
        kiv::drawing::wide_line(l, -10, 5, -3, 8, radius, 0.5f, kiv::no_previous_segment, kiv::no_previous_segment,
                                -1.f, -1.f);
        kiv::drawing::plain_line(l, -10, 5, -3, 8);
        kiv::drawing::wide_line(l, 3, 20, 12, 40, radius, 0.5f, kiv::no_previous_segment, kiv::no_previous_segment,
                                -1.f, -1.f);
        EXPECT_TRUE(changed(l, 127).empty());
    }
}

TEST(DrawLine, ClipKeepsTheSegmentOnTheImage)
{
    struct clip_case {
        std::array<int, 4> in;
        bool rejected;
        std::array<int, 4> out;
    };
    const clip_case cases[] = {
        {{2, 3, 7, 8}, false, {2, 3, 7, 8}},
        {{5, 5, 15, 5}, false, {5, 5, 9, 5}},    // right border
        {{-5, 0, 5, 10}, false, {0, 5, 4, 9}},  // left border, then the bottom
        {{-10, 5, -3, 8}, true, {}},
    };
    for (const auto& k : cases) {
        int x0 = k.in[0], y0 = k.in[1], x1 = k.in[2], y1 = k.in[3];
        const bool rejected = kiv::drawing::clip_line(x0, y0, x1, y1, 9, 9);
        EXPECT_EQ(rejected, k.rejected);
        if (!rejected) {
            EXPECT_EQ((std::array<int, 4>{x0, y0, x1, y1}), k.out);
            for (int v : {x0, y0, x1, y1}) {
                EXPECT_GE(v, 0);
                EXPECT_LE(v, 9);
            }
        }
    }
}

TEST(DrawLine, PlainLinePixels)
{
    layer l(8, 4, 0, 9);
    kiv::drawing::plain_line(l, 0, 0, 5, 2);
    EXPECT_EQ(changed(l, 0), (std::set<point>{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}));
}

TEST(DrawLine, SpineBelowRadiusFour)
{
    // The midpoint line from (3, 3) to (13, 7).
    const std::set<point> spine = {{3, 3}, {4, 3}, {5, 4}, {6, 4}, {7, 5}, {8, 5},
                                   {9, 5}, {10, 6}, {11, 6}, {12, 7}, {13, 7}};
    struct spine_case {
        float radius;
        bool only_spine;  // nothing else is touched
        bool spine_solid; // every spine pixel holds the value itself
    };
    const spine_case cases[] = {{0.5f, true, true}, {2.f, false, true}, {4.f, false, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.radius);
        layer l(20, 12, 0, 255);
        kiv::drawing::wide_line(l, 3, 3, 13, 7, k.radius, 0.f, kiv::no_previous_segment, kiv::no_previous_segment,
                                -1.f, -1.f);
        const std::set<point> touched = changed(l, 0);
        EXPECT_EQ(touched == spine, k.only_spine);
        bool solid = true;
        for (const auto& p : spine)
            solid = solid && l.at(p.first, p.second) == 255;
        EXPECT_EQ(solid, k.spine_solid);
    }
}

TEST(DrawLine, DabValuesFromCoreToEdge)
{
    // A single point with radius 8 and inner 0.5 on a neutral brush layer.
    struct dab_case {
        int dx, dy;
        int expected;
    };
    const dab_case cases[] = {
        {0, 0, 255}, {0, 4, 255},  // inside the inner radius: the value itself
        {3, 4, 223},               // distance 5: strength 768
        {6, 0, 191},               // distance 6: halfway, strength 512
        {0, 8, 127}, {-8, 0, 127}, // the edge itself is not touched
        {6, 6, 127},
    };
    layer l(21, 21, 127, 255);
    kiv::drawing::wide_line(l, 10, 10, 10, 10, 8.f, 0.5f, kiv::no_previous_segment, kiv::no_previous_segment, -1.f,
                            -1.f);
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.dx << "," << k.dy);
        EXPECT_EQ(l.at(10 + k.dx, 10 + k.dy), k.expected);
    }
}

TEST(DrawLine, NothingAtOrBeyondTheRadiusIsPainted)
{
    // Whatever the hardness, a segment touches only pixels nearer than its
    // radius (and its spine): the caller refreshes the boxes of that radius
    // around the end points, and a pixel painted beyond them would stay stale.
    struct segment {
        int x0, y0, x1, y1;
    };
    const segment segments[] = {{20, 20, 20, 20}, {12, 20, 30, 20}, {14, 12, 28, 27}, {30, 14, 13, 25}};
    for (float radius : {1.5f, 2.f, 3.f, 5.f, 10.f, 13.f}) {
        for (float inner : {0.f, 0.35f, 0.875f, 0.99f, 1.f}) {
            for (const segment& g : segments) {
                SCOPED_TRACE(testing::Message() << "radius " << radius << ", inner " << inner << ", segment " << g.x0
                                                << "," << g.y0 << " " << g.x1 << "," << g.y1);
                layer l(44, 40, 0, 200);
                kiv::drawing::wide_line(l, g.x0, g.y0, g.x1, g.y1, radius, inner, kiv::no_previous_segment,
                                        kiv::no_previous_segment, -1.f, -1.f);
                layer spine(44, 40, 0, 200);
                if (radius < 4.f)
                    kiv::drawing::spine_line(spine, g.x0, g.y0, g.x1, g.y1);
                for (const point& p : changed(l, 0)) {
                    if (spine.at(p.first, p.second) != 0)
                        continue;
                    const float d = kiv::drawing::segment_distance(p.first, p.second, g.x0, g.y0, g.x1, g.y1);
                    ASSERT_LT(d, radius) << p.first << "," << p.second;
                }
            }
        }
    }
}

TEST(DrawLine, HardnessOneIsAHardRoundBrush)
{
    // inner 1: full strength everywhere within the radius, nothing outside it,
    // as inner 0.99 but without its thin soft rim.
    for (float inner : {1.f, 0.99f}) {
        SCOPED_TRACE(inner);
        layer l(30, 20, 0, 200);
        kiv::drawing::wide_line(l, 10, 10, 18, 10, 5.f, inner, kiv::no_previous_segment, kiv::no_previous_segment,
                                -1.f, -1.f);
        EXPECT_EQ(l.at(7, 7), 200);  // distance 4.2 from the start: inside
        EXPECT_EQ(l.at(14, 14), 200); // beside the segment, distance 4
        EXPECT_EQ(l.at(6, 6), 0);    // the corner of a square end, distance 5.7
        EXPECT_EQ(l.at(14, 15), 0);  // distance 5: the radius itself
        EXPECT_EQ(l.at(23, 10), 0);  // beyond the end point by the radius
    }
}

TEST(DrawLine, JointPaintsOnlyOnce)
{
    // Two segments of one stroke meet at P2; the second names P1 as its
    // previous start. (0, 0) is a real start point like any other.
    struct joint_case {
        point p1, p2, p3;
    };
    const joint_case cases[] = {{{4, 12}, {14, 12}, {24, 18}}, {{0, 0}, {10, 10}, {22, 10}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.p1.first << "," << k.p1.second);
        auto stroke = [&](bool joined) {
            layer l(32, 28, 127, 255);
            kiv::drawing::wide_line(l, k.p1.first, k.p1.second, k.p2.first, k.p2.second, 6.f, 0.2f,
                                    kiv::no_previous_segment, kiv::no_previous_segment, -1.f, -1.f);
            layer first = l;
            const int px = joined ? k.p1.first : kiv::no_previous_segment;
            const int py = joined ? k.p1.second : kiv::no_previous_segment;
            kiv::drawing::wide_line(l, k.p2.first, k.p2.second, k.p3.first, k.p3.second, 6.f, 0.2f, px, py, -1.f,
                                    -1.f);
            return std::make_pair(first, l);
        };
        auto [first, joined] = stroke(true);
        auto [unused, twice] = stroke(false);
        // Around the joint, at distance 4 from P2 on the side away from P3: the
        // first segment painted it; joined, the second adds nothing.
        const int x = k.p2.first - 3, y = k.p2.second + 3;
        EXPECT_GT(first.at(x, y), 127);
        EXPECT_LT(first.at(x, y), 255);
        EXPECT_EQ(joined.at(x, y), first.at(x, y));
        EXPECT_GT(twice.at(x, y), first.at(x, y));
        // Far along the second segment only it paints: both strokes agree.
        EXPECT_EQ(joined.at(k.p3.first, k.p3.second), twice.at(k.p3.first, k.p3.second));
        // Never weaker than the first segment alone.
        for (size_t i = 0; i < joined.px.size(); ++i)
            ASSERT_GE(joined.px[i], first.px[i]);
    }
}

struct blend4_case {
    std::array<unsigned char, 4> old_px;
    std::array<unsigned char, 4> value;
    int strength;
    std::array<unsigned char, 4> expected;
};

TEST(DrawLine, FourByteBlending)
{
    const blend4_case cases[] = {
        // Colour over a clear pixel at half strength: alpha 127, colour kept exactly.
        {{0, 0, 0, 0}, {48, 32, 16, 255}, 512, {48, 32, 16, 127}},
        // White at strength 8 (alpha 1) over a clear pixel stays white, not 254.
        {{0, 0, 0, 0}, {255, 255, 255, 255}, 8, {255, 255, 255, 1}},
        // Full strength replaces the colour and makes it opaque.
        {{1, 2, 3, 40}, {10, 20, 30, 255}, 1024, {10, 20, 30, 255}},
        // A value of alpha 0 erases: only alpha drops.
        {{10, 20, 30, 200}, {0, 0, 0, 0}, 512, {10, 20, 30, 100}},
        // Strength too low for any alpha: unchanged.
        {{10, 20, 30, 200}, {255, 255, 255, 255}, 3, {10, 20, 30, 200}},
        // Half over an opaque pixel: the mean, opaque.
        {{0, 0, 0, 255}, {254, 254, 254, 255}, 512, {126, 126, 126, 255}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.strength);
        std::array<unsigned char, 4> px = k.old_px;
        kiv::drawing::blend_4(px.data(), k.value.data(), k.strength);
        EXPECT_EQ(px, k.expected);
    }
    // Three bytes move toward the grey mean of the value.
    std::array<unsigned char, 3> px3 = {0, 100, 255};
    const std::array<unsigned char, 3> v3 = {30, 60, 90};
    kiv::drawing::blend_3(px3.data(), v3.data(), 1024);
    EXPECT_EQ(px3, (std::array<unsigned char, 3>{60, 60, 60}));
}

} // namespace
