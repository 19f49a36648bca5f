/*
 * Checks the in-place shrink of the visible area next to transparent pixels, in its two forms.
 * With one byte per pixel every zero clears the square of the radius around it; with four bytes
 * only the alpha changes, through an average over a window along the rows and then one down the
 * columns. The expected bytes are worked out by hand or come from the reference build, and the
 * other builds and routes have to give the same ones. The last tests go through the image classes,
 * which have to reach the same pixels.
 */
#include "kiv/ops/mask/shrink_from_transparent_planes.h"
#include "kiv/base/exception.h"
#include "support/mask_planes.h"
#include <gtest/gtest.h>
#include <climits>
#include <functional>

using namespace kiv_test;
using kiv::simd_build;

namespace {

TEST(ShrinkFromTransparent, ZerosGrowIntoSquaresClampedAtTheBorder)
{
    struct hole_case {
        const char* what;
        int w, h;
        std::vector<QPoint> zeros;
        int radius;
        QRect cleared; // exactly these pixels end up 0
    };
    // A square has side 2r + 1 and is cut off at the picture's edge. For the zero at (0, 4) with r
    // 2 the columns -2..2 shrink to 0..2 and the rows are 2..6, hence QRect(0, 2, 3, 5). In the 40
    // x 7 case the zero sits in column 0, so r 39 is the smallest radius that reaches column 39.
    // For INT_MAX the sum 2r + 1 no longer fits an int.
    const std::vector<hole_case> cases = {
        {"lone zero, r 1", 9, 9, {{4, 4}}, 1, QRect(3, 3, 3, 3)},
        {"lone zero, r 2", 9, 9, {{4, 4}}, 2, QRect(2, 2, 5, 5)},
        {"left border, not wrapped", 9, 9, {{0, 4}}, 2, QRect(0, 2, 3, 5)},
        {"second-to-last row", 9, 9, {{4, 7}}, 1, QRect(3, 6, 3, 3)},
        {"second-to-last column", 9, 9, {{7, 4}}, 1, QRect(6, 3, 3, 3)},
        {"one row, along the row only", 9, 1, {{4, 0}}, 2, QRect(2, 0, 5, 1)},
        {"one column", 1, 9, {{0, 4}}, 1, QRect(0, 3, 1, 3)},
        {"r = max(W - 1, H - 1) clears all", 40, 7, {{0, 6}}, 39, QRect(0, 0, 40, 7)},
        {"huge radius clears all", 40, 7, {{17, 3}}, INT_MAX, QRect(0, 0, 40, 7)},
        {"no zero, nothing changes", 9, 9, {}, 3, QRect()},
    };
    for (const auto& c : cases)
        for (simd_build b : all_builds()) {
            padded_plane p(c.w, c.h, 1);
            // The pattern holds no zero of its own: odd columns get 128, even ones a value from 1
            // to 250. So the listed points are the only holes.
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    p.at(x, y) = static_cast<unsigned char>(x % 2 ? 128 : 1 + (x + y) % 250); // 1 and 128 are opaque
            for (const QPoint& z : c.zeros)
                p.at(z.x(), z.y()) = 0;
            // Copied after the holes are punched and before the shrink runs in place, so the
            // comparison also catches a pixel outside the cleared area whose value changed.
            padded_plane expected = p;
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    if (c.cleared.contains(x, y))
                        expected.at(x, y) = 0;
            kiv::shrink_from_transparent_planes(p.plane(), 1, c.radius, b, kiv::plain_strip_runner());
            EXPECT_EQ(p.pixels(), expected.pixels()) << c.what << ", " << build_name(b);
            EXPECT_TRUE(p.padding_intact());
        }
}

// The alpha form on a W x H image of (B, G, R) = (10, 20, 30) whose alpha is
// alpha(x, y); returns the alphas after the shrink and checks that no colour
// byte changed and that every transparent pixel kept all four bytes.
std::vector<int> alpha_form(int w, int h, const std::function<int(int, int)>& alpha, int radius, simd_build b)
{
    padded_plane p(w, h, 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            p.at(x, y, 0) = 10, p.at(x, y, 1) = 20, p.at(x, y, 2) = 30;
            p.at(x, y, 3) = static_cast<unsigned char>(alpha(x, y));
        }
    kiv::shrink_from_transparent_planes(p.plane(), 4, radius, b, kiv::plain_strip_runner());
    std::vector<int> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            EXPECT_TRUE(p.at(x, y, 0) == 10 && p.at(x, y, 1) == 20 && p.at(x, y, 2) == 30) << x << "," << y;
            // alpha is called again here to learn the input value, the plane having been
            // overwritten; it therefore has to give the same answer for the same x and y.
            if (alpha(x, y) == 0) {
                EXPECT_EQ(p.at(x, y, 3), 0) << x << "," << y;
            }
            out.push_back(p.at(x, y, 3));
        }
    EXPECT_TRUE(p.padding_intact());
    return out;
}

