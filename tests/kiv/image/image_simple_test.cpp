/*
 * Checks the image containers that keep their pixels in one packed block aligned to 32 bytes, and
 * their exchange with FreeImage bitmaps and Qt images. The first tests look at the block itself:
 * alignment, spare bytes behind the pixels, empty sizes and byte counts beyond 32 bits. The later
 * ones send pixels from a filled bitmap into 1, 3 or 4 bytes per pixel, or on to a Qt image, and
 * check which tags and flags travel along. The expected bytes are worked out by hand, so a change
 * in rounding, channel order or row padding shows up here.
 */
#include "kiv/base/exception.h"
#include "kiv/image/image_unified.h"
#include "support/freeimage_fixture.h"
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <cstring>
#include <limits>
#include <string>

namespace {

using simple1 = kiv::image_unified<kiv::image_simple<1, unsigned char>>;
using simple3 = kiv::image_unified<kiv::image_simple<3, unsigned char>>;
using simple4 = kiv::image_unified<kiv::image_simple<4, unsigned char>>;
using freeimage = kiv::image_unified<kiv::image_freeimage>;

// The block starts at raw and the pixels at data, which may lie further in to reach a multiple of
// 32. At least 32 bytes must remain behind the last pixel byte. For 37 x 1 pixels of 4 bytes the
// block is 148 + 64 = 212 bytes, so a shift of up to 31 still leaves 33.
template <class Image>
void expect_block_layout(const Image& img, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_NE(img.data, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(img.data) % 32, 0u);
    EXPECT_EQ(img.size, static_cast<int64_t>(img.width) * img.height);
    const size_t block = Image::block_bytes(img.size);
    const unsigned char* block_end = img.raw + block;
    EXPECT_GE(block_end - (img.data + img.byte_count()), 32);
    EXPECT_GE(img.data, img.raw);
}

TEST(ImageSimple, BlocksAreAlignedWithSpareBytes)
{
    // None of these gives a byte count that is a multiple of 32 (17 x 13 is 221 pixels), so the
    // end of the pixels never falls on an aligned address by itself.
    const int sizes[][2] = {{1, 1}, {3, 5}, {17, 13}, {37, 1}};
    for (const auto& s : sizes) {
        expect_block_layout(simple1(s[0], s[1], false), "1 byte");
        expect_block_layout(simple3(s[0], s[1], false), "3 bytes");
        expect_block_layout(simple4(s[0], s[1], false), "4 bytes");
    }
}

TEST(ImageSimple, EmptyImagesHaveNoBlock)
{
    // The negative width matters: -3 x 4 must give size 0, not -12.
    const int sizes[][2] = {{0, 0}, {0, 5}, {7, 0}, {-3, 4}};
    for (const auto& s : sizes) {
        simple4 img(s[0], s[1], true);
        EXPECT_EQ(img.raw, nullptr);
        EXPECT_EQ(img.data, nullptr);
        EXPECT_EQ(img.size, 0);
        simple4 copy(img);
        EXPECT_EQ(copy.raw, nullptr);
        EXPECT_EQ(copy.size, 0);
        EXPECT_TRUE(copy.to_crossbreed().isNull());
    }
}

// The start of a PNG that declares a size and a depth and holds no pixels.
std::vector<unsigned char> png_header(uint32_t width, uint32_t height, unsigned char bit_depth,
                                      unsigned char colour_type)
{
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto be32 = [&png](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            png.push_back(static_cast<unsigned char>(v >> s));
    };
    auto chunk = [&](const char* type, const std::vector<unsigned char>& body) {
        be32(static_cast<uint32_t>(body.size()));
        // The checksum covers the type and the body but not the length, so the start is taken
        // after the length is written. It is an index because the inserts may move the vector's
        // memory.
        const size_t start = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), body.begin(), body.end());
        be32(libdeflate_crc32(0, png.data() + start, png.size() - start));
    };
    std::vector<unsigned char> ihdr;
    for (uint32_t v : {width, height})
        for (int s = 24; s >= 0; s -= 8)
            ihdr.push_back(static_cast<unsigned char>(v >> s));
    // The three zeros are the compression, filter and interlace methods, which complete the 13
    // bytes of the header chunk.
    ihdr.insert(ihdr.end(), {bit_depth, colour_type, 0, 0, 0});
    chunk("IHDR", ihdr);
    // An empty data chunk is enough: libpng stops reading the header part when it meets the first
    // one.
    chunk("IDAT", {});
    return png;
}

