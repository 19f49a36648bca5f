#include "kiv/image/icc.h"
#include "kiv/image/image_unified.h"
#include <lcms2.h>
#include "kiv/io/photo_decode.h"
#include "kiv/io/picture_limits.h"
#include "kiv/io/fpng.h"
#include "support/hostile_fixtures.h"
#include "support/std_stream_capture.h"
#include <sys/resource.h>
#include <vector>
#include <QFile>
#include <QTemporaryDir>
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <functional>

namespace {

using freeimage = kiv::image_unified<kiv::image_freeimage>;

// A busy picture, so that every DCT block and filter differs.
FIBITMAP* busy(int w, int h, int bpp)
{
    FIBITMAP* b = FreeImage_Allocate(w, h, bpp, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
    if (bpp == 8) {
        RGBQUAD* palette = FreeImage_GetPalette(b);
        for (int i = 0; i < 256; ++i)
            palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    }
    for (int y = 0; y < h; ++y) {
        BYTE* row = FreeImage_GetScanLine(b, y);
        for (int x = 0; x < w * bpp / 8; ++x)
            row[x] = BYTE((x * 37 + y * 11) ^ (x * y));
    }
    return b;
}

FIBITMAP* busy16(int w, int h)
{
    FIBITMAP* b = FreeImage_AllocateT(FIT_RGB16, w, h);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(b, y));
        for (int x = 0; x < w; ++x)
            row[x] = {WORD(x * 1700 + y), WORD(y * 2300 + x), WORD((x ^ y) * 900)};
    }
    return b;
}

// What FreeImage itself makes of a file, at the depth the loader keeps.
FIBITMAP* through_freeimage(const QString& file, FREE_IMAGE_FORMAT fif)
{
    FIBITMAP* decoded = FreeImage_Load(fif, file.toUtf8().constData(), fif == FIF_JPEG ? JPEG_ACCURATE : 0);
    if (!decoded)
        return nullptr;
    FIBITMAP* kept = FreeImage_GetImageType(decoded) == FIT_RGB16 ? FreeImage_ConvertToRGBA16(decoded)
                     : FreeImage_GetImageType(decoded) == FIT_BITMAP ? FreeImage_ConvertTo32Bits(decoded)
                                                                      : FreeImage_Clone(decoded);
    FreeImage_Unload(decoded);
    return kept;
}

} // namespace

