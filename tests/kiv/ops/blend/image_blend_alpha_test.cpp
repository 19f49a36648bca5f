/*
 * Pins down blending a foreground over a background by its alpha, first pixel by pixel and then
 * through whole images. Hand-worked values fix what a result should be; after that the one-pixel
 * function serves as the reference that each build of the row kernel, and the image call under
 * several worker counts, must match byte for byte. The helpers turn plain pixel vectors into
 * images and back, so comparisons are between vectors in row order. The last two tests cover size
 * handling and refused input.
 */
#include "kiv/ops/blend/blend_alpha_kernels.h"
#include "kiv/ops/blend/image_blend_alpha.h"
#include "kiv/base/exception.h"
#include "kiv/ops/geometry/image_geometry.h"
#include "support/mask_images.h"
#include "support/mask_planes.h"
#include <gtest/gtest.h>
#include <random>
#include <vector>

using kiv::pixel_argb;
using kiv_test::crossbreed_image;
using kiv_test::freeimage_image;

namespace {

pixel_argb argb(unsigned a, unsigned r, unsigned g, unsigned b) { return a << 24 | r << 16 | g << 8 | b; }

// Expects at least w * h pixels, row by row from y = 0. Writing through get(x, y) leaves the row
// layout in memory to the image.
freeimage_image freeimage_of(int w, int h, const std::vector<pixel_argb>& pixels)
{
    freeimage_image img(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.get(x, y) = pixels[static_cast<size_t>(y) * w + x];
    return img;
}

// The same seed gives the same pixels on each run, so a failure can be repeated. About a quarter
// get alpha 0, a quarter alpha 255, and the rest keep a random alpha.
std::vector<pixel_argb> random_pixels(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<pixel_argb> v(n);
    for (auto& p : v) {
        p = rng();
        // Plenty of the alphas that matter: fully transparent and opaque.
        const unsigned kind = rng() % 4;
        if (kind == 0)
            p &= 0x00FFFFFFu;
        else if (kind == 1)
            p |= 0xFF000000u;
    }
    return v;
}

// Copies exactly w pixels from each row, so bytes beyond the width never enter a comparison. The
// image must be at least w by h.
template <class Out>
std::vector<pixel_argb> pixels_of(kiv::image_unified<Out>& img, int w, int h)
{
    std::vector<pixel_argb> v;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<const pixel_argb*>(kiv::image_rows<Out>::row(img, y));
        v.insert(v.end(), row, row + w);
    }
    return v;
}

} // namespace

TEST(image_blend_alpha, pixel_values)
{
    // Colours are weighted by the foreground alpha alone and rounded down: in the last case red is
    // (200 * 128 + 255 * 127) / 255 = 227.4, giving 227.
    struct {
        pixel_argb fg, bg, expected;
    } cases[] = {
        // An opaque foreground wins whatever lies below.
        {argb(255, 10, 20, 30), argb(0, 200, 200, 200), argb(255, 10, 20, 30)},
        {argb(255, 10, 20, 30), argb(128, 1, 2, 3), argb(255, 10, 20, 30)},
        // A transparent foreground shows the background, colour and alpha.
        {argb(0, 10, 20, 30), argb(77, 200, 100, 50), argb(77, 200, 100, 50)},
        {argb(0, 10, 20, 30), argb(0, 200, 100, 50), argb(0, 200, 100, 50)},
        // Half over half: 255 - floor(127 * 127 / 255) = 192; colours ignore the background's alpha.
        {argb(128, 200, 100, 0), argb(128, 0, 0, 0), argb(192, 100, 50, 0)},
        {argb(128, 200, 100, 0), argb(255, 255, 255, 255), argb(255, 227, 177, 127)},
    };
    for (kiv::simd_build build : kiv_test::all_builds())
        for (const auto& c : cases) {
            // Long enough for the vector blocks, with the case in every position of a block.
            std::vector<pixel_argb> fg(37, c.fg), bg(37, c.bg), out(37, 0);
            // 37 is not a multiple of 4, 8 or 16, so blocks of those sizes leave a remainder that
            // must give the same value.
            kiv::blend_alpha_pixels(fg.data(), bg.data(), out.data(), out.size(), build);
            for (pixel_argb p : out)
                ASSERT_EQ(p, c.expected) << kiv_test::build_name(build) << std::hex << " fg " << c.fg << " bg " << c.bg;
        }
}

