#include "kiv/ops/draw/image_draw.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using mask = kiv::image_unified<kiv::image_simple<1, unsigned char>>;
using rgb = kiv::image_unified<kiv::image_simple<3, unsigned char>>;
using rgba = kiv::image_unified<kiv::image_simple<4, unsigned char>>;
using crossbreed = kiv::image_unified<kiv::image_crossbreed>;
using freeimage = kiv::image_unified<kiv::image_freeimage>;

mask filled_mask(int w, int h, unsigned char v)
{
    mask m(w, h, false);
    std::memset(m.data, v, m.byte_count());
    return m;
}

int count_value(mask& m, unsigned char v)
{
    int n = 0;
    for (int64_t i = 0; i < m.size; ++i)
        n += m.data[i] == v;
    return n;
}

TEST(ImageDraw, PolygonFillsByTheEvenOddRule)
{
    // The square (2,2)-(6,6): rows 3 to 6, columns 2 to 5; its top row stays empty.
    mask square = filled_mask(10, 10, 0);
    EXPECT_EQ(square.draw_polygon({{2, 2}, {6, 2}, {6, 6}, {2, 6}}, {255}, false), 16);
    EXPECT_EQ(count_value(square, 255), 16);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(square.row(y)[x], (y >= 3 && y <= 6 && x >= 2 && x <= 5) ? 255 : 0) << x << "," << y;

    // A pentagram as one self-intersecting polygon: tips filled, centre empty.
    const double pi = std::acos(-1.0);
    std::vector<kiv::point_2d> star;
    std::vector<kiv::point_2d> tips;
    for (int i = 0; i < 5; ++i) {
        const double a = -pi / 2 + i * 4 * pi / 5; // every second point of a pentagon
        star.push_back({static_cast<int>(std::lround(30 + 25 * std::cos(a))),
                        static_cast<int>(std::lround(30 + 25 * std::sin(a)))});
        const double t = -pi / 2 + i * 2 * pi / 5;
        tips.push_back({static_cast<int>(std::lround(30 + 18 * std::cos(t))),
                        static_cast<int>(std::lround(30 + 18 * std::sin(t)))});
    }
    mask m = filled_mask(60, 60, 0);
    const int written = m.draw_polygon(star, {200}, false);
    EXPECT_EQ(written, count_value(m, 200));
    EXPECT_EQ(m.row(30)[30], 0); // the central pentagon
    for (const auto& t : tips)
        EXPECT_EQ(m.row(t.y)[t.x], 200) << t.x << "," << t.y;

    // Beyond the left and right borders: whole rows, only written pixels counted.
    mask wide = filled_mask(20, 10, 0);
    EXPECT_EQ(wide.draw_polygon({{-5, 2}, {30, 2}, {30, 6}, {-5, 6}}, {9}, false), 80);
    mask none = filled_mask(20, 10, 0);
    EXPECT_EQ(none.draw_polygon({}, {9}, false), 0);
    EXPECT_EQ(none.draw_polygon({{30, 2}, {40, 2}, {40, 6}}, {9}, false), 0);
    EXPECT_EQ(count_value(none, 0), 200);
}

TEST(ImageDraw, PolygonAlphaOnlyOnFourByteImages)
{
    const std::vector<kiv::point_2d> square = {{1, 1}, {4, 1}, {4, 4}, {1, 4}};
    const kiv::pixel_argb white_half = 0x80ffffffu;
    for (bool alpha_only : {true, false}) {
        crossbreed img(6, 6, kiv::pixel_argb(0xff102030u));
        EXPECT_EQ(img.draw_polygon(square, white_half, alpha_only), 9);
        const auto* px = reinterpret_cast<const kiv::pixel_argb*>(img.constBits());
        EXPECT_EQ(px[2 * 6 + 2], alpha_only ? 0x80102030u : white_half);
        EXPECT_EQ(px[0], 0xff102030u);
    }
    // The flag means nothing to an 8-bit image.
    mask a = filled_mask(6, 6, 0), b = filled_mask(6, 6, 0);
    a.draw_polygon(square, {77}, true);
    b.draw_polygon(square, {77}, false);
    EXPECT_EQ(std::memcmp(a.data, b.data, a.byte_count()), 0);
}