TEST(ShrinkFromTransparent, AlphaFormRampsInsideTheEdgeAndKeepsTransparencyAndColour)
{
    struct alpha_case {
        const char* what;
        int w, h;
        std::function<int(int, int)> alpha;
        int radius;
        QPoint from, step; // the pixels checked: from, from + step, ...
        std::vector<int> expected;
    };
    auto left_clear = [](int x, int) { return x < 20 ? 0 : 255; };
    auto top_clear = [](int, int y) { return y < 20 ? 0 : 255; };
    auto opaque = [](int, int) { return 255; };
    // The numbers fit twice the window average less 255, held at 0. For r 1 the first opaque pixel
    // sees 0, 255, 255: average 170, result 85. At a vertical edge the columns pass then finds 85
    // all the way down, and 2 * 85 - 255 is below 0; at a horizontal edge the rows pass leaves 255
    // and 0 as they are, so the 85 remains. For r 2 the average 153 gives 51, and 204 gives 153.
    // The all opaque cases start in the corner, so the area outside the picture must not count as
    // transparent.
    const std::vector<alpha_case> cases = {
        // The rows pass stretches the row averages (85 for r = 1), the
        // columns pass stretches those once more.
        {"vertical edge, r 1", 40, 40, left_clear, 1, {20, 20}, {1, 0}, {0, 255}},
        {"vertical edge, r 2", 40, 40, left_clear, 2, {20, 20}, {1, 0}, {0, 51, 255}},
        {"horizontal edge, r 1", 40, 40, top_clear, 1, {20, 20}, {0, 1}, {85, 255}},
        {"horizontal edge, r 2", 40, 40, top_clear, 2, {20, 20}, {0, 1}, {51, 153, 255}},
        // Rounded to nearest, an opaque window stays 255 at every radius
        // (truncating gives 253 for r 9 and 14).
        {"all opaque, r 9", 30, 30, opaque, 9, {0, 0}, {1, 1}, std::vector<int>(30, 255)},
        {"all opaque, r 14", 30, 30, opaque, 14, {0, 0}, {1, 1}, std::vector<int>(30, 255)},
        {"all transparent", 9, 9, [](int, int) { return 0; }, 3, {0, 0}, {1, 1}, std::vector<int>(9, 0)},
        // A window at most half opaque clears its pixel, and a pixel the rows
        // pass cleared stays clear: thin lines go whichever way they run.
        {"lone pixel", 9, 9, [](int x, int y) { return x == 4 && y == 4 ? 200 : 0; }, 1, {4, 4}, {1, 0}, {0}},
        {"vertical line", 9, 9, [](int x, int) { return x == 4 ? 255 : 0; }, 1, {4, 0}, {0, 1},
         std::vector<int>(9, 0)},
        {"horizontal line", 9, 9, [](int, int y) { return y == 4 ? 255 : 0; }, 1, {0, 4}, {1, 0},
         std::vector<int>(9, 0)},
    };
    for (const auto& c : cases)
        for (simd_build b : all_builds()) {
            const std::vector<int> after = alpha_form(c.w, c.h, c.alpha, c.radius, b);
            std::vector<int> seen;
            // The vertical edge with r 2 reads (20, 20), (21, 20), (22, 20): the length of
            // expected decides how far the walk goes, and it has to stay inside the picture
            // because after is indexed without a check.
            for (size_t i = 0; i < c.expected.size(); ++i) {
                const QPoint at = c.from + c.step * static_cast<int>(i);
                seen.push_back(after[static_cast<size_t>(at.y() * c.w + at.x())]);
            }
            EXPECT_EQ(seen, c.expected) << c.what << ", " << build_name(b);
        }
}

