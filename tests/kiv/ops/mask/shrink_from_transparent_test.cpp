#include "kiv/ops/mask/shrink_from_transparent_planes.h"
#include "support/mask_planes.h"
#include <gtest/gtest.h>
#include <climits>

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
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    p.at(x, y) = static_cast<unsigned char>(x % 2 ? 128 : 1 + (x + y) % 250); // 1 and 128 are opaque
            for (const QPoint& z : c.zeros)
                p.at(z.x(), z.y()) = 0;
            padded_plane expected = p;
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    if (c.cleared.contains(x, y))
                        expected.at(x, y) = 0;
            kiv::shrink_from_transparent_planes(p.plane(), c.radius, b, kiv::plain_strip_runner());
            EXPECT_EQ(p.pixels(), expected.pixels()) << c.what << ", " << build_name(b);
            EXPECT_TRUE(p.padding_intact());
        }
}

TEST(ShrinkFromTransparent, NoRadiusNoChange)
{
    padded_plane p(5, 5, 1);
    p.set_pixels(mask_like_values(25, 7));
    const auto before = p.pixels();
    for (int radius : {0, -3})
        kiv::shrink_from_transparent_planes(p.plane(), radius, simd_build::sse2, kiv::plain_strip_runner());
    EXPECT_EQ(p.pixels(), before);
}

TEST(ShrinkFromTransparent, BuildsAndWorkerCountsGiveTheReferenceBytes)
{
    uint32_t seed = 100;
    for (const image_size& size : comparison_sizes())
        for (int radius : {1, 2, 5, 8, 9, 40, 1100}) {
            const auto values = mask_like_values(static_cast<size_t>(size.w * size.h), seed++);
            padded_plane expected(size.w, size.h, 1);
            expected.set_pixels(values);
            kiv::shrink_from_transparent_planes(expected.plane(), radius, simd_build::reference, kiv::plain_strip_runner());
            for (int workers : {8, 3, 1}) {
                worker_count n(workers);
                for (simd_build b : vector_builds()) {
                    padded_plane p(size.w, size.h, 1);
                    p.set_pixels(values);
                    kiv::shrink_from_transparent_planes(p.plane(), radius, b, kiv::plain_strip_runner());
                    ASSERT_EQ(p.pixels(), expected.pixels()) << build_name(b) << " " << size.w << "x" << size.h
                                                             << " r " << radius << " workers " << workers;
                    ASSERT_TRUE(p.padding_intact());
                }
            }
        }
}


TEST(ShrinkFromTransparent, EveryRouteGivesTheReferenceBytes)
{
    expect_every_route_gives_the_reference({1}, 500, [](padded_plane& p, int, int radius, simd_build b,
                                                         kiv::mask_route route) {
        kiv::shrink_from_transparent_planes(p.plane(), radius, b, kiv::plain_strip_runner(), route);
    });
}

TEST(ShrinkFromTransparent, LongWindowsOnEitherSideOfTheNarrowCounts)
{
    // Windows of 2r + 1 up to 32767 pixels count their zeros in 16-bit lanes,
    // longer ones in 32-bit lanes; lines of 17000 pixels reach both. One zero
    // in the corner: the cleared area ends exactly r pixels from it.
    const std::vector<image_size> sizes = {{17000, 2}, {3, 17000}};
    for (const image_size& size : sizes)
        for (int radius : {16383, 16384}) {
            std::vector<unsigned char> values(static_cast<size_t>(size.w * size.h), 200);
            values[static_cast<size_t>((size.h - 1) * size.w)] = 0;
            padded_plane expected(size.w, size.h, 1);
            expected.set_pixels(values);
            kiv::shrink_from_transparent_planes(expected.plane(), radius, simd_build::reference,
                                                kiv::plain_strip_runner());
            for (kiv::mask_route route : {kiv::mask_route::fused, kiv::mask_route::two_passes})
                for (simd_build b : vector_builds()) {
                    padded_plane p(size.w, size.h, 1);
                    p.set_pixels(values);
                    kiv::shrink_from_transparent_planes(p.plane(), radius, b, kiv::plain_strip_runner(), route);
                    ASSERT_EQ(p.pixels(), expected.pixels())
                        << build_name(b) << " " << route_name(route) << " " << size.w << "x" << size.h << " r "
                        << radius;
                }
        }
}

} // namespace

#include "kiv/base/exception.h"
#include "kiv/ops/mask/shrink_from_transparent.h"
#include "support/mask_images.h"

namespace {

TEST(ShrinkFromTransparentImages, PaddedFreeImageMaskMatchesThePlainMask)
{
    const int w = 13, h = 11; // 8-bit rows padded to 16 bytes
    const auto values = mask_like_values(w * h, 41);
    padded_plane expected(w, h, 1);
    expected.set_pixels(values);
    kiv::shrink_from_transparent_planes(expected.plane(), 2, simd_build::reference, kiv::plain_strip_runner());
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

TEST(ShrinkFromTransparentImages, FourByteLayoutsAreRefused)
{
    const auto values = mask_like_values(5 * 4 * 4, 42);
    argb_image plain4(5, 4, false);
    fill_rows(plain4, 4, values);
    crossbreed_image cross(5, 4, false);
    fill_rows(cross, 4, values);
    freeimage_image fi32 = freeimage_32bit(5, 4, values);
    for (int radius : {0, -3}) { // no change, no error
        plain4.shrink_from_transparent(radius);
        cross.shrink_from_transparent(radius);
        fi32.shrink_from_transparent(radius);
    }
    EXPECT_THROW(plain4.shrink_from_transparent(1), kiv::exception);
    EXPECT_THROW(cross.shrink_from_transparent(1), kiv::exception);
    EXPECT_THROW(fi32.shrink_from_transparent(1), kiv::exception);
    EXPECT_THROW(kiv::shrink_from_transparent_bpp1(fi32, 1), std::string); // the dispatcher's assertion
    EXPECT_EQ(rows_of(plain4, 4), values);
    EXPECT_EQ(rows_of(cross, 4), values);
    EXPECT_EQ(rows_of(fi32, 4), values);
}

} // namespace