// JPEG through libjpeg-turbo and PNG through libspng give the pixels FreeImage
// gave, row for row, with the embedded profile kept.
TEST(PhotoDecode, PixelsAsFreeImageDecodesThem)
{
    QTemporaryDir dir;
    const QByteArray icc = [] {
        cmsHPROFILE srgb = kiv::create_srgb_profile();
        const QByteArray bytes = kiv::profile_bytes(srgb);
        cmsCloseProfile(srgb);
        return bytes;
    }();
    const struct {
        const char* name;
        FREE_IMAGE_FORMAT fif;
        std::function<FIBITMAP*()> make;
        int flags;
    } cases[] = {
        {"420.jpg", FIF_JPEG, [] { return busy(37, 13, 24); }, JPEG_QUALITYGOOD},
        {"444.jpg", FIF_JPEG, [] { return busy(17, 31, 24); }, JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444},
        {"422.jpg", FIF_JPEG, [] { return busy(13, 9, 24); }, JPEG_QUALITYNORMAL | JPEG_SUBSAMPLING_422},
        {"progressive.jpg", FIF_JPEG, [] { return busy(41, 23, 24); }, JPEG_PROGRESSIVE},
        {"grey.jpg", FIF_JPEG, [] { return busy(19, 7, 8); }, 0},
        // Inks, which FreeImage's reader turns into colours its own way.
        {"cmyk.jpg", FIF_JPEG,
         [] {
             FIBITMAP* b = busy(21, 11, 32);
             FreeImage_CreateICCProfile(b, nullptr, 0)->flags |= FIICC_COLOR_IS_CMYK;
             return b;
         },
         JPEG_QUALITYSUPERB},
        {"rgb.png", FIF_PNG, [] { return busy(37, 13, 24); }, 0},
        {"rgba.png", FIF_PNG, [] { return busy(13, 3, 32); }, 0},
        {"grey.png", FIF_PNG, [] { return busy(5, 17, 8); }, 0},
        {"interlaced.png", FIF_PNG, [] { return busy(23, 11, 24); }, PNG_INTERLACED},
        {"rgb16.png", FIF_PNG, [] { return busy16(11, 7); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name));
        FIBITMAP* made = c.make();
        // libpng refuses an RGB profile on a grey PNG.
        const bool with_profile = QByteArray(c.name) != "grey.png";
        if (with_profile) {
            const WORD cmyk = FreeImage_GetICCProfile(made)->flags & FIICC_COLOR_IS_CMYK;
            FreeImage_CreateICCProfile(made, const_cast<char*>(icc.constData()), icc.size())->flags |= cmyk;
        }
        ASSERT_TRUE(FreeImage_Save(c.fif, made, file.toUtf8().constData(), c.flags));
        FreeImage_Unload(made);

        FIBITMAP* expected = through_freeimage(file, c.fif);
        ASSERT_NE(expected, nullptr);
        freeimage img;
        img.load(file, {});
        ASSERT_TRUE(static_cast<bool>(img));
        const int h = int(FreeImage_GetHeight(expected));
        ASSERT_EQ(img.width(), int(FreeImage_GetWidth(expected)));
        ASSERT_EQ(img.height(), h);
        ASSERT_EQ(img.bits_per_pixel(), int(FreeImage_GetBPP(expected)));
        for (int y = 0; y < h; ++y)
            ASSERT_EQ(std::memcmp(img.data_row(y), FreeImage_GetScanLine(expected, h - 1 - y), FreeImage_GetLine(expected)), 0)
                << "row " << y;
        FreeImage_Unload(expected);
        FIICCPROFILE* kept = img.get_icc_profile();
        ASSERT_TRUE(kept && kept->data);
        if (!with_profile)
            continue;
        EXPECT_EQ(QByteArray(static_cast<const char*>(kept->data), int(kept->size)), icc);
    }
}

TEST(PhotoDecode, SizesBeyondTheLimitsAreRefusedBeforeAllocating)
{
    std::string why;
    EXPECT_TRUE(kiv::picture_fits(6000, 4000, 8, why));
    EXPECT_FALSE(kiv::picture_fits(40000, 30000, 4, why)); // 1.2 gigapixels
    EXPECT_NE(why.find("40000 x 30000"), std::string::npos) << why;
    EXPECT_FALSE(kiv::picture_fits(0, 10, 4, why));
    EXPECT_FALSE(kiv::picture_fits(1, std::int64_t(1) << 40, 4, why));
    // Within the cap, but more than any machine here has.
    EXPECT_FALSE(kiv::picture_fits(30000, 30000, 1 << 20, why));
}

TEST(PhotoDecode, CutShortFilesAreRefused)
{
    // A busy PNG cut inside its image data.
    QTemporaryDir dir;
    const QString file = dir.filePath("busy.png");
    FIBITMAP* made = busy(200, 100, 24);
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, made, file.toUtf8().constData(), PNG_Z_NO_COMPRESSION));
    FreeImage_Unload(made);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    for (const int keep : {whole.size() / 2, whole.size() - 20}) {
        SCOPED_TRACE(keep);
        freeimage img;
        img.loadFromData(whole, {});
        ASSERT_TRUE(static_cast<bool>(img));
        std_stream_capture capture;
        img.loadFromData(whole.left(keep), {});
        const auto out = capture.take();
        EXPECT_FALSE(static_cast<bool>(img));
        EXPECT_TRUE(QString::fromUtf8(out.err).contains("Can't load image.")) << out.err.toStdString();
    }
}

