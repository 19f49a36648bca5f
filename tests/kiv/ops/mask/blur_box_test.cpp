/*
 * Checks the box blur, first on bare planes and then on the image types. Expected values worked
 * out by hand pin down rounding, edge handling and alpha; after that the reference build is the
 * measure for the vector builds, worker counts and routes. Other tests cover refused radii and the
 * reuse of memory between calls. The image tests call the blur_box member and look at storage
 * types, metadata and unsupported depths.
 */
#include "kiv/ops/mask/blur_box_planes.h"
#include "kiv/base/exception.h"
#include "kiv/base/kept_block.h"
#include "support/mask_planes.h"
#include <gtest/gtest.h>

using namespace kiv_test;
using kiv::simd_build;

namespace {

std::vector<unsigned char> blurred_row(std::vector<unsigned char> row, int radius, simd_build build)
{
    padded_plane p(static_cast<int>(row.size()), 1, 1);
    p.set_pixels(row);
    // With one row and the horizontal direction alone, each result is the mean of 2 * radius + 1
    // values along the row.
    kiv::blur_box_planes(p.plane(), 1, radius, true, false, build, kiv::plain_strip_runner());
    return p.pixels();
}

TEST(BlurBox, RoundsTheWindowMeanToNearest)
{
    struct row_case {
        std::vector<unsigned char> in;
        int radius;
        std::vector<unsigned char> out;
    };
    // In the last case the window of 25741 holds 12871 times 253 and 12870 times 252 at the first
    // pixel, which makes 6499603. At the second pixel the counts are exchanged: 6499602 / 25741
    // lies just below 252.5 and must round down to 252. The two results therefore hold the
    // rounding limit from both sides.
    const std::vector<row_case> cases = {
        {{0, 255}, 1, {85, 170}},              // end pixels repeat: 255 / 3 and 510 / 3
        {{0, 0, 1}, 1, {0, 0, 1}},             // 1/3 rounds down, 2/3 up
        {{0, 0, 2, 0, 0}, 2, {0, 0, 0, 0, 0}}, // 2/5
        {{0, 0, 3, 0, 0}, 2, {1, 1, 1, 1, 1}}, // 3/5
        {{9, 9, 9}, 500, {9, 9, 9}},           // uniform stays uniform, window far beyond the line
        {{77}, 3, {77}},
        // 6499603 / 25741 lies just above 252.5: a single-precision quotient
        // rounds it down, the exact one up.
        {{253, 252}, 12870, {253, 252}},
    };
    std::vector<simd_build> builds = vector_builds();
    // The expected values are worked by hand, so here the reference build is tested like the
    // others.
    builds.push_back(simd_build::reference);
    for (const auto& c : cases)
        for (simd_build b : builds)
            EXPECT_EQ(blurred_row(c.in, c.radius, b), c.out) << build_name(b) << " radius " << c.radius;
}

TEST(BlurBox, OneDirectionLeavesTheOtherAlone)
{
    // Values vary only from row to row: a horizontal blur keeps them, a
    // vertical one mixes them; and the other way round for columns.
    for (simd_build b : vector_builds()) {
        padded_plane p(20, 6, 1);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 20; ++x)
                p.at(x, y) = static_cast<unsigned char>(y * 40);
        const auto before = p.pixels();
        // Every window lies within one row and holds five equal values, so the mean changes
        // nothing. The vertical blur below therefore starts from the original picture.
        kiv::blur_box_planes(p.plane(), 1, 2, true, false, b, kiv::plain_strip_runner());
        EXPECT_EQ(p.pixels(), before) << build_name(b);
        kiv::blur_box_planes(p.plane(), 1, 2, false, true, b, kiv::plain_strip_runner());
        EXPECT_NE(p.pixels(), before) << build_name(b);
        EXPECT_EQ(p.at(0, 0), 24); // rows -2 .. 2 clamped: (0 + 0 + 0 + 40 + 80) / 5
    }
}

TEST(BlurBox, AlphaIsBlurredLikeTheColours)
{
    for (simd_build b : vector_builds()) {
        padded_plane p(3, 1, 4);
        // With end pixels repeated, each of the three alpha windows holds 255 twice and 0 once:
        // 510 / 3 = 170. The colours stay 10, 20, 30 even beside alpha 0, so they are averaged
        // without being weighted by alpha. The vertical blur sees one row repeated and changes
        // nothing.
        p.set_pixels({10, 20, 30, 255, 10, 20, 30, 0, 10, 20, 30, 255});
        kiv::blur_box_planes(p.plane(), 4, 1, true, true, b, kiv::plain_strip_runner());
        EXPECT_EQ(p.pixels(), (std::vector<unsigned char>{10, 20, 30, 170, 10, 20, 30, 170, 10, 20, 30, 170}))
            << build_name(b);
    }
}

