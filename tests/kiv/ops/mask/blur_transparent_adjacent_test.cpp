/*
 * Checks a blur that fades the opaque side of an edge towards transparency and leaves the
 * transparent side at 0. across_edge() builds a picture with one straight edge and returns the
 * ramp behind it, which is compared with fixed numbers; single pixels and uniform areas follow.
 * The shared helpers then compare builds, worker counts and routes with the reference build. The
 * last tests do the same through the image types and check which depths are refused.
 */
#include "kiv/ops/mask/blur_transparent_adjacent_planes.h"
#include "kiv/base/exception.h"
#include "support/mask_planes.h"
#include <gtest/gtest.h>

using namespace kiv_test;
using kiv::simd_build;

namespace {

// A 1-byte or 4-byte (B, G, R, A = 10, 20, 30, value) image of 40 x 40 with
// value 0 left of column 20 (vertical edge) or above row 20 (horizontal edge)
// and `opaque` elsewhere; returns the values from the edge on, along row or column 20.
std::vector<int> across_edge(int bpp, bool vertical_edge, int opaque, int radius, simd_build b, int count)
{
    // Edge and sampled line lie in the middle of the 40 x 40 plane, so with radii up to 3 and at
    // most four samples no window reaches the border.
    padded_plane p(40, 40, bpp);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool transparent = vertical_edge ? x < 20 : y < 20;
            const unsigned char v = transparent ? 0 : static_cast<unsigned char>(opaque);
            if (bpp == 1)
                p.at(x, y) = v;
            else {
                p.at(x, y, 0) = 10, p.at(x, y, 1) = 20, p.at(x, y, 2) = 30, p.at(x, y, 3) = v;
            }
        }
    kiv::blur_transparent_adjacent_planes(p.plane(), bpp, radius, b, kiv::plain_strip_runner());
    std::vector<int> out;
    for (int i = 0; i < count; ++i) {
        const int x = vertical_edge ? 20 + i : 20, y = vertical_edge ? 20 : 20 + i;
        // The last byte of a pixel is the value to test in both formats: byte 0 of 1, or alpha,
        // byte 3 of 4.
        out.push_back(p.at(x, y, bpp - 1));
        if (bpp == 4) {
            // The colours must stay as they were, also where alpha changes.
            EXPECT_TRUE(p.at(x, y, 0) == 10 && p.at(x, y, 1) == 20 && p.at(x, y, 2) == 30);
        }
    }
    // The transparent side never changes.
    EXPECT_EQ(p.at(vertical_edge ? 19 : 20, vertical_edge ? 20 : 19, bpp - 1), 0);
    return out;
}

TEST(BlurTransparentAdjacent, RampsRiseFromTheEdge)
{
    struct edge_case {
        int bpp;
        bool vertical_edge;
        int opaque, radius;
        std::vector<int> values;
    };
    // The numbers follow from 2 * mean - 255. Radius 2 at the edge: three of five values are 255,
    // the mean is 153 and the result 51; one pixel further the mean is 204 and the result 153. At
    // radius 3 the mean is 4 * 255 / 7 = 145.7. Across a vertical edge the rows pass cuts it to
    // 145 first, which gives 35; across a horizontal edge the fraction lasts until after the
    // stretch, which gives 36.
    const std::vector<edge_case> cases = {
        {1, true, 255, 1, {85, 255}},
        {1, true, 255, 2, {51, 153, 255}},
        {1, true, 255, 3, {35, 109, 181, 255}},
        {1, false, 255, 1, {85, 255}},
        {1, false, 255, 2, {51, 153, 255}},
        {1, false, 255, 3, {36, 109, 182, 255}},
        {4, true, 255, 1, {0, 255}}, // the rows pass already stretches: 85, then 0
        {4, false, 255, 1, {85, 255}},
    };
    for (const auto& c : cases)
        for (simd_build b : all_builds())
            EXPECT_EQ(across_edge(c.bpp, c.vertical_edge, c.opaque, c.radius, b, static_cast<int>(c.values.size())),
                      c.values)
                << "bpp " << c.bpp << " vertical " << c.vertical_edge << " r " << c.radius << " " << build_name(b);
}

