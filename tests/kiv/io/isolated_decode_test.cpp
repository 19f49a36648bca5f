#include "kiv/image/image_unified.h"
#include "kiv/io/image_load.h"
#include "kiv/io/isolated_decode.h"
#include "support/dng_fixture.h"
#include "support/hostile_fixtures.h"
#include "support/std_stream_capture.h"
#include "support/tiff16_fixture.h"
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <cstring>
#include <vector>

namespace {

using freeimage = kiv::image_unified<kiv::image_freeimage>;

QString copy_fixture(const QTemporaryDir& dir, const char* name)
{
    const QString to = dir.filePath(QString::fromLatin1(name));
    QFile::remove(to);
    EXPECT_TRUE(QFile::copy(kiv_test::hostile_fixture_path(QString::fromLatin1(name)), to)) << name;
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    return to;
}

void save_bitmap(FIBITMAP* bitmap, FREE_IMAGE_FORMAT fif, const QString& path, int flags = 0)
{
    ASSERT_TRUE(FreeImage_Save(fif, bitmap, path.toUtf8().constData(), flags)) << path.toStdString();
    FreeImage_Unload(bitmap);
}

FIBITMAP* gradient(int w, int h, int bpp)
{
    FIBITMAP* b = FreeImage_Allocate(w, h, bpp, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
    const int step = bpp / 8;
    for (int y = 0; y < h; ++y) {
        BYTE* row = FreeImage_GetScanLine(b, y);
        for (int x = 0; x < w * step; ++x)
            row[x] = BYTE(x * 7 + y * 13);
    }
    return b;
}

} // namespace

TEST(IsolatedDecode, DecoderProgramIsFound)
{
    EXPECT_FALSE(kiv::isolated_decoder_program().isEmpty());
}

// Every file here crashed, hung or exhausted the memory of the process that
// decoded it; now each is refused and this process goes on to the next.
TEST(IsolatedDecode, HostileFilesAreRefusedAndTheProgramGoesOn)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        bool explained; // a "Can't load" line names the file
    } cases[] = {
        {"damaged_exif.jpg", true},     // FreeImage's EXIF reader: SIGSEGV
        {"assert_abort.jxr", true},     // jxrlib: assertion, abort
        {"stack_write.xbm", false},     // XBM reader writes past a stack buffer (refused without a word)
        {"rle_overread.tga", true},     // TGA reader reads past the data
        {"thumbnail_overread.tga", true}, // 523 bytes loaded as 16646 x 1024
        {"icc_use_after_free.tif", true}, // cut TIFF loaded as 160 x 106
        {"iptc_overread.tif", true},
        {"endless_loop.pict", true},    // never returns
        {"endless_loop.wbmp", true},
        {"tga_5gb_in_21_bytes.jpg", true}, // allocates and clears 5 GB
        {"tga_6gb_in_135_bytes.tga", true},
        {"png_20000x20000_in_69_bytes.png", true}, // 1.6 GB before a pixel
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = copy_fixture(dir, c.name);
        freeimage img;
        QElapsedTimer clock;
        clock.start();
        std_stream_capture capture;
        img.load(file, {});
        const auto out = capture.take();
        EXPECT_FALSE(static_cast<bool>(img));
        EXPECT_LT(clock.elapsed(), 30000);
        if (c.explained) {
            EXPECT_TRUE(QString::fromUtf8(out.err).contains(QStringLiteral("Can't load ") + file + QStringLiteral(".")))
                << out.err.toStdString();
        }
    }

    // Valid files of every route still load afterwards.
    const QString jpeg = dir.filePath("fine.jpg"), png = dir.filePath("fine.png"), tiff = dir.filePath("fine.tif"),
                  tga = dir.filePath("fine.tga"), dng = dir.filePath("fine.dng");
    save_bitmap(gradient(37, 13, 24), FIF_JPEG, jpeg, JPEG_QUALITYSUPERB);
    save_bitmap(gradient(37, 13, 32), FIF_PNG, png);
    save_bitmap(gradient(37, 13, 24), FIF_TIFF, tiff);
    save_bitmap(gradient(37, 13, 24), FIF_TARGA, tga);
    ASSERT_TRUE(kiv_test::write_linear_dng(dng, 64, 48));
    for (const QString& file : {jpeg, png, tiff, tga}) {
        freeimage img;
        img.load(file, {});
        ASSERT_TRUE(static_cast<bool>(img)) << file.toStdString();
        EXPECT_EQ(img.width(), 37);
        EXPECT_EQ(img.height(), 13);
    }
    freeimage raw;
    raw.load(dng, {});
    ASSERT_TRUE(static_cast<bool>(raw));
    EXPECT_EQ(raw.width(), 64);
}

