/*
 * Compares the vector builds of the rotate kernel with the reference build, byte for byte, on
 * random planes. rotate() runs one build over a whole plane and returns the pixels; the two
 * comparison tests get the reference result first and hold the other builds against it. Two more
 * tests use fixed conditions: a picture of 255 that must stay so, and an empty band of rows.
 */
#include "kiv/ops/geometry/rotate_kernels.h"
#include "support/mask_planes.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace kiv_test;
using kiv::simd_build;

namespace {

padded_plane random_plane(int w, int h, int bpp, uint32_t seed)
{
    padded_plane p(w, h, bpp);
    p.set_pixels(mask_like_values(static_cast<size_t>(w) * h * bpp, seed));
    return p;
}

std::vector<unsigned char> rotate(padded_plane& src, float radians, bool bilinear, simd_build build)
{
    padded_plane dst(src.width, src.height, src.bpp);
    // The last two arguments are the first and last row of the band, both included, hence height -
    // 1.
    kiv::rotate_pass_for(build)(src.plane(), dst.plane(), src.bpp, radians, bilinear, 0, src.height - 1);
    EXPECT_TRUE(dst.padding_intact()) << build_name(build);
    return dst.pixels();
}

TEST(RotateKernels, EveryBuildWritesTheReferenceBytes)
{
    // Widths 1..17 put every pixel count into the row tails after the 4- and
    // 8-wide blocks; the angles include exact half-pixel positions (90, 180).
    const float angles[] = {0.3f, -1.2f, static_cast<float>(M_PI / 2), static_cast<float>(M_PI), 2.5f, 12.0f};
    // 12.0 is more than a full turn (about 6.28) and -1.2 is negative, so the builds must also
    // agree on angles outside 0 to 2 pi.
    for (int bpp : {1, 3, 4})
        for (int w = 1; w <= 17; ++w)
            for (int h : {1, 5})
                for (float a : angles)
                    for (bool bilinear : {false, true}) {
                        padded_plane src = random_plane(w, h, bpp, static_cast<uint32_t>(w * 31 + h + bpp));
                        const auto expected = rotate(src, a, bilinear, simd_build::reference);
                        for (simd_build b : vector_builds())
                            ASSERT_EQ(rotate(src, a, bilinear, b), expected)
                                << build_name(b) << " bpp " << bpp << " " << w << "x" << h << " angle " << a
                                << (bilinear ? " bilinear" : " nearest");
                    }
}

TEST(RotateKernels, LargerImagesMatchTheReference)
{
    for (int bpp : {1, 4})
        for (bool bilinear : {false, true}) {
            // 67 = 8 * 8 + 3, so long runs of full blocks and a tail occur in the same row.
            padded_plane src = random_plane(67, 41, bpp, 7u + static_cast<uint32_t>(bpp));
            const auto expected = rotate(src, 0.61f, bilinear, simd_build::reference);
            for (simd_build b : vector_builds())
                EXPECT_EQ(rotate(src, 0.61f, bilinear, b), expected) << build_name(b) << " bpp " << bpp;
        }
}

TEST(RotateKernels, ThreeByteBilinearSumsSaturateInsteadOfWrapping)
{
    // Two taps of 255 with weights of one half each round to 128 + 128: the
    // sum must stay 255. A quarter turn of a 4 x 3 image samples exactly
    // half-way between rows and columns (the centre is (2, 1.5)).
    const float angles[] = {static_cast<float>(M_PI / 2), 0.5f, 2.0f};
    for (float a : angles) {
        padded_plane src(4, 3, 3);
        src.set_pixels(std::vector<unsigned char>(4 * 3 * 3, 255));
        for (simd_build b : {simd_build::reference, simd_build::sse2}) {
            const auto out = rotate(src, a, true, b);
            // This covers target pixels whose turned position lies outside the 4 x 3 source too,
            // so the edges must not bring in darker values.
            for (unsigned char v : out)
                ASSERT_EQ(v, 255) << "angle " << a << " " << build_name(b);
        }
    }
}

TEST(RotateKernels, EmptyBandWritesNothing)
{
    padded_plane src = random_plane(9, 3, 4, 1);
    padded_plane dst(9, 3, 4);
    const auto before = dst.pixels();
    // First row 2 and last row 1 make a band of no rows. All builds share one target, so a write
    // by any of them shows in the comparison below.
    for (simd_build b : vector_builds())
        kiv::rotate_pass_for(b)(src.plane(), dst.plane(), 4, 1.0f, true, 2, 1);
    EXPECT_EQ(dst.pixels(), before);
}

} // namespace
