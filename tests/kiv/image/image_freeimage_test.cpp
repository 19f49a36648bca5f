/*
 * Tests the image type built on a FreeImage bitmap: construction, clamped pixel access, raw views,
 * copying and moving, depth changes and conversion to the QImage-based type. Rows of a bitmap are
 * padded, so the tests reach pixels by row pointer and favour odd widths, where treating the image
 * as one packed run would go wrong. Calls that need a certain depth assert it, and a helper turns
 * that assertion into text that can be searched. A serial number tells whether the image's own
 * operations have changed its pixels, and one test follows it through copies, moves and
 * conversions.
 */
#include "kiv/image/icc.h"
#include "kiv/image/image_unified.h"
#include "support/freeimage_fixture.h"
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

using freeimage = kiv::image_unified<kiv::image_freeimage>;

// Returns an empty string when nothing was asserted, so a search for the expected text then fails.
// Exceptions of other types pass through to googletest.
std::string assertion_text(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::string& report) {
        return report;
    }
    return std::string();
}

TEST(ImageFreeImage, Constructors)
{
    {
        SCOPED_TRACE("32-bit, all zero whatever the flag");
        // The flag has no effect at this level, unlike in the unified class further down, where
        // true gives opaque black.
        kiv::image_freeimage img(3, 2, true);
        EXPECT_EQ(img.bits_per_pixel(), 32);
        EXPECT_EQ(img.get(2, 1), 0u);
        EXPECT_TRUE(static_cast<bool>(img));
    }
    {
        SCOPED_TRACE("8-bit of a width that is not a multiple of 4: every pixel of every row");
        // FreeImage pads rows to 4 bytes, so these widths take 4, 8 and 8 bytes per row. A fill
        // that counted width x height bytes in one run would miss the end of later rows.
        const int widths[] = {1, 5, 7};
        for (int w : widths) {
            kiv::image_freeimage grey(w, 3, kiv::pixel_w(131));
            kiv::image_freeimage same(w, 3, kiv::pixel<1, unsigned char>{131});
            ASSERT_EQ(grey.bytes_per_pixel(), 1);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < w; ++x) {
                    EXPECT_EQ(grey.data_row(y)[x], 131) << x << "," << y;
                    EXPECT_EQ(same.data_row(y)[x], 131) << x << "," << y;
                }
        }
    }
    {
        SCOPED_TRACE("unified (w, h, fill)");
        EXPECT_EQ(freeimage(4, 4, true).get(3, 3), 0xff000000u);
        EXPECT_EQ(freeimage(4, 4, false).get(3, 3), 0u);
        EXPECT_EQ(freeimage(2, 2, kiv::pixel_argb(0x80112233u)).get(1, 1), 0x80112233u);
    }
    {
        SCOPED_TRACE("empty");
        kiv::image_freeimage empty;
        EXPECT_FALSE(static_cast<bool>(empty));
        EXPECT_EQ(empty.width(), 0);
        EXPECT_EQ(empty.bytes_per_pixel(), 0);
        // A zero width gives an empty image rather than an assertion or an exception.
        EXPECT_FALSE(static_cast<bool>(kiv::image_freeimage(0, 5, true)));
    }
}

TEST(ImageFreeImage, GetClampsAndAssertsDepth)
{
    kiv::image_freeimage img(10, 10, true);
    // The value y x 10 + x names its own position, so a clamped read shows where it landed: (-5,
    // 1000) becomes (0, 9) and reads 90, while (1000, -5) becomes (9, 0) and reads 9.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            img.get(x, y) = kiv::pixel_argb(y * 10 + x);
    struct cas {
        int x, y;
        kiv::pixel_argb expected;
    };
    const cas cases[] = {{-5, 1000, 90}, {1000, -5, 9}, {3, 4, 43}, {9, 9, 99}};
    for (const auto& c : cases)
        EXPECT_EQ(img.get(c.x, c.y), c.expected) << c.x << "," << c.y;

    kiv::image_freeimage grey(4, 4, kiv::pixel_w(1));
    EXPECT_NE(assertion_text([&] { grey.get(0, 0); }).find("\"bpp_==4\""), std::string::npos);
    EXPECT_EQ(*grey.get_w8(-1, 99), 1);
}