TEST(IsolatedDecode, TiffAndTgaPixelsComeBackAsDecodedInProcess)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        FREE_IMAGE_FORMAT fif;
        int bpp;
    } cases[] = {{"a.tif", FIF_TIFF, 24}, {"b.tif", FIF_TIFF, 32}, {"c.tga", FIF_TARGA, 24}, {"d.bmp", FIF_BMP, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name));
        save_bitmap(gradient(17, 5, c.bpp), c.fif, file);
        FIBITMAP* direct = FreeImage_Load(c.fif, file.toUtf8().constData(), 0);
        ASSERT_NE(direct, nullptr);
        FIBITMAP* direct32 = FreeImage_ConvertTo32Bits(direct);
        FreeImage_Unload(direct);
        freeimage img;
        img.load(file, {});
        ASSERT_TRUE(static_cast<bool>(img));
        for (int y = 0; y < 5; ++y)
            EXPECT_EQ(std::memcmp(img.data_row(y), FreeImage_GetScanLine(direct32, 4 - y), 17 * 4), 0) << y;
        FreeImage_Unload(direct32);
    }
}

TEST(IsolatedDecode, CutShortTiffIsRefused)
{
    // Directory first, as cameras write: cutting the file keeps the tags and
    // loses rows, which FreeImage would fill with whatever memory held.
    QTemporaryDir dir;
    const QString whole = dir.filePath("whole.tif");
    {
        TIFF* t = TIFFOpen(whole.toUtf8().constData(), "w+");
        ASSERT_NE(t, nullptr);
        const int w = 160, h = 106;
        kiv_test::set_rgb_fields(t, w, h, 8, PHOTOMETRIC_RGB, 8);
        ASSERT_TRUE(TIFFDeferStrileArrayWriting(t) && TIFFWriteCheck(t, 0, "cut") && TIFFWriteDirectory(t) &&
                    TIFFSetDirectory(t, 0));
        std::vector<unsigned char> strip(size_t(w) * 3 * 8, 200);
        for (int s = 0; s < (h + 7) / 8; ++s)
            ASSERT_GE(TIFFWriteEncodedStrip(t, s, strip.data(), tmsize_t(strip.size())), 0);
        ASSERT_TRUE(TIFFForceStrileArrayWriting(t));
        TIFFClose(t);
    }
    QFile f(whole);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    freeimage img;
    img.loadFromData(bytes, {});
    ASSERT_TRUE(static_cast<bool>(img));
    EXPECT_EQ(img.width(), 160);
    std_stream_capture capture;
    img.loadFromData(bytes.left(bytes.size() / 2), {});
    const auto out = capture.take();
    EXPECT_FALSE(static_cast<bool>(img));
    EXPECT_TRUE(QString::fromUtf8(out.err).contains("The file ends before its picture does.")) << out.err.toStdString();
}

TEST(IsolatedDecode, HangingDecoderIsStoppedAtItsLimit)
{
    QTemporaryDir dir;
    const QString file = copy_fixture(dir, "endless_loop.pict");
    kiv::set_isolated_decode_time_limit(1500);
    QElapsedTimer clock;
    clock.start();
    freeimage img;
    std_stream_capture capture;
    img.load(file, {});
    const auto out = capture.take();
    kiv::set_isolated_decode_time_limit(0);
    EXPECT_FALSE(static_cast<bool>(img));
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_TRUE(QString::fromUtf8(out.err).contains("took longer than")) << out.err.toStdString();
}