TEST(ImageDraw, PathDrawsEverySegment)
{
    // One point: nothing. Three points, closed: the third segment runs back to the start.
    mask one = filled_mask(30, 30, 0);
    one.draw_path({{5, 5}}, {255}, 0.5f, 0.f, true);
    EXPECT_EQ(count_value(one, 0), 900);

    mask open = filled_mask(30, 30, 0), closed = filled_mask(30, 30, 0);
    const std::vector<kiv::point_2d> points = {{3, 3}, {25, 3}, {25, 25}};
    open.draw_path(points, {255}, 0.5f, 0.f, false);
    closed.draw_path(points, {255}, 0.5f, 0.f, true);
    EXPECT_EQ(open.row(14)[14], 0);
    EXPECT_EQ(closed.row(14)[14], 255); // on the diagonal back to (3, 3)
    EXPECT_EQ(open.row(3)[14], 255);
}

TEST(ImageDraw, BrushOnEveryStorageType)
{
    // A dab of radius 8, inner 0.5 at (10, 10): full value at distance 4, half
    // strength at distance 6, untouched at distance 8.
    mask m = filled_mask(21, 21, 127);
    m.draw_line(10, 10, 10, 10, {255}, 8.f, 0.5f, kiv::no_previous_segment, kiv::no_previous_segment, -1.f, -1.f);
    EXPECT_EQ(m.row(14)[10], 255);
    EXPECT_EQ(m.row(10)[16], 191);
    EXPECT_EQ(m.row(18)[10], 127);

    // Three bytes move toward the grey mean of the value.
    rgb c(21, 21, true);
    c.draw_line(10, 10, 10, 10, {{30, 60, 90}}, 8.f, 0.5f, kiv::no_previous_segment, kiv::no_previous_segment, -1.f,
                -1.f);
    EXPECT_EQ(c.row(14)[30], 60);
    EXPECT_EQ(c.row(14)[32], 60);
    EXPECT_EQ(c.row(10)[16 * 3], 30);

    // Painting the value 0 (alpha 0) erases: the core's alpha drops to 0, colours stay;
    // the spine of a thin stroke writes all four bytes.
    rgba e(21, 21, false);
    for (int64_t i = 0; i < e.size; ++i) {
        const unsigned char p[4] = {10, 20, 30, 255};
        std::memcpy(e.data + i * 4, p, 4);
    }
    e.draw_line(10, 10, 10, 10, {{0, 0, 0, 0}}, 8.f, 0.5f, kiv::no_previous_segment, kiv::no_previous_segment, -1.f,
                -1.f);
    EXPECT_EQ(e.row(14)[40 + 3], 0);
    EXPECT_EQ(e.row(14)[40], 10);
    e.draw_line(2, 2, 2, 2, {{0, 0, 0, 0}}, 2.f, 0.5f, kiv::no_previous_segment, kiv::no_previous_segment, -1.f, -1.f);
    EXPECT_EQ(std::memcmp(e.row(2) + 8, "\0\0\0\0", 4), 0);

    // A colour of alpha 255 over a clear crossbreed pixel at half strength.
    crossbreed q(21, 21, kiv::pixel_argb(0));
    q.draw_line(10, 10, 10, 10, kiv::pixel_argb(0xff102030u), 8.f, 0.5f, kiv::no_previous_segment,
                kiv::no_previous_segment, -1.f, -1.f);
    const auto* qp = reinterpret_cast<const kiv::pixel_argb*>(q.constBits());
    EXPECT_EQ(qp[10 * 21 + 16], 0x7f102030u);

    freeimage f(21, 21, false);
    f.draw_line(10, 10, 10, 10, kiv::pixel_argb(0xff102030u), 8.f, 0.5f, kiv::no_previous_segment,
                kiv::no_previous_segment, -1.f, -1.f);
    EXPECT_EQ(f.get(16, 10), 0x7f102030u);
    EXPECT_EQ(f.get(10, 14), 0xff102030u);
}

TEST(ImageDraw, PlainLineOnEveryStorageType)
{
    mask m = filled_mask(8, 4, 0);
    m.draw_line(0, 0, 5, 2, {7});
    EXPECT_EQ(count_value(m, 7), 6);
    EXPECT_EQ(m.row(1)[2], 7);

    freeimage f(8, 4, false);
    f.draw_line(0, 0, 5, 2, kiv::pixel_argb(0x01020304u));
    EXPECT_EQ(f.get(3, 1), 0x01020304u);
    EXPECT_EQ(f.get(3, 2), 0u);

    // A 24-bit bitmap is refused by the 32-bit accessor instead of being written.
    freeimage rgb24(8, 4, false);
    rgb24.set_bytes_per_pixel(3);
    EXPECT_THROW(rgb24.draw_line(0, 0, 5, 2, kiv::pixel_argb(0x01020304u)), std::string);
    EXPECT_THROW(rgb24.draw_polygon({{0, 0}, {5, 0}, {5, 3}}, kiv::pixel_argb(1), false), std::string);
}

} // namespace