TEST(ImageFreeImage, ImageAccessViews)
{
    kiv::image_freeimage empty;
    // An empty image has 0 bytes per pixel, so emptiness must be handled before the depth
    // assertion, or this call would throw.
    const auto v = empty.to_image_access_argb32();
    EXPECT_EQ(v.data, nullptr);
    EXPECT_EQ(v.width, 0);
    EXPECT_EQ(v.height, 0);
    EXPECT_EQ(v.row_gap, 0);
    EXPECT_EQ(empty.to_image_access_w8().data, nullptr);

    kiv::image_freeimage colour(5, 3, kiv::pixel_argb(7));
    const auto c = colour.to_image_access_argb32();
    // Equal addresses show that the view points into the bitmap and isn't a copy, so it can't be
    // used after the bitmap is gone.
    EXPECT_EQ(reinterpret_cast<unsigned char*>(c.data), colour.data_row(0));
    EXPECT_EQ(c.width, 5);
    EXPECT_EQ(c.height, 3);

    kiv::image_freeimage grey(5, 3, kiv::pixel_w(1));
    EXPECT_NE(assertion_text([&] { grey.to_image_access_argb32(); }).find("\"bytes_per_pixel()==4\""),
              std::string::npos);
    EXPECT_NE(assertion_text([&] { colour.to_image_access_w8(); }).find("\"bytes_per_pixel()==1\""),
              std::string::npos);
    const auto g = grey.to_image_access_w8();
    EXPECT_EQ(g.width, 5);
    EXPECT_EQ(g.data, grey.data_row(0));
}

TEST(ImageFreeImage, CopyAssignment)
{
    {
        SCOPED_TRACE("24-bit of odd width onto the same size and depth: every row equal");
        freeimage source = kiv_test::bitmap_filled(5, 3, 24, {1, 2, 3});
        // A row has 15 pixel bytes and is padded to 16. The values run from 0 to 44 without
        // repeating, so a copy that slipped by the padding byte would be noticed in the second
        // row.
        for (int y = 0; y < 3; ++y)
            for (int i = 0; i < 15; ++i)
                source.data_row(y)[i] = static_cast<unsigned char>(y * 15 + i);
        freeimage target = kiv_test::bitmap_filled(5, 3, 24, {9, 9, 9});
        target = source;
        // Just the 15 pixel bytes are compared, since the padding carries no meaning.
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(0, std::memcmp(target.data_row(y), source.data_row(y), 15)) << y;
    }
    {
        SCOPED_TRACE("same bytes per pixel, other type: the target takes the source's type");
        freeimage source;
        source = kiv_test::adopt_bitmap(FreeImage_AllocateT(FIT_UINT16, 4, 4));
        // This is a 5-6-5 colour bitmap, also 2 bytes per pixel. Matching size and depth are
        // therefore not enough to keep the target's bitmap; the image type has to match too.
        freeimage target = kiv_test::adopt_bitmap(FreeImage_Allocate(4, 4, 16, 0xF800, 0x07E0, 0x001F));
        ASSERT_EQ(source.bytes_per_pixel(), target.bytes_per_pixel());
        target = source;
        EXPECT_EQ(FreeImage_GetImageType(target.get_bitmap()), FIT_UINT16);
    }
    {
        SCOPED_TRACE("8-bit with another palette: the source's palette comes along");
        // Both images are filled with index 3, so their pixel bytes are equal and the palette
        // entry is the sole difference that the assignment can carry over.
        freeimage source = kiv_test::bitmap_filled(4, 2, 8, {3});
        RGBQUAD* pal = FreeImage_GetPalette(source.get_bitmap());
        pal[3].rgbRed = 250;
        pal[3].rgbGreen = 0;
        pal[3].rgbBlue = 0;
        freeimage target = kiv_test::bitmap_filled(4, 2, 8, {3});
        target = source;
        EXPECT_EQ(FreeImage_GetPalette(target.get_bitmap())[3].rgbRed, 250);
    }
    {
        SCOPED_TRACE("from an empty image");
        freeimage target(2, 2, true);
        target = freeimage();
        EXPECT_FALSE(static_cast<bool>(target));
    }
}