TEST(ShrinkFromTransparent, NoRadiusNoChange)
{
    for (int bpp : {1, 4}) {
        padded_plane p(5, 5, bpp);
        p.set_pixels(mask_like_values(static_cast<size_t>(25 * bpp), 7));
        const auto before = p.pixels();
        for (int radius : {0, -3})
            kiv::shrink_from_transparent_planes(p.plane(), bpp, radius, simd_build::sse2, kiv::plain_strip_runner());
        EXPECT_EQ(p.pixels(), before);
    }
}

TEST(ShrinkFromTransparent, OtherPixelSizesAndOversizedAlphaRadiiAreRefused)
{
    padded_plane p(6, 6, 4);
    p.set_pixels(mask_like_values(6 * 6 * 4, 3));
    const auto before = p.pixels();
    EXPECT_THROW(kiv::shrink_from_transparent_planes(p.plane(), 3, 1, simd_build::sse2, kiv::plain_strip_runner()),
                 kiv::exception);
    // This limit holds for the alpha form; the one-byte form takes even INT_MAX, as the first test
    // shows.
    EXPECT_THROW(kiv::shrink_from_transparent_planes(p.plane(), 4, kiv::alpha_stretch_max_radius + 1,
                                                     simd_build::sse2, kiv::plain_strip_runner()),
                 kiv::exception);
    // Both refusals have to come before the first write: a call that throws leaves the picture as
    // it was.
    EXPECT_EQ(p.pixels(), before);
}

TEST(ShrinkFromTransparent, BuildsAndWorkerCountsGiveTheReferenceBytes)
{
    expect_every_build_gives_the_reference({1, 4}, {1, 2, 5, 8, 9, 40, 1100}, 100,
                                           [](padded_plane& p, int bpp, int radius, simd_build b) {
                                               kiv::shrink_from_transparent_planes(p.plane(), bpp, radius, b,
                                                                                   kiv::plain_strip_runner());
                                           });
}


TEST(ShrinkFromTransparent, EveryRouteGivesTheReferenceBytes)
{
    expect_every_route_gives_the_reference({1, 4}, 500, [](padded_plane& p, int bpp, int radius, simd_build b,
                                                            kiv::mask_route route) {
        kiv::shrink_from_transparent_planes(p.plane(), bpp, radius, b, kiv::plain_strip_runner(), route);
    });
}

TEST(ShrinkFromTransparent, LongWindowsOnEitherSideOfTheNarrowCounts)
{
    // Windows of 2r + 1 up to 32767 pixels count their zeros in 16-bit lanes,
    // longer ones in 32-bit lanes; lines of 17000 pixels reach both. One zero
    // in the corner: the cleared area ends exactly r pixels from it.
    const std::vector<image_size> sizes = {{17000, 2}, {3, 17000}};
    // Radius 16383 gives a window of 32767 pixels, the last for the 16-bit count; 16384 gives
    // 32769. The wide picture tests the rows, the tall one the columns.
    for (const image_size& size : sizes)
        for (int radius : {16383, 16384}) {
            std::vector<unsigned char> values(static_cast<size_t>(size.w * size.h), 200);
            // The zero is in the bottom left corner. In the 17000 x 2 picture with r 16383 the
            // columns 0..16383 are cleared and 616 columns keep 200; in the 3 x 17000 one the rows
            // 616..16999 are cleared and the top 616 stay.
            values[static_cast<size_t>((size.h - 1) * size.w)] = 0;
            padded_plane expected(size.w, size.h, 1);
            expected.set_pixels(values);
            kiv::shrink_from_transparent_planes(expected.plane(), 1, radius, simd_build::reference,
                                                kiv::plain_strip_runner());
            for (kiv::mask_route route : {kiv::mask_route::fused, kiv::mask_route::two_passes})
                for (simd_build b : vector_builds()) {
                    padded_plane p(size.w, size.h, 1);
                    p.set_pixels(values);
                    kiv::shrink_from_transparent_planes(p.plane(), 1, radius, b, kiv::plain_strip_runner(), route);
                    ASSERT_EQ(p.pixels(), expected.pixels())
                        << build_name(b) << " " << route_name(route) << " " << size.w << "x" << size.h << " r "
                        << radius;
                }
        }
}

} // namespace

