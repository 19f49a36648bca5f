/*
 * Checks that a crop window may reach outside a 32-bit image, with the fill colour standing in for
 * the missing pixels, that another depth is refused, and that a crossbreed image converts to
 * FreeImage pixel by pixel. `number` writes each pixel's own coordinates into it, so `check_crops`
 * can work out the expected result from the window's offset alone. Both storage types run through
 * the same table.
 */
#include "kiv/ops/geometry/image_geometry.h"
#include "kiv/base/assertion.h"
#include "support/mask_images.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using kiv::pixel_argb;
using kiv_test::crossbreed_image;
using kiv_test::freeimage_image;

namespace {

// Pixel (x, y) holds 0xFF000000 | y << 8 | x.
template <class Impl>
void number(kiv::image_unified<Impl>& img)
{
    using rows = kiv::image_rows<Impl>;
    for (int y = 0; y < rows::height(img); ++y) {
        auto* row = reinterpret_cast<pixel_argb*>(rows::row(img, y));
        for (int x = 0; x < rows::width(img); ++x)
            row[x] = 0xFF000000u | static_cast<pixel_argb>(y) << 8 | static_cast<pixel_argb>(x);
    }
}

// Goes through image_rows for each pixel, so no row stride is assumed; x itself is not checked.
template <class Impl>
pixel_argb at(kiv::image_unified<Impl>& img, int x, int y)
{
    return reinterpret_cast<const pixel_argb*>(kiv::image_rows<Impl>::row(img, y))[x];
}

template <class Impl>
void check_crops()
{
    kiv::image_unified<Impl> src(20, 10, false);
    number(src);
    // Its top byte is 0x12 while numbered pixels have 0xFF there, so fill and source cannot be
    // confused.
    const pixel_argb fill = 0x12345678u;
    // out_w and out_h are the expected size. In the second case the width becomes 20 but the
    // window still starts at 5, so columns 0 to 14 show source columns 5 to 19 and the last five
    // are fill.
    struct {
        int x, y, w, h, out_w, out_h;
    } cases[] = {
        {-10, 0, 15, 10, 15, 10}, // 10 columns of fill on the left
        {5, 3, 0, 4, 20, 4},      // width 0 takes the source's
        {15, 8, 10, 5, 10, 5},    // past the right and bottom edges
        {30, -20, 4, 4, 4, 4},    // wholly outside
        {0, 0, -1, -1, 20, 10},   // the whole source
    };
    for (const auto& c : cases) {
        auto out = src.cropped(c.x, c.y, c.w, c.h, fill);
        using rows = kiv::image_rows<Impl>;
        ASSERT_EQ(rows::width(out), c.out_w);
        ASSERT_EQ(rows::height(out), c.out_h);
        for (int i = 0; i < c.out_h; ++i)
            for (int j = 0; j < c.out_w; ++j) {
                // With x = -10, result column 9 maps to source column -1 and is fill, and column
                // 10 maps to source column 0.
                const int sx = c.x + j, sy = c.y + i;
                const bool inside = sx >= 0 && sx < 20 && sy >= 0 && sy < 10;
                const pixel_argb expected = inside ? (0xFF000000u | static_cast<pixel_argb>(sy) << 8 | static_cast<pixel_argb>(sx)) : fill;
                ASSERT_EQ(at(out, j, i), expected) << "case x " << c.x << " y " << c.y << " at " << j << "," << i;
            }
    }
}

} // namespace

TEST(image_cropped, crossbreed_and_freeimage_cut_with_fill)
{
    check_crops<kiv::image_crossbreed>();
    check_crops<kiv::image_freeimage>();
}

TEST(image_cropped, freeimage_needs_32_bits)
{
    freeimage_image grey(4, 4, kiv::pixel_w(1));
    try {
        grey.cropped(0, 0, 2, 2, pixel_argb(0));
        FAIL() << "no assertion";
    } catch (const std::string& text) {
        // Only the quoted condition is looked for, so the rest of the message is free to change.
        EXPECT_NE(text.find("\"bpp_==4\""), std::string::npos) << text;
    }
}

TEST(image_cropped, crossbreed_converts_to_freeimage_row_for_row)
{
    crossbreed_image src(7, 5, false);
    number(src);
    // Set on the source to show that the conversion carries over pixels alone.
    src.tags["Make"] = "x";
    src.is_jpeg = true;
    freeimage_image copy(src);
    ASSERT_EQ(copy.width(), 7);
    ASSERT_EQ(copy.height(), 5);
    ASSERT_EQ(copy.bytes_per_pixel(), 4);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(copy.get(x, y), at(src, x, y));
    EXPECT_TRUE(copy.tags.empty());
    EXPECT_FALSE(copy.is_jpeg);
    EXPECT_EQ(copy.get_profile(), nullptr);
    // The braces matter: with parentheses this line would declare a function. A source without
    // pixels must give an image without a bitmap.
    freeimage_image none{crossbreed_image()};
    EXPECT_FALSE(none.get_bitmap());
}