TEST(ImageFreeImage, MoveLeavesSourceEmpty)
{
    freeimage source(3, 3, true);
    source.tags[QStringLiteral("Model")] = QStringLiteral("M");
    source.is_raw = true;
    // Kept to show that both moves below hand over the bitmap itself without copying its pixels.
    const unsigned char* pixels = source.data_row(0);

    freeimage constructed(std::move(source));
    // Reading the source after the move is intended: it must be empty, with its tags gone as well.
    EXPECT_FALSE(static_cast<bool>(source));
    EXPECT_TRUE(source.tags.empty());
    EXPECT_EQ(constructed.data_row(0), pixels);
    EXPECT_TRUE(constructed.is_raw);

    // The target already owns a bitmap, which the move assignment has to replace.
    freeimage assigned(1, 1, false);
    assigned = std::move(constructed);
    EXPECT_FALSE(static_cast<bool>(constructed));
    EXPECT_TRUE(constructed.tags.empty());
    EXPECT_EQ(assigned.data_row(0), pixels);
    EXPECT_EQ(assigned.tags.at(QStringLiteral("Model")), QStringLiteral("M"));
    EXPECT_TRUE(assigned.is_raw);
}

TEST(ImageFreeImage, TheSerialNamesThePixels)
{
    // Renewed by whatever the image does to its own pixels, carried by a
    // move, kept by writes through the row pointers.
    freeimage a(4, 3, true);
    const std::uint64_t first = a.serial();
    a.data_row(0)[0] = 7;
    // Writing through a row pointer goes unnoticed, so a result remembered under this serial may
    // be out of date after such a write.
    EXPECT_EQ(a.serial(), first);

    freeimage copy(a);
    EXPECT_NE(copy.serial(), first);
    const std::uint64_t copied = copy.serial();
    copy = a; // the same layout: the bytes go into the bitmap it has
    EXPECT_NE(copy.serial(), copied);
    // A copy gets a number of its own, even though its pixels equal the source's.
    EXPECT_NE(copy.serial(), first);

    freeimage moved(std::move(a));
    EXPECT_EQ(moved.serial(), first);
    // The emptied source is given a new number, because the old one now belongs to the moved
    // image.
    EXPECT_NE(a.serial(), first);
    freeimage assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.serial(), first);

    // cmsCloseProfile returns a value, so a lambda wraps it to fit the deleter type, which returns
    // void.
    auto srgb = std::unique_ptr<void, void (*)(void*)>(kiv::create_srgb_profile(), [](void* p) { cmsCloseProfile(p); });
    assigned.set_icc_profile(srgb.get());
    EXPECT_EQ(assigned.serial(), first); // a profile is not a pixel
    ASSERT_TRUE(assigned.transform_in_place(assigned.get_icc_profile_transform()));
    const std::uint64_t transformed = assigned.serial();
    EXPECT_NE(transformed, first);
    assigned.convert_to_8_bits();
    EXPECT_NE(assigned.serial(), transformed);
}