TEST(BlurTransparentAdjacent, WhollyOpaqueAreasAndLonePixels)
{
    struct lone_case {
        const char* what;
        int w, h, bpp;
        int background, centre; // value (or alpha) of every pixel and of the middle one
        int radius;
        int centre_after, background_after;
    };
    // Radius 1 turns the lone 200 into 200 / 3 = 66 in the rows pass and 66 / 3 = 22 in the
    // columns pass; 2 * 22 - 255 is negative and ends at 0. In the two cases that stay, the rows
    // pass already gives 0: 1 / 3 is cut to 0, and with four bytes 2 * 66 - 255 is negative. The
    // pixel then keeps the value it had.
    const std::vector<lone_case> cases = {
        {"all 255, r 19", 50, 50, 1, 255, 255, 19, 255, 255},
        {"all 255, r 20: single-precision truncation", 50, 50, 1, 255, 255, 20, 252, 252},
        {"lone 200 falls to 0", 9, 9, 1, 0, 200, 1, 0, 0},
        {"lone 1 stays: its row average truncates to 0", 9, 9, 1, 0, 1, 1, 1, 0},
        {"lone alpha 200 stays", 9, 9, 4, 0, 200, 1, 200, 0},
    };
    for (const auto& c : cases)
        for (simd_build b : all_builds()) {
            padded_plane p(c.w, c.h, c.bpp);
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    for (int ch = 0; ch < c.bpp; ++ch)
                        p.at(x, y, ch) = static_cast<unsigned char>(ch + 1 < c.bpp ? 77 : c.background);
            // For the 9 x 9 planes this is (4, 4), the exact middle, with four pixels on each
            // side.
            p.at(c.w / 2, c.h / 2, c.bpp - 1) = static_cast<unsigned char>(c.centre);
            kiv::blur_transparent_adjacent_planes(p.plane(), c.bpp, c.radius, b, kiv::plain_strip_runner());
            EXPECT_EQ(p.at(c.w / 2, c.h / 2, c.bpp - 1), c.centre_after) << c.what << " " << build_name(b);
            // In the 9 x 9 planes the corner is four columns and four rows from the centre,
            // outside any window of radius 1 around it.
            EXPECT_EQ(p.at(0, c.h - 1, c.bpp - 1), c.background_after) << c.what << " " << build_name(b);
            if (c.bpp == 4) {
                EXPECT_EQ(p.at(c.w / 2, c.h / 2, 0), 77) << c.what;
            }
        }
}

TEST(BlurTransparentAdjacent, NoRadiusNoChangeAndOversizedRadiusRefused)
{
    padded_plane p(6, 6, 4);
    p.set_pixels(mask_like_values(6 * 6 * 4, 3));
    const auto before = p.pixels();
    // Three bytes per pixel are passed on purpose: with a radius of 0 or less the call must return
    // without objecting to them.
    for (int radius : {0, -3})
        kiv::blur_transparent_adjacent_planes(p.plane(), 3, radius, simd_build::sse2, kiv::plain_strip_runner());
    EXPECT_THROW(kiv::blur_transparent_adjacent_planes(p.plane(), 4, kiv::blur_transparent_adjacent_max_radius + 1,
                                                       simd_build::sse2, kiv::plain_strip_runner()),
                 kiv::exception);
    // One comparison covers both kinds of call: those that do nothing and the one that throws must
    // leave the plane untouched.
    EXPECT_EQ(p.pixels(), before);
}

TEST(BlurTransparentAdjacent, BuildsAndWorkerCountsGiveTheReferenceBytes)
{
    expect_every_build_gives_the_reference({1, 4}, {1, 2, 7, 40, 1100}, 200,
                                           [](padded_plane& p, int bpp, int radius, simd_build b) {
                                               // The lambda runs just the blur; the helper supplies
                                               // the plane and compares the results. The radii go
                                               // up to 1100, a window of 2201 values.
                                               kiv::blur_transparent_adjacent_planes(p.plane(), bpp, radius, b,
                                                                                     kiv::plain_strip_runner());
                                           });
}