TEST(BlurBox, RefusesRadiiWhoseSumsWouldOverflow)
{
    padded_plane p(4, 4, 1);
    const auto before = p.pixels();
    // One above the limit must be refused before a pixel is written, as the comparison below
    // shows.
    EXPECT_THROW(kiv::blur_box_planes(p.plane(), 1, kiv::blur_box_max_radius + 1, true, true, simd_build::sse2,
                                      kiv::plain_strip_runner()),
                 kiv::exception);
    EXPECT_EQ(p.pixels(), before);
    // Radius 0 or less is no change and no error, whatever else is wrong.
    kiv::blur_box_planes(p.plane(), 3, 0, true, true, simd_build::sse2, kiv::plain_strip_runner());
}

TEST(BlurBox, BuildsAndWorkerCountsGiveTheReferenceBytes)
{
    struct flags {
        bool h, v;
    };
    const std::vector<flags> directions = {{true, true}, {true, false}, {false, true}};
    // The windows run from 3 to 18001 values.
    const std::vector<int> radii = {1, 2, 7, 40, 1100, 9000};
    uint32_t seed = 1;
    for (const image_size& size : comparison_sizes())
        for (int bpp : {1, 4})
            for (int radius : radii)
                for (const flags& f : directions) {
                    const auto values = mask_like_values(static_cast<size_t>(size.w * size.h * bpp), seed++);
                    padded_plane expected(size.w, size.h, bpp);
                    expected.set_pixels(values);
                    // The reference is computed once per combination, before a worker count is
                    // set, and serves all the worker counts and builds below.
                    kiv::blur_box_planes(expected.plane(), bpp, radius, f.h, f.v, simd_build::reference,
                                         kiv::plain_strip_runner());
                    for (int workers : {8, 3, 1}) {
                        // Lives for one round of the loop, so the setting is erased before the
                        // next count is set.
                        worker_count n(workers);
                        for (simd_build b : vector_builds()) {
                            padded_plane p(size.w, size.h, bpp);
                            p.set_pixels(values);
                            kiv::blur_box_planes(p.plane(), bpp, radius, f.h, f.v, b, kiv::plain_strip_runner());
                            ASSERT_EQ(p.pixels(), expected.pixels())
                                << build_name(b) << " " << size.w << "x" << size.h << " bpp " << bpp << " r "
                                << radius << " h " << f.h << " v " << f.v << " workers " << workers;
                            ASSERT_TRUE(p.padding_intact());
                        }
                    }
                }
}


TEST(BlurBox, EveryRouteGivesTheReferenceBytes)
{
    expect_every_route_gives_the_reference({1, 4}, 500, [](padded_plane& p, int bpp, int radius, simd_build b,
                                                         kiv::mask_route route) {
        // Both directions are switched on; the helper picks plane, radius, build and route and
        // does the comparing.
        kiv::blur_box_planes(p.plane(), bpp, radius, true, true, b, kiv::plain_strip_runner(), route);
    });
}

TEST(BlurBox, RepeatedCallsAllocateNoPlane)
{
    // Wide enough that the one pass's ring and zones, like the two passes'
    // plane, are blocks that are kept (1 MiB and more).
    kiv::set_kept_block_keep_check([](size_t) { return true; });
    // 6000 * 400 is 2400000 bytes, well above 1 MiB (1048576).
    padded_plane p(6000, 400, 1);
    p.set_pixels(mask_like_values(6000 * 400, 77));
    // The worker count is fixed so that both calls of a pair split the work under the same
    // setting.
    worker_count n(3);
    for (kiv::mask_route route : {kiv::mask_route::fused, kiv::mask_route::two_passes}) {
        // The first call on a route may allocate what it needs; the second must manage with the
        // blocks kept from it.
        kiv::blur_box_planes(p.plane(), 1, 8, true, true, simd_build::sse2, kiv::plain_strip_runner(), route);
        // The counter runs on over earlier calls, so it is compared with its own earlier value and
        // not with zero.
        const uint64_t before = kiv::kept_block_allocations();
        kiv::blur_box_planes(p.plane(), 1, 8, true, true, simd_build::sse2, kiv::plain_strip_runner(), route);
        EXPECT_EQ(kiv::kept_block_allocations(), before) << route_name(route);
    }
    // Takes the keep-everything check away again, which would otherwise stay in force for later
    // tests. A failed EXPECT above does not leave the function, so this line is still reached.
    kiv::set_kept_block_keep_check({});
}

} // namespace

#include "kiv/ops/mask/blur_box.h"
#include "support/mask_images.h"