#include "kiv/ops/mask/shrink_from_transparent.h"
#include "support/mask_images.h"

namespace {

TEST(ShrinkFromTransparentImages, PaddedFreeImageMaskMatchesThePlainMask)
{
    const int w = 13, h = 11; // 8-bit rows padded to 16 bytes
    const auto values = mask_like_values(w * h, 41);
    padded_plane expected(w, h, 1);
    expected.set_pixels(values);
    kiv::shrink_from_transparent_planes(expected.plane(), 1, 2, simd_build::reference, kiv::plain_strip_runner());
    for (bool sse2 : {true, false}) {
        force_sse2 force(sse2);
        mask_image plain(w, h, false);
        fill_rows(plain, 1, values);
        plain.shrink_from_transparent(2);
        freeimage_image fi8 = freeimage_8bit(w, h, values);
        fi8.shrink_from_transparent(2);
        EXPECT_EQ(rows_of(plain, 1), expected.pixels());
        EXPECT_EQ(rows_of(fi8, 1), expected.pixels());
    }
}

TEST(ShrinkFromTransparentImages, EveryFourByteStorageTypeTakesTheAlphaForm)
{
    const int w = 13, h = 11;
    const auto values = mask_like_values(w * h * 4, 42);
    padded_plane expected(w, h, 4);
    expected.set_pixels(values);
    // All four bytes hold varied values and the reference runs with pixel size 4, so a storage
    // type that took its bytes for separate mask values would change the colours as well and fail.
    kiv::shrink_from_transparent_planes(expected.plane(), 4, 2, simd_build::reference, kiv::plain_strip_runner());
    for (bool sse2 : {true, false}) {
        force_sse2 force(sse2);
        argb_image plain4(w, h, false);
        fill_rows(plain4, 4, values);
        plain4.shrink_from_transparent(2);
        crossbreed_image cross(w, h, false);
        fill_rows(cross, 4, values);
        cross.shrink_from_transparent(2);
        freeimage_image fi32 = freeimage_32bit(w, h, values);
        fi32.shrink_from_transparent(2);
        EXPECT_EQ(rows_of(plain4, 4), expected.pixels()) << "sse2 " << sse2;
        EXPECT_EQ(rows_of(cross, 4), expected.pixels()) << "sse2 " << sse2;
        EXPECT_EQ(rows_of(fi32, 4), expected.pixels()) << "sse2 " << sse2;
    }
}

TEST(ShrinkFromTransparentImages, TwentyFourBitFreeImageIsRefused)
{
    freeimage_image img24 = freeimage_32bit(6, 4, mask_like_values(6 * 4 * 4, 53));
    img24.set_bytes_per_pixel(3);
    const auto before = rows_of(img24, 3);
    // A radius of 0 or less returns without an exception even though three bytes a pixel are
    // refused, so the pixel size matters only when there is something to shrink.
    img24.shrink_from_transparent(0);
    img24.shrink_from_transparent(-1);
    EXPECT_THROW(img24.shrink_from_transparent(1), kiv::exception);
    EXPECT_THROW(kiv::shrink_from_transparent_bpp4(img24, 1), std::string); // the dispatcher's assertion
    EXPECT_EQ(rows_of(img24, 3), before);
}

} // namespace