TEST(image_blend_alpha, builds_give_the_reference_bytes)
{
    // Every foreground alpha against every channel value, in both roles.
    std::vector<pixel_argb> fg, bg;
    // The background alpha is 255 - v, so the 65536 pairs also hold each combination of the two
    // alphas.
    for (unsigned af = 0; af < 256; ++af)
        for (unsigned v = 0; v < 256; ++v) {
            fg.push_back(argb(af, v, 255 - v, v ^ 0x5a));
            bg.push_back(argb(255 - v, 255 - v, v, af));
        }
    // Different seeds keep the two layers unlike; one seed would blend each pixel with itself.
    const auto extra_fg = random_pixels(4099, 1), extra_bg = random_pixels(4099, 2);
    fg.insert(fg.end(), extra_fg.begin(), extra_fg.end());
    bg.insert(bg.end(), extra_bg.begin(), extra_bg.end());
    std::vector<pixel_argb> expected(fg.size());
    for (size_t i = 0; i < fg.size(); ++i)
        expected[i] = kiv::blend_alpha_pixel(fg[i], bg[i]);
    for (kiv::simd_build build : kiv_test::all_builds())
        for (size_t n : {size_t(1), size_t(3), size_t(13), size_t(17), size_t(37), fg.size()}) {
            // The filler makes a pixel the kernel failed to write show up as a mismatch.
            std::vector<pixel_argb> out(n, 0xDEADBEEFu);
            kiv::blend_alpha_pixels(fg.data(), bg.data(), out.data(), n, build);
            ASSERT_TRUE(std::equal(out.begin(), out.end(), expected.begin())) << kiv_test::build_name(build) << " n " << n;
        }
}

TEST(image_blend_alpha, whole_images_on_any_worker_count_and_build)
{
    for (int w : {1, 3, 13, 17, 37}) {
        const int h = 11;
        const auto fg_pixels = random_pixels(static_cast<size_t>(w) * h, 10 + w);
        const auto bg_pixels = random_pixels(static_cast<size_t>(w) * h, 20 + w);
        std::vector<pixel_argb> expected(fg_pixels.size());
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = kiv::blend_alpha_pixel(fg_pixels[i], bg_pixels[i]);
        for (int workers : {1, 3, 8})
            for (bool sse2 : {false, true}) {
                // Both settings are named locals because a temporary would be destroyed before the
                // blends run.
                kiv_test::worker_count n(workers);
                kiv_test::force_sse2 force(sse2);
                // Built afresh for each combination, since the blend may rescale the foreground it
                // is given.
                freeimage_image bg = freeimage_of(w, h, bg_pixels), fg = freeimage_of(w, h, fg_pixels);
                crossbreed_image view;
                kiv::image_blend_alpha<kiv::image_freeimage, kiv::image_freeimage, kiv::image_crossbreed,
                                       kiv::policy_alpha_mul>(bg, fg, view);
                freeimage_image saved;
                kiv::image_blend_alpha<kiv::image_freeimage, kiv::image_freeimage, kiv::image_freeimage,
                                       kiv::policy_alpha_mul>(bg, fg, saved);
                ASSERT_EQ(view.width(), w);
                ASSERT_EQ(saved.height(), h);
                EXPECT_EQ(pixels_of(view, w, h), expected) << "w " << w << " workers " << workers << " sse2 " << sse2;
                EXPECT_EQ(pixels_of(saved, w, h), expected) << "w " << w << " workers " << workers << " sse2 " << sse2;
            }
    }
}

TEST(image_blend_alpha, sizes_follow_the_background)
{
    // A foreground of another size is scaled to the background's; an output of
    // another size is remade at it.
    freeimage_image bg(8, 6, pixel_argb(0xFF0000FFu));
    freeimage_image fg(4, 3, pixel_argb(0xFFFF0000u));
    crossbreed_image out(2, 2, pixel_argb(0));
    kiv::image_blend_alpha<kiv::image_freeimage, kiv::image_freeimage, kiv::image_crossbreed, kiv::policy_alpha_mul>(
        bg, fg, out);
    // The caller's own foreground is resized, not a copy.
    EXPECT_EQ(fg.width(), 8);
    EXPECT_EQ(fg.height(), 6);
    ASSERT_EQ(out.width(), 8);
    ASSERT_EQ(out.height(), 6);
    for (pixel_argb p : pixels_of(out, 8, 6))
        EXPECT_EQ(p, 0xFFFF0000u);
}

TEST(image_blend_alpha, refuses_images_it_cannot_blend)
{
    freeimage_image bg(4, 4, pixel_argb(0)), fg(4, 4, pixel_argb(0)), empty;
    freeimage_image grey(4, 4, kiv::pixel_w(3));
    crossbreed_image out;
    using blend = void (*)(freeimage_image&, freeimage_image&, crossbreed_image&);
    // A pointer also keeps the commas of the template arguments out of the EXPECT_THROW macro,
    // which would split on them.
    blend run = kiv::image_blend_alpha<kiv::image_freeimage, kiv::image_freeimage, kiv::image_crossbreed,
                                       kiv::policy_alpha_mul>;
    EXPECT_THROW(run(empty, fg, out), kiv::exception);
    EXPECT_THROW(run(grey, fg, out), kiv::exception);
    EXPECT_THROW(run(bg, grey, out), kiv::exception);
    // The refusals must come before the output is created.
    EXPECT_TRUE(out.isNull());
}