namespace {

TEST(BlurBoxImages, EveryStorageTypeGivesTheSameBytes)
{
    // 13 pixels wide: the 8-bit FreeImage rows are padded to 16 bytes.
    const int w = 13, h = 11;
    const auto bytes1 = mask_like_values(w * h, 31);
    const auto bytes4 = mask_like_values(w * h * 4, 32);
    for (bool sse2 : {true, false}) {
        // Applies for one round of the loop, so each storage type runs under both settings.
        force_sse2 force(sse2);
        mask_image plain1(w, h, false);
        fill_rows(plain1, 1, bytes1);
        plain1.blur_box(2, true, true);
        freeimage_image fi8 = freeimage_8bit(w, h, bytes1);
        // A precondition: 13 pixels and 3 bytes of padding. Without padding, the comparison below
        // could not show a blur that took the padding for pixels.
        ASSERT_EQ(fi8.bytes_per_line(), 16);
        fi8.blur_box(2, true, true);
        EXPECT_EQ(rows_of(fi8, 1), rows_of(plain1, 1));

        // Ties the 1-byte results to the reference. The 4-byte images further down are compared
        // with each other.
        padded_plane expected(w, h, 1);
        expected.set_pixels(bytes1);
        kiv::blur_box_planes(expected.plane(), 1, 2, true, true, simd_build::reference, kiv::plain_strip_runner());
        EXPECT_EQ(rows_of(plain1, 1), expected.pixels());

        argb_image plain4(w, h, false);
        fill_rows(plain4, 4, bytes4);
        plain4.blur_box(3, true, true);
        crossbreed_image cross(w, h, false);
        fill_rows(cross, 4, bytes4);
        cross.blur_box(3, true, true);
        freeimage_image fi32 = freeimage_32bit(w, h, bytes4);
        fi32.blur_box(3, true, true);
        EXPECT_EQ(rows_of(cross, 4), rows_of(plain4, 4));
        EXPECT_EQ(rows_of(fi32, 4), rows_of(plain4, 4));
    }
}

TEST(BlurBoxImages, OneDirectionKeepsTagsFlagsAndTheIccProfile)
{
    freeimage_image img = freeimage_32bit(9, 5, mask_like_values(9 * 5 * 4, 4));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    img.set_icc_profile(static_cast<void*>(srgb));
    // Closed before the blur, so the image must not depend on this handle any more.
    cmsCloseProfile(srgb);
    img.is_jpeg = true;
    img.tags["Exif.Image.Make"] = "Norvath";
    ASSERT_NE(img.get_icc_profile(), nullptr);
    // Built from pointer and size, so zero bytes inside the profile do not cut the copy short. The
    // copy also stays valid if the blur replaces the image's data.
    const std::string profile(static_cast<const char*>(img.get_icc_profile()->data), img.get_icc_profile()->size);
    ASSERT_FALSE(profile.empty());
    // The second round blurs the result of the first, so profile, tag and flag must survive two
    // calls in a row.
    for (bool horizontal : {true, false}) {
        img.blur_box(2, horizontal, !horizontal);
        ASSERT_NE(img.get_icc_profile(), nullptr);
        EXPECT_EQ(std::string(static_cast<const char*>(img.get_icc_profile()->data), img.get_icc_profile()->size),
                  profile);
        EXPECT_NE(img.get_icc_profile_transform(), nullptr);
        EXPECT_TRUE(img.is_jpeg);
        EXPECT_EQ(img.tags.size(), 1u);
    }
}

TEST(BlurBoxImages, UnsupportedDepthsAndRadii)
{
    // Made with 32 bits and then reduced to 24, a depth the blur does not take.
    freeimage_image img24 = freeimage_32bit(6, 4, mask_like_values(6 * 4 * 4, 8));
    img24.set_bytes_per_pixel(3);
    ASSERT_EQ(img24.bits_per_pixel(), 24);
    const auto before = rows_of(img24, 3);
    for (int radius : {0, -2})
        img24.blur_box(radius, true, true); // the radius is tested first: no error
    EXPECT_THROW(img24.blur_box(1, true, true), kiv::exception);
    EXPECT_THROW(img24.blur_box(1, false, false), kiv::exception); // checked even when nothing would run
    // Called directly, past the member function, so the error is a std::string and not a
    // kiv::exception. A handler for one type does not catch the other.
    EXPECT_THROW(kiv::blur_box_bpp4(img24, 1, true, true), std::string); // the dispatcher's assertion
    EXPECT_EQ(rows_of(img24, 3), before);

    // An image without pixels must pass quietly, unlike a wrong depth; an exception here would
    // fail the test.
    mask_image empty(0, 0, false);
    empty.blur_box(3, true, true);
}

} // namespace