TEST(ImageSimple, SizesAreComputedIn64Bits)
{
    // 30000 x 10000 pixels: the byte counts pass 2^31 without wrapping.
    const int64_t pixels = int64_t(30000) * 10000;
    EXPECT_EQ((kiv::image_simple<4, unsigned char>::block_bytes(pixels)), size_t(pixels) * 4 + 64);
    // Four times this count does not fit in 64 bits; it must throw rather than wrap to a small
    // block that later writes would overrun.
    EXPECT_THROW((kiv::image_simple<4, unsigned char>::block_bytes(std::numeric_limits<int64_t>::max())),
                 std::bad_alloc);

    // A 64-bit FreeImage bitmap of that size, header only (no pixel memory).
    kiv::image_freeimage::init();
    // Colour type 6 has four channels, so 16 bits each make 8 bytes per pixel and 2,400,000,000
    // bytes in all, above the 2,147,483,647 an int can hold. The vector must outlive the stream,
    // which reads from it in place.
    std::vector<unsigned char> png = png_header(30000, 10000, 16, 6);
    FIMEMORY* stream = FreeImage_OpenMemory(png.data(), static_cast<DWORD>(png.size()));
    FIBITMAP* header = FreeImage_LoadFromMemory(FIF_PNG, stream, FIF_LOAD_NOPIXELS);
    FreeImage_CloseMemory(stream);
    ASSERT_NE(header, nullptr);
    const auto big = kiv_test::adopt_bitmap(header);
    EXPECT_EQ(big.bytes_per_pixel(), 8);
    EXPECT_EQ(big.size(), pixels * 8);
}

TEST(ImageSimple, CopiesAndMovesOwnTheirPixels)
{
    simple1 a(5, 3, true);
    a.data[7] = 42;
    a.tags[QStringLiteral("Make")] = QStringLiteral("X");
    a.is_tiff = true;

    simple1 copy(a);
    EXPECT_NE(copy.data, a.data);
    EXPECT_EQ(0, std::memcmp(copy.data, a.data, a.byte_count()));
    EXPECT_EQ(copy.tags, a.tags);
    EXPECT_TRUE(copy.is_tiff);

    simple1 assigned(1, 1, true);
    // The target starts as a single pixel, so index 7 exists only if the assignment replaced its
    // block with one of 15 pixels.
    assigned = a;
    EXPECT_EQ(assigned.width, 5);
    EXPECT_EQ(assigned.data[7], 42);
    EXPECT_TRUE(assigned.is_tiff);

    simple1& self = assigned;
    // Assigning an image to itself must not release the pixels before they are copied.
    assigned = self;
    EXPECT_EQ(assigned.data[7], 42);

    simple1 moved(std::move(a));
    EXPECT_EQ(moved.data[7], 42);
    // A moved-from image must be as empty as one made with no size, so that only the new owner
    // frees the block.
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.size, 0);
    EXPECT_TRUE(a.tags.empty());
}

// The pixel's bytes are given in memory order, blue first, and an empty vector leaves the colour
// unspecified.
freeimage bitmap_of(int width, int height, int bpp, const std::vector<unsigned char>& pixel)
{
    return kiv_test::bitmap_filled(width, height, bpp, pixel);
}

