/*
 * Checks an in-place blur of four-byte pixels. It weights the neighbours with a tent, r + 1 in the
 * middle down to 1 at distance r, divides by (r + 1)^2 and rounds down, along the rows and then
 * along the columns; past an edge the border pixel repeats. Short rows are worked out by hand, a
 * larger picture is compared with a direct sum, and the image classes have to agree with one
 * another.
 */
#include "kiv/base/exception.h"
#include "kiv/ops/mask/stack_blur.h"
#include "support/mask_planes.h"
#include <gtest/gtest.h>
#include <algorithm>

using namespace kiv_test;

namespace {

TEST(StackBlur, TentWeightsRoundedDown)
{
    struct row_case {
        std::vector<unsigned char> in;
        int radius;
        std::vector<unsigned char> out;
    };
    // In the first row the last pixel gets (0 + 2 * 4 + 4) / 4 = 3, its own 4 being repeated
    // beyond the edge. The columns pass changes nothing here, as a picture one row high gives it
    // the same pixel at every weight.
    const std::vector<row_case> cases = {
        {{0, 0, 4}, 1, {0, 1, 3}}, // weights 1, 2, 1 over 4
        {{0, 0, 3}, 1, {0, 0, 2}}, // 3/4 and 9/4 rounded down
        {{200}, 9, {200}},
        {{255, 255, 255, 255}, 3000, {255, 255, 255, 255}}, // 255 * 3001^2 needs more than 31 bits
    };
    for (const auto& c : cases) {
        // The same value in all four channels, alpha included.
        padded_plane p(static_cast<int>(c.in.size()), 1, 4);
        for (size_t i = 0; i < c.in.size(); ++i)
            for (int ch = 0; ch < 4; ++ch)
                p.at(static_cast<int>(i), 0, ch) = c.in[i];
        kiv::stack_blur_planes(p.plane(), 4, c.radius);
        for (size_t i = 0; i < c.in.size(); ++i)
            for (int ch = 0; ch < 4; ++ch)
                EXPECT_EQ(p.at(static_cast<int>(i), 0, ch), c.out[i]) << "radius " << c.radius << " pixel " << i;
    }
}

TEST(StackBlur, MatchesTheClosedFormInBothDirections)
{
    const int w = 23, h = 9, r = 4;
    padded_plane p(w, h, 4);
    p.set_pixels(mask_like_values(static_cast<size_t>(w * h * 4), 11));
    padded_plane original = p;
    auto tent = [&](auto value, int n, int i) {
        long sum = 0;
        for (int k = -r; k <= r; ++k)
            sum += (r + 1 - std::abs(k)) * value(std::min(std::max(i + k, 0), n - 1));
        return static_cast<int>(sum / ((r + 1) * (r + 1)));
    };
    // The result of the rows pass is kept rounded down, because the columns pass reads whole
    // bytes; summing both directions at once would round only once and could give other values.
    std::vector<int> rows(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                rows[static_cast<size_t>((y * w + x) * 4 + c)] = tent([&](int k) { return original.at(k, y, c); }, w, x);
    kiv::stack_blur_planes(p.plane(), 4, r);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(p.at(x, y, c), tent([&](int k) { return rows[static_cast<size_t>((k * w + x) * 4 + c)]; }, h, y))
                    << x << "," << y << " channel " << c;
    EXPECT_TRUE(p.padding_intact());
}

TEST(StackBlur, NoRadiusNoChangeAndOversizedRadiusRefused)
{
    padded_plane p(5, 4, 4);
    p.set_pixels(mask_like_values(5 * 4 * 4, 5));
    const auto before = p.pixels();
    kiv::stack_blur_planes(p.plane(), 4, 0);
    kiv::stack_blur_planes(p.plane(), 4, -2);
    EXPECT_THROW(kiv::stack_blur_planes(p.plane(), 4, kiv::stack_blur_max_radius + 1), kiv::exception);
    EXPECT_EQ(p.pixels(), before);
}

} // namespace

#include "support/mask_images.h"

namespace {

TEST(StackBlurImages, FourByteTypesAgreeAndWideChannelsAreRefused)
{
    const int w = 7, h = 5;
    const auto values = mask_like_values(w * h * 4, 61);
    argb_image plain4(w, h, false);
    fill_rows(plain4, 4, values);
    plain4.blur(2);
    crossbreed_image cross(w, h, false);
    fill_rows(cross, 4, values);
    cross.blur(2);
    freeimage_image fi32 = freeimage_32bit(w, h, values);
    fi32.blur(2);
    // Without this a blur that did nothing in all three types would pass.
    EXPECT_NE(rows_of(plain4, 4), values);
    EXPECT_EQ(rows_of(cross, 4), rows_of(plain4, 4));
    EXPECT_EQ(rows_of(fi32, 4), rows_of(plain4, 4));

    freeimage_image fi64 = freeimage_32bit(w, h, values);
    fi64.convert_to_64_bits();
    ASSERT_EQ(fi64.bits_per_pixel(), 64);
    // Radius 0 has to pass even here: the wide channels are refused only when there is something
    // to blur.
    fi64.blur(0);
    EXPECT_THROW(fi64.blur(1), kiv::exception);
}

} // namespace
