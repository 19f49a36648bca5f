/*
 * Checks that images become PNG blocks in memory and come back without loss, with libspng and
 * FreeImage's libpng as independent readers. The image tests mostly start from a byte pattern that
 * depends on column, row and channel, so swapped channels, flipped rows or a wrong row step show
 * as a mismatch. Other tests call the encoder directly, decode files written by FreeImage, or feed
 * broken blocks to filled images. Loading prints to standard output, so tests that check or hide
 * that text create the capture before the call. The last test stands apart and maps file names to
 * format numbers.
 */
#include "kiv/io/fpng.h"
#include "kiv/io/freeimage_file_type.h"
#include "kiv/image/icc.h"
#include "kiv/image/image_unified.h"
#include "support/freeimage_fixture.h"
#include "support/png_inspect.h"
#include "support/std_stream_capture.h"
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using simple3 = kiv::image_unified<kiv::image_simple<3, unsigned char>>;
using simple4 = kiv::image_unified<kiv::image_simple<4, unsigned char>>;
using crossbreed = kiv::image_unified<kiv::image_crossbreed>;
using freeimage = kiv::image_unified<kiv::image_freeimage>;

// Pixel (x, y), byte c of a test pattern; pixel (0, 0) is B 1, G 2, R 3, A 4.
unsigned char pattern(int x, int y, int c)
{
    // The cast wraps at 256: pixel (1, 0) is 37, 108, 179, 250, while byte 3 of pixel (3, 0) is
    // 111 + 213 = 324, stored as 68. The factors differ, so exchanging x, y or c changes the
    // value.
    return x == 0 && y == 0 ? static_cast<unsigned char>(c + 1) : static_cast<unsigned char>(x * 37 + y * 11 + c * 71);
}

// Gives the start of row y, counted from the top, for image types that name this access
// differently. The choice must be made with if constexpr: a plain if would compile the calls Img
// does not have.
template <class Img>
unsigned char* row_of(Img& img, int y)
{
    if constexpr (std::is_same<Img, freeimage>::value)
        return img.data_row(y);
    else if constexpr (std::is_same<Img, crossbreed>::value)
        return img.scanLine(y);
    else
        return img.row(y);
}

// Here bpp counts bytes per pixel, not bits. Bytes are written pixel by pixel, so padding at the
// end of a row is left alone.
template <class Img>
void fill_pattern(Img& img, int w, int h, int bpp)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < bpp; ++c)
                row_of(img, y)[x * bpp + c] = pattern(x, y, c);
}

// Reads w by h pixels without asking the image for its size. For a freshly decoded image, compare
// the width first and let && stop the read when it differs.
template <class Img>
bool same_pixels(Img& img, int w, int h, int bpp)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < bpp; ++c)
                if (row_of(img, y)[x * bpp + c] != pattern(x, y, c))
                    return false;
    return true;
}

// What two independent decoders (libspng directly, FreeImage's libpng) read
// must be the pattern with red and blue exchanged; alpha 255 for 3 bytes.
void expect_decoders_agree(const kiv::memory_plain<char>& png, int w, int h, int bpp)
{
    // A failed ASSERT leaves only this helper; the calling test goes on with its next statement.
    ASSERT_FALSE(png.empty());
    const auto spng = kiv_test::inspect_png(png.data, size_t(png.size));
    ASSERT_TRUE(spng.ok);
    ASSERT_EQ(spng.width, unsigned(w));
    ASSERT_EQ(spng.height, unsigned(h));
    FIMEMORY* mem = FreeImage_OpenMemory(reinterpret_cast<BYTE*>(png.data), DWORD(png.size));
    FIBITMAP* lib = FreeImage_LoadFromMemory(FIF_PNG, mem, 0);
    // The stream merely wraps the block's bytes, and the loaded bitmap has its own pixels, so the
    // stream can be closed before the result is looked at.
    FreeImage_CloseMemory(mem);
    ASSERT_NE(lib, nullptr);
    // The file must keep the channel count of the image, 24 bits for three bytes and 32 for four.
    // The step of x * bpp below also relies on it.
    ASSERT_EQ(FreeImage_GetBPP(lib), unsigned(bpp * 8));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* s = &spng.rgba[(size_t(y) * w + x) * 4];
            // FreeImage stores the bottom row first, so picture row y is scan line h - 1 - y. The
            // libspng result starts at the top and has four bytes a pixel whatever the file holds.
            const BYTE* f = FreeImage_GetScanLine(lib, h - 1 - y) + x * bpp;
            const unsigned char b = pattern(x, y, 0), g = pattern(x, y, 1), r = pattern(x, y, 2);
            const unsigned char a = bpp == 4 ? pattern(x, y, 3) : 255;
            ASSERT_TRUE(s[0] == r && s[1] == g && s[2] == b && s[3] == a) << x << "," << y;
            // The FI_RGBA constants give the byte position of a channel on this platform. Alpha is
            // left out here because a 24-bit bitmap has no such byte.
            ASSERT_TRUE(f[FI_RGBA_RED] == r && f[FI_RGBA_GREEN] == g && f[FI_RGBA_BLUE] == b) << x << "," << y;
        }
    FreeImage_Unload(lib);
}