// The limit holds on the wall clock: a child that waits without computing (a
// machine too busy to give it time looks the same from here) is stopped when
// its limit runs out, not at a multiple of it.
TEST(IsolatedDecode, LimitHoldsOnTheWallClock)
{
    QTemporaryDir dir;
    const QString program = dir.filePath("sleeping-decoder");
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexec sleep 60\n");
    }
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("KIV_DECODER", program.toUtf8());
    kiv::set_isolated_decode_time_limit(1500);
    QElapsedTimer clock;
    clock.start();
    FIBITMAP* bitmap = nullptr;
    std::string error;
    const auto status = kiv::decode_isolated(QByteArray(64, 'b'), QStringLiteral("x.tif"), bitmap, error);
    const qint64 spent = clock.elapsed();
    kiv::set_isolated_decode_time_limit(0);
    qunsetenv("KIV_DECODER");
    EXPECT_EQ(status, kiv::photo_decode_status::failed);
    EXPECT_GE(spent, 1400);
    EXPECT_LT(spent, 2500);
    EXPECT_NE(error.find("took longer than"), std::string::npos) << error;
}

TEST(IsolatedDecode, TalkativeDecoderNeverBlocksTheReader)
{
    // A decoder that says far more than a pipe holds before it gives up: its
    // messages must be read while its pixel stream is awaited, or both sides
    // wait for each other with no end.
    QTemporaryDir dir;
    const QString program = dir.filePath("talkative-decoder");
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nhead -c 300000 /dev/zero | tr '\\0' 'x' >&2\nexit 1\n");
    }
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("KIV_DECODER", program.toUtf8());
    kiv::set_isolated_decode_time_limit(1500);
    QElapsedTimer clock;
    clock.start();
    FIBITMAP* bitmap = nullptr;
    std::string error;
    std_stream_capture capture;
    const auto status = kiv::decode_isolated(QByteArray(64, 'b'), QStringLiteral("x.tif"), bitmap, error);
    const auto out = capture.take();
    kiv::set_isolated_decode_time_limit(0);
    qunsetenv("KIV_DECODER");
    EXPECT_EQ(status, kiv::photo_decode_status::failed);
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_LT(clock.elapsed(), 20000);
    // All it said came through (the child ended normally, having said it).
    EXPECT_EQ(out.err.count('x'), 300000) << out.err.size();
}

// libtiff reports through the decoder: an ordinary file writes nothing to the
// log (FreeImage's tag reader asks libtiff about tags libtiff does not know,
// which libtiff calls an error), a damaged one its error, once.
TEST(IsolatedDecode, LibraryMessagesOnlyForRealErrors)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        kiv_test::tiff16_layout layout;
    } ordinary[] = {
        {"plain.tif", {}},
        {"lzw.tif", [] { kiv_test::tiff16_layout l; l.compression = COMPRESSION_LZW; return l; }()},
        {"alpha.tif", [] { kiv_test::tiff16_layout l; l.samples = 4; return l; }()},
    };
    for (const auto& c : ordinary) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(kiv_test::write_tiff16(file, c.layout));
        freeimage img;
        std_stream_capture capture;
        img.load(file, {});
        const auto out = capture.take();
        EXPECT_TRUE(static_cast<bool>(img));
        EXPECT_EQ(out.err.trimmed().toStdString(), "");
    }
    // An 8-bit TIFF as FreeImage writes it goes the same way.
    const QString eight = dir.filePath("eight.tif");
    save_bitmap(gradient(17, 5, 24), FIF_TIFF, eight);
    {
        freeimage img;
        std_stream_capture capture;
        img.load(eight, {});
        const auto out = capture.take();
        EXPECT_TRUE(static_cast<bool>(img));
        EXPECT_EQ(out.err.trimmed().toStdString(), "");
    }

    // The LZW codes of the second strip made nonsense: libtiff stops there.
    kiv_test::tiff16_layout lzw;
    lzw.compression = COMPRESSION_LZW;
    const QString damaged = dir.filePath("damaged.tif");
    ASSERT_TRUE(kiv_test::write_tiff16(damaged, lzw));
    uint64_t offset = 0, bytes = 0;
    {
        TIFF* t = TIFFOpen(damaged.toUtf8().constData(), "r");
        ASSERT_NE(t, nullptr);
        offset = TIFFGetStrileOffset(t, 1);
        bytes = TIFFGetStrileByteCount(t, 1);
        TIFFClose(t);
    }
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(qint64(offset) + 2));
    f.write(QByteArray(int(bytes) - 2, '\xff'));
    f.close();
    freeimage img;
    std_stream_capture capture;
    img.load(damaged, {});
    const auto out = capture.take();
    EXPECT_EQ(out.err.count("Using code not yet in table"), 1) << out.err.toStdString();
    EXPECT_FALSE(out.err.contains("TIFFFieldWithTag")) << out.err.toStdString();
}