TEST(PhotoDecode, PngHeaderPromisingMoreThanItsDataIsRefusedBeforeAllocating)
{
    // 69 bytes whose header says 20000 x 20000 RGBA: 1.6 GB cleared for nothing.
    const QByteArray png = kiv_test::hostile_fixture("png_20000x20000_in_69_bytes.png");
    ASSERT_EQ(png.size(), 69);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    std::vector<std::uint8_t> out;
    std::uint32_t w = 0, h = 0, channels = 0;
    EXPECT_NE(kiv::fpng::fpng_decode_memory(png.constData(), size_t(png.size()), out, w, h, channels, 4),
              kiv::fpng::FPNG_DECODE_SUCCESS);
    freeimage img;
    img.loadFromData(png, {});
    EXPECT_FALSE(static_cast<bool>(img));
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 200 * 1024) << "kB";
}

namespace {

QByteArray saved_jpeg(FIBITMAP* made, int flags)
{
    FIMEMORY* memory = FreeImage_OpenMemory();
    EXPECT_TRUE(FreeImage_SaveToMemory(FIF_JPEG, made, memory, flags));
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory, &data, &size);
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    FreeImage_CloseMemory(memory);
    FreeImage_Unload(made);
    return bytes;
}

// Where the first marker of that kind starts at or after from; -1 when none.
int marker_at(const QByteArray& jpeg, unsigned char kind, int from)
{
    for (int i = from; i + 1 < jpeg.size(); ++i)
        if (std::uint8_t(jpeg[i]) == 0xff && std::uint8_t(jpeg[i + 1]) == kind)
            return i;
    return -1;
}

} // namespace

// libjpeg goes on past data it did not find or could not decode and says so
// in warnings of every wording; only those known to leave the picture as
// written let it load.
TEST(PhotoDecode, JpegWhoseDecodeDidNotCompleteIsRefusedWhateverItsWarning)
{
    const QByteArray progressive = saved_jpeg(busy(48, 40, 24), JPEG_PROGRESSIVE | JPEG_QUALITYGOOD);
    const QByteArray baseline = saved_jpeg(busy(48, 40, 24), JPEG_QUALITYGOOD);
    const int first_scan = marker_at(progressive, 0xda, 2);
    const int later_table = marker_at(progressive, 0xc4, first_scan);
    ASSERT_GT(first_scan, 0);
    ASSERT_GT(later_table, first_scan) << "the writer put no Huffman table between its scans";
    const int scan = marker_at(baseline, 0xda, 2);
    const int end = marker_at(baseline, 0xd9, scan);
    ASSERT_GT(end, scan + 100);

    const char* const cut_short = "The file ends before its picture does.";
    const char* const damaged = "Its picture data is damaged.";
    const struct {
        const char* name;
        QByteArray bytes;
        const char* refusal; // null: it loads
    } cases[] = {
        {"progressive whole", progressive, nullptr},
        // A copy that stopped inside the table of a later scan: libjpeg
        // warns of the end, then calls the table bogus and gives up.
        {"progressive cut in a later table", progressive.left(later_table + 9), cut_short},
        {"baseline cut inside its scan", baseline.left((scan + end) / 2), cut_short},
        {"baseline without its end marker", baseline.left(end), cut_short},
        // Stray bytes before the end marker, as cameras leave them.
        {"stray bytes before the end", baseline.left(end) + QByteArray("\x12\x34\x56", 3) + baseline.mid(end), nullptr},
        // A marker inside the scan's data: the rest of the scan is lost.
        {"marker inside the scan", baseline.left((scan + end) / 2) + QByteArray("\xff\xd0", 2) +
                                       baseline.mid((scan + end) / 2),
         damaged},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath("photo.jpg");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        freeimage img;
        std_stream_capture capture;
        img.load(file, {});
        const QString err = QString::fromUtf8(capture.take().err);
        if (!c.refusal) {
            EXPECT_TRUE(img) << err.toStdString();
            EXPECT_EQ(img.width(), 48);
            continue;
        }
        EXPECT_FALSE(img);
        EXPECT_TRUE(err.contains(QStringLiteral("Can't load ") + file + ". " + c.refusal)) << err.toStdString();
    }
}