TEST(ImageSimple, ConversionsFromFreeImage)
{
    {
        SCOPED_TRACE("24-bit to 4 bytes: opaque, same colours");
        simple4 img(bitmap_of(3, 2, 24, {10, 20, 30}));
        ASSERT_EQ(img.width, 3);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(0, std::memcmp(img.data + i * 4, "\x0a\x14\x1e\xff", 4)) << i;
    }
    {
        SCOPED_TRACE("8-bit grey to 4 bytes: grey, opaque");
        simple4 img(bitmap_of(5, 2, 8, {77}));
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(0, std::memcmp(img.data + i * 4, "\x4d\x4d\x4d\xff", 4)) << i;
    }
    {
        SCOPED_TRACE("32-bit to 1 byte: integer mean of blue, green, red");
        // (10 + 20 + 31) / 3 is 61 / 3, cut to 20. Counting the alpha of 99 as a fourth value
        // would give 40.
        simple1 img(bitmap_of(3, 3, 32, {10, 20, 31, 99}));
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(img.data[i], 20) << i;
    }
    {
        SCOPED_TRACE("8-bit of width 5 to 1 byte: rows without padding");
        // FreeImage pads rows to 4 bytes, so these 5-byte rows take 8 in the bitmap. The copy must
        // drop the padding: 15 bytes, not 24.
        simple1 img(bitmap_of(5, 3, 8, {200}));
        ASSERT_EQ(img.size, 15);
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ(img.data[i], 200) << i;
    }
    {
        SCOPED_TRACE("24-bit to 3 bytes");
        simple3 img(bitmap_of(3, 2, 24, {1, 2, 3}));
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(0, std::memcmp(img.data + i * 3, "\x01\x02\x03", 3)) << i;
    }
}

TEST(ImageSimple, UnsupportedConversionsAreRefused)
{
    struct cas {
        const char* what;
        int bpp;
        std::vector<unsigned char> pixel;
    };
    const cas three_byte_cases[] = {{"32-bit", 32, {1, 2, 3, 4}}, {"8-bit", 8, {5}}};
    for (const auto& c : three_byte_cases) {
        SCOPED_TRACE(c.what);
        // Caught by hand instead of with EXPECT_THROW so that the message can be compared too.
        try {
            simple3 img(bitmap_of(4, 4, c.bpp, c.pixel));
            ADD_FAILURE() << "no exception";
        } catch (const kiv::exception& e) {
            EXPECT_STREQ(e.what(), "ERROR: unsupported image conversion.");
        }
    }
    // 1-bit rows are shorter than width bytes: refused instead of read past.
    EXPECT_THROW(simple1 img(bitmap_of(40, 4, 1, {})), kiv::exception);
}

TEST(ImageSimple, PlainToCrossbreedCopiesBytes)
{
    simple4 img(3, 2, false);
    for (int i = 0; i < 24; ++i)
        img.data[i] = static_cast<unsigned char>(i * 7);
    img.tags[QStringLiteral("a")] = QStringLiteral("b");
    const auto q = img.to_crossbreed();
    ASSERT_EQ(q.width(), 3);
    ASSERT_EQ(q.height(), 2);
    EXPECT_EQ(q.format(), QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y)
        EXPECT_EQ(0, std::memcmp(q.constScanLine(y), img.row(y), 12)) << y;
    // The tags stay behind on this road, whereas the conversion from a FreeImage image keeps them.
    EXPECT_TRUE(q.tags.empty());
}

TEST(ImageSimple, SimpleFromUnifiedFreeImageCarriesTags)
{
    freeimage f(bitmap_of(2, 2, 32, {3, 6, 9, 255}));
    f.tags[QStringLiteral("Orientation")] = QStringLiteral("Rotate 90 CW");
    f.is_jpeg = true;
    simple1 grey(f);
    // The last of the four pixels: (3 + 6 + 9) / 3 = 6, the alpha left out.
    EXPECT_EQ(grey.data[3], 6);
    EXPECT_EQ(grey.tags, f.tags);
    EXPECT_TRUE(grey.is_jpeg);
}

} // namespace
