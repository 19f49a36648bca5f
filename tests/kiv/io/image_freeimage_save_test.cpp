/*
 * Checks how kiv::image_freeimage turns a quality number into encoder flags, and what its save
 * puts on disk. The save tests build small pictures in memory, write them into a temporary folder
 * and read them back through FreeImage, libtiff, a PNG inspector or a raw byte scan, so the result
 * isn't judged by save's return value alone. A snapshot taken before and after a save shows
 * whether the image itself was touched. Failed saves must return false, leave no file and raise no
 * critical box.
 */
#include "kiv/image/icc.h"
#include "kiv/image/image_unified.h"
#include "kiv/base/critical_box.h"
#include "support/freeimage_fixture.h"
#include "support/png_inspect.h"
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using freeimage = kiv::image_unified<kiv::image_freeimage>;

TEST(FreeImageSave, FlagTables)
{
    struct cas {
        int format;
        int quality;
        int flags;
    };
    // A JPEG quality is clamped to 0..100 and sits in the low byte: 150 gives 0x64, 83 gives 0x53,
    // -7 gives 0, but exactly -1 counts as 100. PNG takes quality / 10, capped at 9, as its
    // compression level, so 55 gives 5; qualities 5 and 9 select the no-compression flag instead,
    // and -1 gives level 1. TIFF gets the same flag whatever the quality.
    const cas cases[] = {
        {FIF_JPEG, -1, 0x8064}, {FIF_JPEG, 0, 0x8000},   {FIF_JPEG, 150, 0x8064}, {FIF_JPEG, -7, 0x8000},
        {FIF_JPEG, 83, 0x8053}, {FIF_TIFF, -1, 0x4000},  {FIF_TIFF, 0, 0x4000},   {FIF_TIFF, 100, 0x4000},
        {FIF_PNG, 5, 0x100},    {FIF_PNG, 9, 0x100},     {FIF_PNG, 10, 1},        {FIF_PNG, 40, 4},
        {FIF_PNG, 55, 5},       {FIF_PNG, 100, 9},       {FIF_PNG, -1, 1},        {FIF_BMP, 80, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kiv::image_freeimage::save_flags(c.format, c.quality), c.flags) << c.format << " q " << c.quality;

    // The lists meet at 49 and 50 to pin the threshold. Here -1 lands on the slower side, though
    // for JPEG it stands for the highest quality.
    const int slower[] = {-1, 0, 40, 49};
    const int faster[] = {50, 83, 100};
    for (int q : slower)
        EXPECT_EQ(kiv::image_freeimage::fpng_save_flags(q), 1u) << q;
    for (int q : faster)
        EXPECT_EQ(kiv::image_freeimage::fpng_save_flags(q), 0u) << q;
}

// Made once: a profile's header carries its creation time, so two profiles
// made a second apart differ in those bytes.
QByteArray srgb_bytes()
{
    static const QByteArray bytes = [] {
        cmsHPROFILE p = kiv::create_srgb_profile();
        const QByteArray b = kiv::profile_bytes(p);
        cmsCloseProfile(p);
        return b;
    }();
    return bytes;
}

// Every byte of every row, the depth and the ICC block: what must not change.
QByteArray snapshot(const kiv::image_freeimage& img)
{
    QByteArray all = QByteArray::number(img.bits_per_pixel()) + ":";
    // Pixel bytes only, so padding at the end of a row can't cause a false difference: 48 pixels
    // at 24 bits give 144. For a zero width this is 0 and no pixel bytes are added.
    const int row_bytes = img.width() * img.bits_per_pixel() / 8;
    for (int y = 0; y < img.height(); ++y)
        all.append(reinterpret_cast<const char*>(img.data_row(y)), row_bytes);
    FIICCPROFILE* block = img.get_icc_profile();
    if (block && block->data)
        all.append(static_cast<const char*>(block->data), int(block->size));
    return all;
}

// A picture with a distinct top row: the top row's first pixel is B 1, G 2,
// R 3, A 4 (or its 16-bit counterpart); everything else a smooth ramp.
freeimage make_image(int bits, bool with_profile)
{
    const int w = 48, h = 40;
    // Four 16-bit samples are a FreeImage type of their own, not just another bitmap depth, so the
    // 64-bit picture has to come from FreeImage_AllocateT.
    freeimage img = bits == 64 ? kiv_test::adopt_bitmap(FreeImage_AllocateT(FIT_RGBA16, w, h))
                               : kiv_test::bitmap_filled(w, h, bits, {});
    const int bpp = bits / 8;
    for (int y = 0; y < h; ++y) {
        unsigned char* row = img.data_row(y);
        // At 32 bits the ramp peaks at 2 * 47 + 39 + 30 * 3 = 223; the eight bytes of a 64-bit
        // pixel can pass 255, and the cast wraps them. Row 0 is a flat 200, while pixel 1 of row
        // 39 starts at 2 + 39 = 41, so a file written upside down shows up.
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < bpp; ++c)
                row[x * bpp + c] = static_cast<unsigned char>(y == 0 ? 200 : 2 * x + y + 30 * c);
    }
    // Little-endian storage puts the bytes 1, 2, 3, 4 in memory in that order, all different so
    // that any swapped channel is seen. At other depths the first pixel stays 200 like the rest of
    // its row.
    if (bits == 32)
        img.get(0, 0) = 0x04030201u;
    if (with_profile) {
        const QByteArray icc = srgb_bytes();
        FreeImage_CreateICCProfile(img.get_bitmap(), const_cast<char*>(icc.constData()), icc.size());
    }
    return img;
}