TEST(ImageFreeImage, DepthConversions)
{
    {
        SCOPED_TRACE("32 to 8 bits: integer mean, alpha ignored");
        // (10 + 20 + 31) / 3 is 61 / 3, which integer division cuts to 20. Alpha is 0 here and
        // plays no part.
        kiv::image_freeimage img(3, 1, kiv::pixel_argb(0x001f140au)); // B 10, G 20, R 31
        img.convert_to_8_bits();
        EXPECT_EQ(img.bits_per_pixel(), 8);
        EXPECT_EQ(img.data_row(0)[2], 20);
    }
    {
        SCOPED_TRACE("64 to 8 bits: sum of the first three channels / 768");
        freeimage img = kiv_test::adopt_bitmap(FreeImage_AllocateT(FIT_RGBA16, 2, 1));
        auto* p = reinterpret_cast<uint16_t*>(img.data_row(0));
        // 3 x 65535 is 196605, and divided by 768 that is 255 after truncation, so the largest
        // input still fits a byte.
        p[0] = 65535, p[1] = 65535, p[2] = 65535, p[3] = 0;
        img.convert_to_8_bits();
        EXPECT_EQ(img.data_row(0)[0], 255);
    }
    {
        SCOPED_TRACE("24-bit: the 8-bit conversion asserts");
        freeimage img = kiv_test::bitmap_filled(2, 2, 24, {1, 2, 3});
        EXPECT_NE(assertion_text([&] { img.convert_to_8_bits(); }).find("\"bpp==4||bpp==8\""), std::string::npos);
    }
    {
        SCOPED_TRACE("set_bytes_per_pixel round trip and no-op values");
        kiv::image_freeimage img(2, 2, kiv::pixel_argb(0xff102030u));
        // The pairs are the depth asked for and the depth expected, in bytes. One image goes
        // through them in turn, so the order matters: 5 is ignored and leaves the 4 set just
        // before it.
        const int depths[][2] = {{8, 8}, {4, 4}, {5, 4}, {3, 3}, {1, 1}, {6, 6}};
        for (const auto& d : depths) {
            img.set_bytes_per_pixel(d[0]);
            EXPECT_EQ(img.bytes_per_pixel(), d[1]) << d[0];
        }
    }
}

TEST(ImageFreeImage, ToCrossbreed)
{
    {
        SCOPED_TRACE("32-bit: byte copy");
        freeimage img(3, 2, kiv::pixel_argb(0x80402010u));
        // The one different pixel sits in the second row, so a copy that turned the rows upside
        // down would put it in the first and fail.
        img.get(2, 1) = 0x11223344u;
        img.tags[QStringLiteral("x")] = QStringLiteral("y");
        const auto q = img.to_crossbreed();
        ASSERT_EQ(q.size(), QSize(3, 2));
        EXPECT_EQ(q.pixel(0, 0), 0x80402010u);
        EXPECT_EQ(q.pixel(2, 1), 0x11223344u);
        // The conversion carries pixels across but not tags.
        EXPECT_TRUE(q.tags.empty());
        EXPECT_EQ(img.bytes_per_pixel(), 4);
    }
    {
        SCOPED_TRACE("24-bit: converted first, the source unchanged");
        freeimage img = kiv_test::bitmap_filled(3, 2, 24, {10, 20, 30});
        const auto q = img.to_crossbreed();
        // The bytes 10, 20, 30 are blue, green and red in memory, which reads as 1e140a, and the
        // missing alpha is filled with ff.
        EXPECT_EQ(q.pixel(1, 1), 0xff1e140au);
        EXPECT_EQ(img.bytes_per_pixel(), 3);
    }
}

TEST(ImageFreeImage, RowTraitsServeTheStripDriver)
{
    // The driver reaches rows only through image_rows: each strip writes its
    // row numbers, and every pixel of every row must come out right.
    freeimage img(13, 17, true);
    // Height 17 is prime, so strips of equal height greater than one row can't cover it exactly,
    // and an uneven last strip would show if it were dropped.
    kiv::image_threaded_process<kiv::image_freeimage>(img, QRect(0, 0, 13, 17), [](freeimage& i, QRect r) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* row = reinterpret_cast<kiv::pixel_argb*>(kiv::image_rows<kiv::image_freeimage>::row(i, y));
            for (int x = 0; x < 13; ++x)
                row[x] = kiv::pixel_argb(y);
        }
    });
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 13; ++x)
            ASSERT_EQ(img.get(x, y), kiv::pixel_argb(y)) << x << "," << y;
}

} // namespace