TEST(PngMemory, RoundTripThroughAnyDecoder)
{
    // At three bytes a pixel these widths give rows of 3, 9, 39 and 51 bytes, none a multiple of
    // four. FreeImage pads such rows, so code that steps by w * 3 instead of the real row distance
    // fails here.
    const int widths[] = {1, 3, 13, 17};
    for (int w : widths) {
        const int h = 3;
        SCOPED_TRACE(w);
        {
            simple3 img(w, h, false);
            fill_pattern(img, w, h, 3);
            const auto png = img.save_to_memory_fpng();
            expect_decoders_agree(png, w, h, 3);
            simple3 back;
            EXPECT_TRUE(back.load_from_memory_fpng(png));
            EXPECT_TRUE(back.width == w && back.height == h && same_pixels(back, w, h, 3));
        }
        {
            simple4 img(w, h, false);
            fill_pattern(img, w, h, 4);
            const auto png = img.save_to_memory_fpng();
            expect_decoders_agree(png, w, h, 4);
            simple4 back;
            EXPECT_TRUE(back.load_from_memory_fpng(png));
            EXPECT_TRUE(back.width == w && back.height == h && same_pixels(back, w, h, 4));
        }
        {
            crossbreed img(w, h, false);
            fill_pattern(img, w, h, 4);
            const auto png = img.save_to_memory_fpng();
            expect_decoders_agree(png, w, h, 4);
            crossbreed back;
            EXPECT_TRUE(back.load_from_memory_fpng(png));
            EXPECT_TRUE(back.width() == w && back.height() == h && same_pixels(back, w, h, 4));
        }
        for (int bpp : {3, 4}) {
            freeimage img = kiv_test::bitmap_filled(w, h, bpp * 8, {});
            fill_pattern(img, w, h, bpp);
            const auto png = img.save_to_memory_fpng();
            expect_decoders_agree(png, w, h, bpp);
            // Only the four-byte bitmap is read back into this type; the three-byte file is
            // checked by the two outside decoders alone.
            if (bpp == 4) {
                freeimage back;
                EXPECT_TRUE(back.load_from_memory_fpng(png));
                EXPECT_EQ(back.bits_per_pixel(), 32);
                EXPECT_TRUE(back.width() == w && same_pixels(back, w, h, 4));
            }
        }
    }
}

TEST(PngMemory, BothEncoderModesAreLosslessAndSlowerIsSmaller)
{
    const int w = 301, h = 67;
    for (int channels : {3, 4}) {
        // Tightly packed rows with no padding, as the encoder takes them: 301 * 3 = 903 bytes a
        // row for three channels.
        std::vector<std::uint8_t> pixels(size_t(w) * h * channels);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < channels; ++c)
                    pixels[(size_t(y) * w + x) * channels + c] =
                        static_cast<std::uint8_t>((x * (c + 1) + y * 3 + ((x * 7919 + y * 104729) % 13)) & 0xff);
        // Indexed by the flags value itself, so the loop below may only use 0 and 1.
        size_t sizes[2] = {0, 0};
        for (std::uint32_t flags : {0u, 1u}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, flags " << flags);
            std::vector<std::uint8_t> png;
            ASSERT_TRUE(kiv::fpng::fpng_encode_image_to_memory(pixels.data(), w, h, channels, png, flags));
            sizes[flags] = png.size();
            std::vector<std::uint8_t> decoded;
            std::uint32_t dw = 0, dh = 0, in_file = 0;
            ASSERT_EQ(kiv::fpng::fpng_decode_memory(png.data(), png.size(), decoded, dw, dh, in_file, channels),
                      kiv::fpng::FPNG_DECODE_SUCCESS);
            EXPECT_EQ(in_file, unsigned(channels));
            EXPECT_TRUE(decoded == pixels);
        }
        // Flag 1 has to pay for its extra work with a strictly smaller file. The gradient with a
        // small disturbance of 0 to 12 leaves something to compress.
        EXPECT_LT(sizes[1], sizes[0]);
    }
}