int tiff_compression(const QString& path)
{
    TIFF* t = TIFFOpen(path.toUtf8().constData(), "r");
    if (!t)
        return -1;
    // TIFFGetField is variadic and writes this tag through a 16-bit pointer, so the variable must
    // have exactly this width.
    std::uint16_t compression = 0;
    TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
    TIFFClose(t);
    return compression;
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty folder that is
// removed with the object, and file names can't clash between tests.
class FreeImageSaveFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(FreeImageSaveFiles, WritesEachFormatAndLeavesTheImageUnchanged)
{
    struct cas {
        const char* name;
        int bits;
        bool profile;
        int quality;
        kiv::save_libraries writer;
        FREE_IMAGE_FORMAT format; // of the written file
        unsigned written_bits;    // as FreeImage reads the file back
        bool top_row_exact;       // lossless: the top row reads back as it was
    };
    // The extension picks the format: q0.jpg and deep.tif ask for the fpng writer and still become
    // JPEG and TIFF. Qualities 60 and 40 fall on either side of the threshold in fpng_save_flags,
    // so both its modes are written. The deep images come back with 24 bits, so their rows can't
    // be compared byte for byte with the 64-bit source.
    const cas cases[] = {
        {"q-1.jpg", 32, false, -1, kiv::save_libraries::freeimage, FIF_JPEG, 24, false},
        {"q0.jpg", 24, true, 0, kiv::save_libraries::fpng, FIF_JPEG, 24, false},
        {"q5.png", 32, false, 5, kiv::save_libraries::freeimage, FIF_PNG, 32, true},
        {"q100.png", 32, false, 100, kiv::save_libraries::freeimage, FIF_PNG, 32, true},
        {"lzw.tif", 32, false, 90, kiv::save_libraries::freeimage, FIF_TIFF, 32, true},
        {"deep.png", 64, true, 80, kiv::save_libraries::freeimage, FIF_PNG, 24, false},
        {"deep.tif", 64, false, 80, kiv::save_libraries::fpng, FIF_TIFF, 24, false},
        {"fast.png", 32, true, 60, kiv::save_libraries::fpng, FIF_PNG, 32, true},
        {"slow.png", 32, true, 40, kiv::save_libraries::fpng, FIF_PNG, 32, true},
        {"rgb.png", 24, false, 40, kiv::save_libraries::fpng, FIF_PNG, 24, true},
        {"plain.bmp", 32, false, 40, kiv::save_libraries::freeimage, FIF_BMP, 32, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const freeimage img = make_image(c.bits, c.profile);
        const QByteArray before = snapshot(img);
        const QString file = path(c.name);
        // A failed save ends the whole test here, because the blocks after the loop open these
        // files by name.
        ASSERT_TRUE(img.save(file, c.quality, c.writer));
        EXPECT_EQ(snapshot(img), before);

        FIBITMAP* back = FreeImage_Load(c.format, file.toUtf8().constData(), 0);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(FreeImage_GetFileType(file.toUtf8().constData(), 0), c.format);
        EXPECT_EQ(FreeImage_GetBPP(back), c.written_bits);
        if (c.top_row_exact) {
            // FreeImage's last scan line is the picture's top row.
            const unsigned char* top = FreeImage_GetScanLine(back, FreeImage_GetHeight(back) - 1);
            // Bytes 4 to 11 lie beyond the first pixel and within the run of 200s, at 24 and 32
            // bits alike.
            EXPECT_EQ(0, std::memcmp(top + 4, img.data_row(0) + 4, 8)) << "row order";
        }
        FreeImage_Unload(back);
    }

    {
        SCOPED_TRACE("PNG quality 5 is stored uncompressed, 100 compressed hard; TIFF always LZW");
        // The raw pixels take 7680 bytes, and a stored PNG adds a filter byte per row plus its
        // chunks, so it must come out larger.
        EXPECT_GT(QFileInfo(path("q5.png")).size(), 48 * 40 * 4);
        EXPECT_LT(QFileInfo(path("q100.png")).size(), 48 * 40 * 4 / 2);
        EXPECT_EQ(tiff_compression(path("lzw.tif")), COMPRESSION_LZW);
        EXPECT_EQ(tiff_compression(path("deep.tif")), COMPRESSION_LZW);
    }
    {
        SCOPED_TRACE("the profile travels with the fast PNG and with the 24-bit copy of a deep image");
        // The first two files come from the fpng writer and deep.png from FreeImage, so both
        // routes have to carry the profile byte for byte.
        for (const char* name : {"fast.png", "slow.png", "deep.png"}) {
            QFile f(path(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            const auto png = kiv_test::inspect_png(bytes.constData(), size_t(bytes.size()));
            ASSERT_TRUE(png.ok) << name;
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(png.icc.data()), int(png.icc.size())), srgb_bytes())
                << name;
        }
    }
    {
        SCOPED_TRACE("B1 G2 R3 A4 through the fast route reads back as R3 G2 B1 A4");
        for (const char* name : {"fast.png", "slow.png"}) {
            QFile f(path(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            const auto png = kiv_test::inspect_png(bytes.constData(), size_t(bytes.size()));
            ASSERT_TRUE(png.ok);
            EXPECT_EQ(png.width, 48u);
            // Type 6 is RGB with alpha, so the fourth channel was kept in the file.
            EXPECT_EQ(png.colour_type, 6);
            EXPECT_EQ(png.rgba[0], 3);
            EXPECT_EQ(png.rgba[1], 2);
            EXPECT_EQ(png.rgba[2], 1);
            EXPECT_EQ(png.rgba[3], 4);
        }
    }
}

TEST_F(FreeImageSaveFiles, RefusalsAndFailuresWriteNothingAndChangeNothing)
{
    int boxes = 0;
    // Counts the boxes instead of showing them; the total must stay 0, as save reports these
    // failures through its return value only.
    kiv::critical_box_hook = [&boxes](const QString&, const QString&) { ++boxes; };
    struct cas {
        const char* what;
        freeimage image;
        QString file;
        kiv::save_libraries writer;
    };
    const QString missing_dir = dir.filePath("no/such/dir/");
    cas cases[] = {
        {"empty image, FreeImage", freeimage(), path("empty.png"), kiv::save_libraries::freeimage},
        {"empty image, fast PNG", freeimage(), path("empty2.png"), kiv::save_libraries::fpng},
        {"zero width", freeimage(0, 5, true), path("zero.png"), kiv::save_libraries::fpng},
        {"unknown extension", make_image(32, false), path("picture.xyz"), kiv::save_libraries::freeimage},
        {"folder missing, FreeImage", make_image(32, false), missing_dir + "a.png", kiv::save_libraries::freeimage},
        {"folder missing, fast PNG", make_image(32, true), missing_dir + "b.png", kiv::save_libraries::fpng},
        {"folder missing, 64-bit", make_image(64, false), missing_dir + "c.tif", kiv::save_libraries::freeimage},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Images without pixels work here too: snapshot then holds little more than the depth.
        const QByteArray before = snapshot(c.image);
        EXPECT_FALSE(c.image.save(c.file, 80, c.writer));
        EXPECT_FALSE(QFile::exists(c.file));
        EXPECT_EQ(snapshot(c.image), before);
    }
    EXPECT_EQ(boxes, 0);
    // The hook refers to the local counter, so it must be cleared before the test returns. The
    // loop above uses EXPECT and not ASSERT, which would return early and skip this line.
    kiv::critical_box_hook = nullptr;

}

} // namespace

namespace {

// The number of colour components in a JPEG's frame header.
int jpeg_components(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = f.readAll();
    // Start-of-frame markers are FF C0 to FF CF, but C4 and CC in that range mark tables and are
    // skipped. After the two marker bytes come length (2), precision (1), height (2) and width
    // (2), which puts the component count at offset 9; the loop bound keeps that offset inside the
    // file.
    for (int i = 0; i + 9 < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) == 0xFF && (static_cast<unsigned char>(bytes[i + 1]) & 0xF0) == 0xC0 &&
            static_cast<unsigned char>(bytes[i + 1]) != 0xC4 && static_cast<unsigned char>(bytes[i + 1]) != 0xCC)
            return static_cast<unsigned char>(bytes[i + 9]);
    return -1;
}

} // namespace

// A 32-bit picture goes into a JPEG as a 24-bit copy, opaque or not, unless
// it holds CMYK (marked on its profile), which is written as it is.
TEST_F(FreeImageSaveFiles, JpegOfThirtyTwoBitsIsColourUnlessMarkedCmyk)
{
    // The opaque and CMYK rows have the same alpha, and all three pictures carry a profile, so
    // only the CMYK mark can account for the fourth component.
    const struct {
        const char* name;
        unsigned alpha; // every pixel's fourth byte
        bool cmyk;
        int components;
    } cases[] = {
        {"opaque.jpg", 255, false, 3},
        {"transparent.jpg", 0, false, 3},
        {"cmyk.jpg", 255, true, 4},
    };
    for (const auto& c : cases) {
        freeimage img = kiv_test::bitmap_filled(16, 8, 32, {});
        // The largest values, 15 * 9 = 135 and 7 * 20 = 140, fit in a byte, so neither channel
        // spills into its neighbour.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                img.get(x, y) = c.alpha << 24 | static_cast<unsigned>(x * 9) << 16 | static_cast<unsigned>(y * 20);
        const QByteArray icc = srgb_bytes();
        FIICCPROFILE* profile =
            FreeImage_CreateICCProfile(img.get_bitmap(), const_cast<char*>(icc.constData()), icc.size());
        ASSERT_NE(profile, nullptr);
        // The returned block belongs to the bitmap, so setting the flag here marks the image
        // itself; it has to happen before save.
        if (c.cmyk)
            profile->flags |= FIICC_COLOR_IS_CMYK;
        const QByteArray before = snapshot(img);
        ASSERT_TRUE(img.save(path(c.name), 90, kiv::save_libraries::freeimage)) << c.name;
        EXPECT_EQ(snapshot(img), before) << c.name;
        EXPECT_EQ(jpeg_components(path(c.name)), c.components) << c.name;
    }
}