TEST(BlurTransparentAdjacent, EveryRouteGivesTheReferenceBytes)
{
    expect_every_route_gives_the_reference({1, 4}, 500, [](padded_plane& p, int bpp, int radius, simd_build b,
                                                         kiv::mask_route route) {
        // Unlike the calls above, this one names the route, so the result cannot depend on which
        // route the blur would take by itself.
        kiv::blur_transparent_adjacent_planes(p.plane(), bpp, radius, b, kiv::plain_strip_runner(), route);
    });
}

} // namespace

#include "kiv/ops/mask/blur_transparent_adjacent.h"
#include "support/mask_images.h"

namespace {

TEST(BlurTransparentAdjacentImages, EveryStorageTypeGivesTheSameBytes)
{
    const int w = 13, h = 11;
    const auto bytes1 = mask_like_values(w * h, 51);
    const auto bytes4 = mask_like_values(w * h * 4, 52);
    padded_plane expected1(w, h, 1), expected4(w, h, 4);
    expected1.set_pixels(bytes1);
    expected4.set_pixels(bytes4);
    // Both expected planes come from the reference build on bare planes, before any setting is
    // forced, so one pair serves both rounds of the loop.
    kiv::blur_transparent_adjacent_planes(expected1.plane(), 1, 2, simd_build::reference, kiv::plain_strip_runner());
    kiv::blur_transparent_adjacent_planes(expected4.plane(), 4, 2, simd_build::reference, kiv::plain_strip_runner());
    for (bool sse2 : {true, false}) {
        force_sse2 force(sse2);
        mask_image plain1(w, h, false);
        fill_rows(plain1, 1, bytes1);
        plain1.blur_transparent_adjacent(2);
        freeimage_image fi8 = freeimage_8bit(w, h, bytes1);
        fi8.blur_transparent_adjacent(2);
        EXPECT_EQ(rows_of(plain1, 1), expected1.pixels());
        // The 8-bit FreeImage rows carry padding after 13 pixels, and the comparison is with
        // tightly packed pixels, so a wrong row step would show here.
        EXPECT_EQ(rows_of(fi8, 1), expected1.pixels());

        argb_image plain4(w, h, false);
        fill_rows(plain4, 4, bytes4);
        plain4.blur_transparent_adjacent(2);
        crossbreed_image cross(w, h, false);
        fill_rows(cross, 4, bytes4);
        cross.blur_transparent_adjacent(2);
        freeimage_image fi32 = freeimage_32bit(w, h, bytes4);
        fi32.blur_transparent_adjacent(2);
        // Each 4-byte type is held against the reference itself, not against another image type.
        EXPECT_EQ(rows_of(plain4, 4), expected4.pixels());
        EXPECT_EQ(rows_of(cross, 4), expected4.pixels());
        EXPECT_EQ(rows_of(fi32, 4), expected4.pixels());
    }
}

TEST(BlurTransparentAdjacentImages, TwentyFourBitFreeImageIsRefused)
{
    freeimage_image img24 = freeimage_32bit(6, 4, mask_like_values(6 * 4 * 4, 53));
    img24.set_bytes_per_pixel(3);
    const auto before = rows_of(img24, 3);
    // A radius of 0 or less returns before the depth is looked at, so the same 24-bit image that
    // is refused below raises no error here.
    img24.blur_transparent_adjacent(0);
    img24.blur_transparent_adjacent(-1);
    EXPECT_THROW(img24.blur_transparent_adjacent(1), kiv::exception);
    // Goes past the member function and its depth check, and so ends in a std::string instead of a
    // kiv::exception.
    EXPECT_THROW(kiv::blur_transparent_adjacent_bpp4(img24, 1), std::string);
    // Holds for all four calls: neither the ignored radii nor the two refusals may change a pixel.
    EXPECT_EQ(rows_of(img24, 3), before);
}

} // namespace