TEST(PngMemory, LongImageDataIsSplitIntoSeveralChunks)
{
    // Noise does not compress: well over 8 MiB of image data.
    const int w = 1500, h = 1500;
    // 1500 * 1500 * 4 = 9,000,000 bytes, against 8,388,608 for 8 MiB.
    std::vector<std::uint8_t> pixels(size_t(w) * h * 4);
    std::uint32_t state = 99;
    for (auto& b : pixels) {
        // A fixed seed and wrapping unsigned arithmetic give the same noise in every run. The top
        // byte is used because the low bits of such a generator repeat after short periods and
        // could compress.
        state = state * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(kiv::fpng::fpng_encode_image_to_memory(pixels.data(), w, h, 4, png, 0));
    int idat = 0;
    // Starts after the 8-byte signature. The condition keeps the length and type fields inside the
    // block before they are read.
    for (size_t at = 8; at + 8 <= png.size();) {
        const size_t length = (size_t(png[at]) << 24) | (size_t(png[at + 1]) << 16) | (size_t(png[at + 2]) << 8) | png[at + 3];
        idat += std::memcmp(&png[at + 4], "IDAT", 4) == 0;
        // The length counts the data alone; length, type and checksum fields add 12. The 13-byte
        // header chunk at 8 thus leads to the next chunk at 33.
        at += length + 12;
    }
    EXPECT_GT(idat, 1);
    const auto decoded = kiv_test::inspect_png(png.data(), png.size());
    ASSERT_TRUE(decoded.ok);
    // The encoder called directly takes red first, as the decoder returns it, so no channels are
    // exchanged here, unlike with the image types.
    EXPECT_TRUE(decoded.rgba == pixels);
    FIMEMORY* mem = FreeImage_OpenMemory(png.data(), DWORD(png.size()));
    FIBITMAP* lib = FreeImage_LoadFromMemory(FIF_PNG, mem, 0);
    FreeImage_CloseMemory(mem);
    ASSERT_NE(lib, nullptr);
    // The last scan line is the top row of the picture, so its first pixel matches the first four
    // bytes of the input.
    const BYTE* top = FreeImage_GetScanLine(lib, h - 1);
    EXPECT_TRUE(top[FI_RGBA_RED] == pixels[0] && top[FI_RGBA_BLUE] == pixels[2] && top[FI_RGBA_ALPHA] == pixels[3]);
    FreeImage_Unload(lib);
}

// PNGs of other writers (libpng through FreeImage), each decoded into 4 bytes.
TEST(PngMemory, DecodesPngsOfEveryKind)
{
    // One source picture and what the decoder must make of it. The bitmap that make returns
    // belongs to the loop, which unloads it. The flags go to FreeImage's PNG writer,
    // channels_in_file is the count the decoder prints, and expected is written as alpha, red,
    // green, blue from the high byte down.
    struct cas {
        const char* what;
        std::function<FIBITMAP*()> make;
        int flags;
        std::uint32_t channels_in_file;
        kiv::pixel_argb expected; // pixel (1, 0)
    };
    const cas cases[] = {
        {"palette with transparency",
         [] {
             FIBITMAP* b = FreeImage_Allocate(4, 2, 8);
             RGBQUAD* pal = FreeImage_GetPalette(b);
             for (int i = 0; i < 256; ++i)
                 pal[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
             BYTE alpha[256];
             for (int i = 0; i < 256; ++i)
                 alpha[i] = BYTE(i == 7 ? 100 : 255);
             FreeImage_SetTransparencyTable(b, alpha, 256);
             for (int y = 0; y < 2; ++y)
                 std::memset(FreeImage_GetScanLine(b, y), 7, FreeImage_GetPitch(b));
             return b;
         },
         0, 4, 0x6403f807u},
        {"grey 8-bit",
         [] {
             FIBITMAP* b = FreeImage_Allocate(4, 2, 8);
             RGBQUAD* pal = FreeImage_GetPalette(b);
             // An even ramp from black to white lets the writer store grey instead of a palette,
             // hence one channel. Index 90 is 0x5a in all three colours.
             for (int i = 0; i < 256; ++i)
                 pal[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
             for (int y = 0; y < 2; ++y)
                 std::memset(FreeImage_GetScanLine(b, y), 90, FreeImage_GetPitch(b));
             return b;
         },
         0, 1, 0xff5a5a5au},
        {"grey 16-bit",
         [] {
             // Sixteen-bit samples are cut to their high byte, so 0x1234 becomes 0x12.
             FIBITMAP* b = FreeImage_AllocateT(FIT_UINT16, 4, 2);
             for (int y = 0; y < 2; ++y)
                 for (int x = 0; x < 4; ++x)
                     reinterpret_cast<std::uint16_t*>(FreeImage_GetScanLine(b, y))[x] = 0x1234;
             return b;
         },
         0, 1, 0xff121212u},
        {"RGB 16-bit, interlaced",
         [] {
             // Shows that samples are cut and not rescaled: 0xA000 / 257 is about 159.4 and would
             // round to 0x9f, but 0xa0 is expected.
             FIBITMAP* b = FreeImage_AllocateT(FIT_RGB16, 4, 2);
             for (int y = 0; y < 2; ++y)
                 for (int x = 0; x < 4; ++x)
                     reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(b, y))[x] = {0xA000, 0x5000, 0x2000};
             return b;
         },
         PNG_INTERLACED, 3, 0xffa05020u},
        {"RGBA 8-bit",
         [] {
             FIBITMAP* b = FreeImage_Allocate(4, 2, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
             for (int y = 0; y < 2; ++y)
                 for (int x = 0; x < 4; ++x)
                     reinterpret_cast<std::uint32_t*>(FreeImage_GetScanLine(b, y))[x] = 0x80102030u;
             // The colour must come back unchanged beside an alpha of 0x80; multiplying it by
             // alpha would halve the channels.
             return b;
         },
         0, 4, 0x80102030u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FIBITMAP* b = c.make();
        FIMEMORY* mem = FreeImage_OpenMemory();
        ASSERT_TRUE(FreeImage_SaveToMemory(FIF_PNG, b, mem, c.flags));
        BYTE* data = nullptr;
        DWORD size = 0;
        // This hands out a pointer into the stream's own buffer, which ends with the stream. The
        // bytes are therefore copied before FreeImage_CloseMemory.
        FreeImage_AcquireMemory(mem, &data, &size);
        kiv::memory_plain<char> png(size);
        std::memcpy(png.data, data, size);
        FreeImage_CloseMemory(mem);
        FreeImage_Unload(b);

        simple4 img;
        std_stream_capture capture;
        ASSERT_TRUE(img.load_from_memory_fpng(png));
        const auto out = capture.take();
        // The text is compared exactly, including the space before the line end. The count is that
        // of the file: 1 for grey, although the image gets four bytes a pixel.
        EXPECT_EQ(out.out.toStdString(), "w: 4 h: 2 channels: " + std::to_string(c.channels_in_file) + " \n");
        kiv::pixel_argb p;
        // Four bytes into the top row is pixel (1, 0).
        std::memcpy(&p, img.row(0) + 4, 4);
        EXPECT_EQ(p, c.expected) << std::hex << p;
    }
}

TEST(PngMemory, FailedDecodeLeavesTheImageAsItWas)
{
    simple4 good_source(2, 2, false);
    fill_pattern(good_source, 2, 2, 4);
    const auto good = good_source.save_to_memory_fpng();
    // The cut removes the 12-byte end chunk and 8 bytes before it.
    kiv::memory_plain<char> truncated(good.size - 20);
    std::memcpy(truncated.data, good.data, size_t(truncated.size));
    kiv::memory_plain<char> corrupted(good);
    corrupted.data[good.size - 30] ^= 0x55; // inside the image data: checksum fails
    kiv::memory_plain<char> garbage(100);
    std::memset(garbage.data, 0x42, 100);

    const kiv::memory_plain<char>* blocks[] = {&truncated, &corrupted, &garbage};
    for (const auto* block : blocks) {
        // The targets are 3 x 2 while the source of the broken files is 2 x 2. A load that took
        // over the new size before failing would be noticed by its width.
        simple3 s3(3, 2, false);
        fill_pattern(s3, 3, 2, 3);
        simple4 s4(3, 2, false);
        fill_pattern(s4, 3, 2, 4);
        crossbreed cb(3, 2, false);
        fill_pattern(cb, 3, 2, 4);
        freeimage fi = kiv_test::bitmap_filled(3, 2, 32, {});
        fill_pattern(fi, 3, 2, 4);
        std_stream_capture capture;
        EXPECT_FALSE(s3.load_from_memory_fpng(*block));
        EXPECT_FALSE(s4.load_from_memory_fpng(*block));
        EXPECT_FALSE(cb.load_from_memory_fpng(*block));
        EXPECT_FALSE(fi.load_from_memory_fpng(*block));
        capture.take();
        EXPECT_TRUE(s3.width == 3 && same_pixels(s3, 3, 2, 3));
        EXPECT_TRUE(s4.width == 3 && same_pixels(s4, 3, 2, 4));
        EXPECT_TRUE(cb.width() == 3 && same_pixels(cb, 3, 2, 4));
        EXPECT_TRUE(fi.width() == 3 && same_pixels(fi, 3, 2, 4));
    }
    {
        SCOPED_TRACE("an empty block returns false at once and prints nothing");
        simple4 s4(3, 2, false);
        fill_pattern(s4, 3, 2, 4);
        std_stream_capture capture;
        EXPECT_FALSE(s4.load_from_memory_fpng(kiv::memory_plain<char>()));
        EXPECT_TRUE(capture.take().out.isEmpty());
        EXPECT_TRUE(same_pixels(s4, 3, 2, 4));
    }
}

TEST(PngMemory, LayoutsWithoutAPngAndChannelCounts)
{
    // An image without pixels gives an empty block, not a PNG of size zero. The same answer is
    // expected below for one-channel images and for 16-bit channels.
    EXPECT_TRUE(simple4().save_to_memory_fpng().empty());
    EXPECT_TRUE(crossbreed().save_to_memory_fpng().empty());
    EXPECT_TRUE(freeimage().save_to_memory_fpng().empty());
    kiv::image_unified<kiv::image_simple<1, unsigned char>> grey(4, 4, true);
    EXPECT_TRUE(grey.save_to_memory_fpng().empty());
    freeimage deep = kiv_test::adopt_bitmap(FreeImage_AllocateT(FIT_RGBA16, 4, 4));
    EXPECT_TRUE(deep.save_to_memory_fpng().empty());

    simple3 rgb(2, 1, false);
    fill_pattern(rgb, 2, 1, 3);
    const auto png = rgb.save_to_memory_fpng();
    // The PNG itself is good, as the next load proves; it is the one-channel image type that
    // refuses it.
    EXPECT_FALSE(grey.load_from_memory_fpng(png));
    simple4 four;
    ASSERT_TRUE(four.load_from_memory_fpng(png));
    // A file without alpha fills the fourth byte with 255. Byte 2 is red, which the pattern sets
    // to 3 at (0, 0).
    EXPECT_EQ(four.row(0)[3], 255);
    EXPECT_EQ(four.row(0)[2], 3);

    {
        SCOPED_TRACE("a FreeImage image keeps its profile through memory");
        freeimage img = kiv_test::bitmap_filled(2, 2, 32, {10, 20, 30, 255});
        cmsHPROFILE srgb = kiv::create_srgb_profile();
        img.set_icc_profile(static_cast<void*>(srgb));
        cmsCloseProfile(srgb);
        freeimage back;
        // The PNG block is a temporary and is gone after this statement, so the profile and pixels
        // checked below must be held by the image itself.
        ASSERT_TRUE(back.load_from_memory_fpng(img.save_to_memory_fpng()));
        ASSERT_NE(back.get_icc_profile(), nullptr);
        EXPECT_EQ(back.get_icc_profile()->size, img.get_icc_profile()->size);
        EXPECT_NE(back.get_icc_profile_transform(), nullptr);
        // The fill is blue 10, green 20, red 30, which reads 0x1e140a below the alpha of 0xff.
        EXPECT_EQ(back.get(1, 1), 0xff1e140au);
    }
}

TEST(FileTypeTable, NamesMapToFormats)
{
    // A file name and the FreeImage format number expected for it, with -1 for no match. The rows
    // cover upper and mixed case, several dots, no dot, an unlisted ending and a dot that belongs
    // to the directory.
    struct cas {
        const char* name;
        int format;
    };
    const cas cases[] = {
        {"photo.JPG", 2},      {"scan.Tif", 18},         {"picture.jpg2", 31}, {"a.b.webp", 35},
        {"none", -1},          {"archive.zip", -1},      {"x.jfif", 2},        {"x.PNG", 13},
        {"x.rgba", 28},        {"x.iff", 5},             {"x.wdp", 36},        {"dir.png/file", -1},
    };
    for (const auto& c : cases) {
        std_stream_capture capture;
        EXPECT_EQ(kiv::FreeImage_get_file_type(QString::fromLatin1(c.name)), c.format) << c.name;
        const auto out = capture.take();
        // One line is printed for each lookup, also when the name has no known ending.
        EXPECT_TRUE(out.out.startsWith("ending: ")) << out.out.toStdString();
        EXPECT_EQ(out.out.count('\n'), 1);
    }
}

} // namespace
