#include "kiv/image/icc.h"
#include "kiv/image/image_unified.h"
#include "kiv/io/image_load.h"
#include "kiv/io/isolated_decode.h"
#include "support/busy_processor.h"
#include "support/damaged_pictures.h"
#include "support/decoder_peak.h"
#include "support/fake_decoder.h"
#include "support/dng_fixture.h"
#include "support/file_bytes.h"
#include "support/hostile_fixtures.h"
#include "support/jpeg2000_writer.h"
#include "support/picture_writers.h"
#include "support/std_stream_capture.h"
#include "support/tiff_entries.h"
#include "support/tiff_fixture.h"
#include "support/tiff_strip_places.h"
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <zlib.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>
#include <sys/resource.h>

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
        {"endless_loop.pict", true},    // never returned: its reader went round past the end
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

// A decoder that computes for ever (no file known here makes the real one
// do so any more) is stopped at its limit of processor time, and says so.
TEST(IsolatedDecode, HangingDecoderIsStoppedAtItsLimit)
{
    QTemporaryDir dir;
    const kiv_test::fake_decoder decoder("while :; do :; done\n");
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
    const QRegularExpressionMatch said =
        QRegularExpression(QStringLiteral("took more than (\\d+\\.\\d) seconds of processor time\\."))
            .match(QString::fromUtf8(out.err));
    ASSERT_TRUE(said.hasMatch()) << out.err.toStdString();
    EXPECT_GE(said.captured(1).toDouble(), 1.5);
}

// A decoder that waits without computing has no processor time to count: it
// is stopped on the clock, at a limit of its own, and the refusal says how
// long it ran, to the tenth of a second.
TEST(IsolatedDecode, WaitingDecoderIsStoppedOnTheClock)
{
    const kiv_test::fake_decoder decoder("exec sleep 60\n");
    kiv::set_isolated_decode_wall_limit(1500);
    QElapsedTimer clock;
    clock.start();
    FIBITMAP* bitmap = nullptr;
    std::string error;
    const auto status = kiv::decode_isolated(QByteArray(64, 'b'), QStringLiteral("x.tif"), bitmap, error);
    const qint64 spent = clock.elapsed();
    kiv::set_isolated_decode_wall_limit(0);
    EXPECT_EQ(status, kiv::photo_decode_status::failed);
    EXPECT_GE(spent, 1400);
    EXPECT_LT(spent, 2500);
    const QRegularExpressionMatch said =
        QRegularExpression(QStringLiteral("^Its decoder did not finish within (\\d+\\.\\d) seconds\\.$"))
            .match(QString::fromStdString(error));
    ASSERT_TRUE(said.hasMatch()) << error;
    EXPECT_GE(said.captured(1).toDouble(), 1.4);
    EXPECT_LE(said.captured(1).toDouble(), spent / 1000.0 + 0.05);
}

// A decode that shares its processor with busy programs takes many times its
// processor time on the clock: a small DNG whose decoding takes longer on the
// clock than its limit still loads, its processor time being within it.
TEST(IsolatedDecode, BusyProcessorNeverRefusesAWholePicture)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("small.dng");
    ASSERT_TRUE(kiv_test::write_linear_dng(file, 64, 48, 1, true));
    // The processor time of the decode, its child's start included, on the
    // one processor with nobody else: the least of a few, as a child of an
    // earlier test reaped meanwhile counts too.
    const auto children_ms = [] {
        rusage used{};
        ::getrusage(RUSAGE_CHILDREN, &used);
        return (used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1000L +
               (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1000L;
    };
    long alone_ms = 1L << 30;
    {
        const kiv_test::busy_processor alone_on_it(0);
        ASSERT_TRUE(alone_on_it.ok);
        for (int i = 0; i < 3; ++i) {
            const long before = children_ms();
            freeimage alone(file, false, {});
            ASSERT_TRUE(static_cast<bool>(alone));
            alone_ms = std::min(alone_ms, children_ms() - before);
        }
    }
    // Four times that: within it by far, but shorter than the decode takes on
    // a processor it has a small share of.
    const int limit = int(std::max(40L, 4 * alone_ms));
    kiv::set_isolated_decode_time_limit(limit);
    // The clock's limit far off, so that only the processor's can refuse it.
    kiv::set_isolated_decode_wall_limit(600000);
    qint64 spent = 0;
    freeimage img;
    std_stream_capture capture;
    {
        const kiv_test::busy_processor busy(24);
        ASSERT_TRUE(busy.ok);
        QElapsedTimer clock;
        clock.start();
        img.load(file, {});
        spent = clock.elapsed();
    }
    const auto out = capture.take();
    kiv::set_isolated_decode_time_limit(0);
    kiv::set_isolated_decode_wall_limit(0);
    EXPECT_GT(spent, limit) << "the decode took no longer on the clock than its limit of " << limit << " ms";
    ASSERT_TRUE(static_cast<bool>(img)) << out.err.toStdString();
    EXPECT_EQ(img.width(), 64);
    EXPECT_EQ(img.height(), 48);
    EXPECT_EQ(out.err.toStdString(), "");
}

TEST(IsolatedDecode, TalkativeDecoderNeverBlocksTheReader)
{
    // A decoder that says far more than a pipe holds before it gives up: its
    // messages must be read while its pixel stream is awaited, or both sides
    // wait for each other with no end.
    const kiv_test::fake_decoder decoder("head -c 300000 /dev/zero | tr '\\0' 'x' >&2\nexit 1\n");
    kiv::set_isolated_decode_time_limit(1500);
    QElapsedTimer clock;
    clock.start();
    FIBITMAP* bitmap = nullptr;
    std::string error;
    std_stream_capture capture;
    const auto status = kiv::decode_isolated(QByteArray(64, 'b'), QStringLiteral("x.tif"), bitmap, error);
    const auto out = capture.take();
    kiv::set_isolated_decode_time_limit(0);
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
        kiv_test::tiff_layout layout;
    } ordinary[] = {
        {"plain.tif", {}},
        {"lzw.tif", [] { kiv_test::tiff_layout l; l.compression = COMPRESSION_LZW; return l; }()},
        {"alpha.tif", [] { kiv_test::tiff_layout l; l.samples = 4; return l; }()},
    };
    for (const auto& c : ordinary) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(kiv_test::write_tiff(file, c.layout));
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
    kiv_test::tiff_layout lzw;
    lzw.compression = COMPRESSION_LZW;
    const QString damaged = dir.filePath("damaged.tif");
    ASSERT_TRUE(kiv_test::write_tiff(damaged, lzw));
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

namespace {

// What a load of the file writes to the error stream, and whether it gave a picture.
struct load_outcome {
    bool loaded = false;
    QString err;
};

load_outcome load_file(freeimage& img, const QString& file)
{
    std_stream_capture capture;
    img.load(file, {});
    load_outcome o;
    o.loaded = static_cast<bool>(img);
    o.err = QString::fromUtf8(capture.take().err);
    return o;
}

} // namespace

// A photo follows another of the same size, its deflate strips or tiles
// each one stream whose data ends a few bytes into it. Decoders built on
// libdeflate report such a unit read whole without writing most of it; the
// pixels left there were the previous photo's. It is refused as damaged:
// the file holds all the data its directory promises.
TEST(IsolatedDecode, DeflateUnitsEndingEarlyNeverShowThePreviousPhoto)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        int rows_per_strip;
        int tile;
        int written; // bytes each unit's stream gives before its data ends
    } cases[] = {
        {"strips of one row", 1, 0, 3},
        {"strips of five rows", 5, 0, 3},
        {"tiles of 16 x 16", 0, 16, 299},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kiv_test::tiff_layout l;
        l.width = 40;
        l.height = 32;
        l.compression = COMPRESSION_ADOBE_DEFLATE;
        l.rows_per_strip = c.rows_per_strip ? c.rows_per_strip : l.rows_per_strip;
        l.tile = c.tile;
        const QString whole = dir.filePath("whole.tif"), cut = dir.filePath("cut.tif");
        ASSERT_TRUE(kiv_test::write_tiff(whole, l));
        const QByteArray stream = kiv_test::zlib_stream_ending_early(c.written);
        ASSERT_FALSE(stream.isEmpty());
        ASSERT_TRUE(kiv_test::write_tiff_raw(cut, l, [&](int) { return stream; }));
        freeimage first, second;
        ASSERT_TRUE(load_file(first, whole).loaded);
        const load_outcome o = load_file(second, cut);
        EXPECT_FALSE(o.loaded);
        EXPECT_TRUE(o.err.contains(QStringLiteral("Can't load ") + cut + QStringLiteral(". Its picture data is damaged.")))
            << o.err.toStdString();
    }
}

namespace {

// A zlib stream of `bytes` zero bytes, deflated a block at a time.
QByteArray zlib_zeros(std::size_t bytes)
{
    z_stream z{};
    if (deflateInit(&z, 9) != Z_OK)
        return QByteArray();
    std::vector<unsigned char> zeros(1 << 20), out(1 << 16);
    QByteArray stream;
    int flush = Z_NO_FLUSH;
    do {
        const std::size_t take = std::min(bytes, zeros.size());
        bytes -= take;
        flush = bytes == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = zeros.data();
        z.avail_in = uInt(take);
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            stream.append(reinterpret_cast<const char*>(out.data()), int(out.size() - z.avail_out));
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    return stream;
}

// n zero bytes deflated (raw, no header), ending with a full flush: on a
// byte's bound, after which deflate starts afresh.
QByteArray zeros_full_flushed(std::size_t n)
{
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    std::vector<unsigned char> zeros(n), out(deflateBound(&z, uLong(n)) + 64);
    z.next_in = zeros.data();
    z.avail_in = uInt(zeros.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const bool flushed = deflate(&z, Z_FULL_FLUSH) == Z_OK && z.avail_in == 0 && z.avail_out > 0;
    deflateEnd(&z);
    return flushed ? QByteArray(reinterpret_cast<const char*>(out.data()), int(out.size() - z.avail_out))
                   : QByteArray();
}

// A zlib stream of `first` bytes and then `mebibytes` MiB of zeros, its
// checksum right, built from one deflated mebibyte repeated: after a full
// flush deflate starts afresh, so each mebibyte deflates to the same bytes
// (about a kilobyte). The first bytes end with a flush of their own: a
// decoder given room for just them fills it whole, and only then finds the
// stream going on.
QByteArray zlib_zero_mebibytes(std::uint32_t mebibytes, std::size_t first = 0)
{
    const QByteArray piece = zeros_full_flushed(std::size_t(1) << 20);
    const QByteArray head = first > 0 ? zeros_full_flushed(first) : QByteArray();
    if (piece.isEmpty() || (first > 0 && head.isEmpty()))
        return QByteArray();
    // The last block (empty, fixed codes), then the Adler-32 of n zeros: 1, and n modulo 65521.
    const std::uint64_t n = (std::uint64_t(mebibytes) << 20) + first;
    const std::uint32_t check = std::uint32_t(n % 65521) << 16 | 1;
    QByteArray stream("\x78\xda", 2);
    stream.reserve(int(2 + head.size() + std::size_t(piece.size()) * mebibytes + 6));
    stream += head;
    for (std::uint32_t i = 0; i < mebibytes; ++i)
        stream += piece;
    stream += QByteArray("\x03\x00", 2);
    for (int k = 3; k >= 0; --k)
        stream += char(check >> (8 * k));
    return stream;
}

} // namespace

// A deflate strip of 64 x 64 pixels whose stream runs on to a gigabyte of
// zeros, its checksum right, in a file of a megabyte: a writer stores no
// more past a strip than a whole strip, so it is refused at once for holding
// more than its picture, as the decoder reads no further than that. So is
// one whose strip's data ends with a flush, so that the library's decoder
// fills the strip whole before it finds the stream going on: nothing left
// unwritten tells it, only what the stream holds past the strip.
TEST(IsolatedDecode, DeflateStreamRunningFarPastItsStripIsRefusedAtOnce)
{
    QTemporaryDir dir;
    for (const std::size_t first : {std::size_t(0), std::size_t(12345)}) {
        // Such a stream reads right to its end (three mebibytes of it).
        const QByteArray small = zlib_zero_mebibytes(3, first);
        std::vector<unsigned char> out((3 << 20) + first + 1);
        uLongf length = uLongf(out.size());
        const auto* in = reinterpret_cast<const Bytef*>(small.constData());
        ASSERT_EQ(uncompress(out.data(), &length, in, uLong(small.size())), Z_OK);
        EXPECT_EQ(length, uLongf((3 << 20) + first));
    }
    const struct {
        const char* name;
        int photometric;
        int tile;
        bool flushed = false; // the stream flushed at the strip's or tile's end
    } cases[] = {
        {"a strip (direct)", PHOTOMETRIC_RGB, 0},
        {"a strip, CMYK (FreeImage's)", PHOTOMETRIC_SEPARATED, 0},
        {"a tile (direct)", PHOTOMETRIC_RGB, 64},
        {"a tile, CMYK (FreeImage's)", PHOTOMETRIC_SEPARATED, 64},
        {"a strip flushed at its end (direct)", PHOTOMETRIC_RGB, 0, true},
        {"a strip flushed at its end, CMYK (FreeImage's)", PHOTOMETRIC_SEPARATED, 0, true},
        {"a tile flushed at its end, CMYK (FreeImage's)", PHOTOMETRIC_SEPARATED, 64, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath("runs_on.tif");
        kiv_test::tiff_layout l;
        l.width = 64;
        l.height = 64;
        l.bits = 8;
        l.samples = c.photometric == PHOTOMETRIC_SEPARATED ? 4 : 3;
        l.photometric = c.photometric;
        l.compression = COMPRESSION_ADOBE_DEFLATE;
        l.rows_per_strip = 64;
        l.tile = c.tile;
        const QByteArray stream = zlib_zero_mebibytes(1024, c.flushed ? std::size_t(64 * 64 * l.samples) : 0);
        ASSERT_FALSE(stream.isEmpty());
        ASSERT_LT(stream.size(), 2 << 20);
        ASSERT_TRUE(kiv_test::write_tiff_raw(file, l, [&](int) { return stream; }));
        freeimage img;
        const load_outcome o = load_file(img, file);
        EXPECT_FALSE(o.loaded);
        const QString refusal = ". A strip or tile of its picture decodes to more data than it holds";
        EXPECT_TRUE(o.err.contains(QStringLiteral("Can't load ") + file + refusal)) << o.err.toStdString();
    }
}

// A file of a few hundred kilobytes whose one tile is a million pixels wide,
// 128 MB of pixels that its data decodes whole: it is refused for what it is
// before a tile is allocated, and the decoder stays small, instead of filling
// the tile (a worker's buffer each on the direct road, FreeImage's one on
// its own) to crop 16 x 16 pixels out of it.
TEST(IsolatedDecode, TilesFarLargerThanThePictureAreRefused)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        int photometric;
    } cases[] = {
        {"RGBA (direct)", PHOTOMETRIC_RGB},
        {"CMYK (FreeImage's)", PHOTOMETRIC_SEPARATED},
    };
    const std::uint32_t tile_width = 1u << 20;
    const QByteArray whole_tile = zlib_zeros(std::size_t(tile_width) * 16 * 8);
    ASSERT_FALSE(whole_tile.isEmpty());
    kiv_test::decoder_peak_probe probe;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath("wide_tiles.tif");
        kiv_test::tiff_layout l;
        l.width = 16;
        l.height = 16;
        l.samples = 4;
        l.photometric = c.photometric;
        l.compression = COMPRESSION_ADOBE_DEFLATE;
        l.tile = 16;
        ASSERT_TRUE(kiv_test::write_tiff_raw(file, l, [&](int) { return whole_tile; }));
        ASSERT_TRUE(kiv_test::patch_tiff_field(file, TIFFTAG_TILEWIDTH, tile_width));
        EXPECT_LT(kiv_test::file_bytes(file).size(), 1 << 20);
        freeimage img;
        const load_outcome o = load_file(img, file);
        EXPECT_FALSE(o.loaded);
        EXPECT_TRUE(o.err.contains(QStringLiteral("Can't load ") + file +
                                   QStringLiteral(". Its tiles of 1048576 x 16 pixels are far larger than its picture of 16 x 16.")))
            << o.err.toStdString();
        const std::uint64_t peak = probe.last_peak_bytes();
        EXPECT_GT(peak, 0u);
        EXPECT_LT(peak, std::uint64_t(64) << 20) << peak / (1 << 20) << " MB";
    }
}

// A deflate TIFF of about 2 kB naming 30000 x 30000 RGB pixels in two
// strips, the second starting inside the first's data (a stream of a few
// bytes): it is refused as damaged, and judging it costs what its bytes
// do. The check of where strips lie allocated the first strip's 1.35 GB
// to decode those bytes into.
TEST(IsolatedDecode, StripInsideAFarLargerStripsDataIsRefusedSmall)
{
    QTemporaryDir dir;
    kiv_test::tiff_entries t = kiv_test::plain_tiff(30000, 30000, 3, 8, 2);
    t.blocks.erase("pixels");
    const QByteArray few = zlib_zeros(64);
    ASSERT_FALSE(few.isEmpty());
    ASSERT_LT(few.size(), 32);
    t.blocks["a_strips"] = few + QByteArray(2000 - few.size(), '\x55'); // first, at 8
    QByteArray offsets, counts;
    for (const std::uint32_t v : {8u, 12u})
        offsets += QByteArray(reinterpret_cast<const char*>(&v), 4);
    for (const std::uint32_t v : {2000u, 1996u})
        counts += QByteArray(reinterpret_cast<const char*>(&v), 4);
    t.blocks["offsets"] = offsets;
    t.blocks["counts"] = counts;
    kiv_test::remove_entry(t, 273);
    kiv_test::remove_entry(t, 279);
    t.add(273, 4, 2, "offsets");
    t.add(279, 4, 2, "counts");
    kiv_test::set_entry(t, 259, 3, 1, 8);
    kiv_test::set_entry(t, 278, 4, 1, 15000);
    const QString file = dir.filePath("two_strips.tif");
    kiv_test::write_file(file, t.bytes());
    EXPECT_LT(kiv_test::file_bytes(file).size(), 2200);
    kiv_test::decoder_peak_probe probe;
    freeimage img;
    const load_outcome o = load_file(img, file);
    EXPECT_FALSE(o.loaded);
    EXPECT_TRUE(o.err.contains(QStringLiteral("Can't load ") + file + QStringLiteral(". Its header is damaged.")))
        << o.err.toStdString();
    const std::uint64_t peak = probe.last_peak_bytes();
    EXPECT_GT(peak, 0u);
    EXPECT_LT(peak, std::uint64_t(64) << 20) << peak / (1 << 20) << " MB";
}

namespace {

// Overwrites `count` bytes of strip `strip` from `skip` bytes into it.
void spoil_strip(const QString& path, int strip, int skip, int count, char value)
{
    std::uint64_t offset = 0, bytes = 0;
    {
        TIFF* t = TIFFOpen(path.toUtf8().constData(), "r");
        ASSERT_NE(t, nullptr);
        offset = TIFFGetStrileOffset(t, uint32_t(strip));
        bytes = TIFFGetStrileByteCount(t, uint32_t(strip));
        TIFFClose(t);
    }
    ASSERT_GT(bytes, std::uint64_t(skip + count));
    QByteArray b = kiv_test::file_bytes(path);
    for (int i = 0; i < count; ++i)
        b[int(offset) + skip + i] = value;
    kiv_test::write_file(path, b);
}

// Overwrites the last `count` bytes of unit `unit` with zeros.
void spoil_end_of_unit(const QString& path, std::uint32_t unit, int count)
{
    const auto place = kiv_test::tiff_unit_place(path, unit);
    ASSERT_GT(place.second, std::uint64_t(count));
    QByteArray b = kiv_test::file_bytes(path);
    b.replace(int(place.first + place.second) - count, count, QByteArray(count, '\0'));
    kiv_test::write_file(path, b);
}

} // namespace

// Damaged or undecodable pixel data, of the layouts read directly and of
// those FreeImage reads: the libraries say so, or a deflate stream fails its
// own checks, and a picture came back black or with garbage rows. Each is
// refused, saying why; a file of its full size is never called cut short.
TEST(IsolatedDecode, UndecodableTiffDataIsRefusedSayingWhy)
{
    QTemporaryDir dir;
    const char* const damaged = "Its picture data is damaged.";
    const char* const undecodable = "Its picture data is stored in a way this program cannot decode.";
    const char* const header_damaged = "Its header is damaged.";
    const auto deflate = [](kiv_test::tiff_layout& l) { l.compression = COMPRESSION_ADOBE_DEFLATE; };
    // 8-bit RGB (read directly) or CMYK (read by FreeImage), 64 x 64.
    const auto photo = [](kiv_test::tiff_layout& l, int photometric) {
        l.width = 64;
        l.height = 64;
        l.bits = 8;
        l.samples = photometric == PHOTOMETRIC_SEPARATED ? 4 : 3;
        l.photometric = photometric;
    };
    const auto lzw = [&](int photometric) {
        return [=](kiv_test::tiff_layout& l) {
            photo(l, photometric);
            l.compression = COMPRESSION_LZW;
        };
    };
    // Deflate strips of 16 rows, or tiles.
    const auto deflate16 = [&](int photometric, int tile, int predictor) {
        return [=](kiv_test::tiff_layout& l) {
            photo(l, photometric);
            l.compression = COMPRESSION_ADOBE_DEFLATE;
            l.rows_per_strip = 16;
            l.tile = tile;
            l.predictor = predictor;
        };
    };
    const auto zero_last_tenth = [](const QString& f) {
        const QByteArray first = kiv_test::directory_first(kiv_test::file_bytes(f));
        ASSERT_FALSE(first.isEmpty());
        kiv_test::write_file(f, kiv_test::last_tenth_zeroed(first));
    };
    const auto places_zeroed = [](const QString& f) { ASSERT_TRUE(kiv_test::tiff_strip_places_zeroed(f)); };
    const auto change_checksum = [](std::uint32_t unit) {
        return [=](const QString& f) { ASSERT_TRUE(kiv_test::deflate_checksum_changed(f, unit)); };
    };
    const struct {
        const char* name;
        std::function<void(kiv_test::tiff_layout&)> layout;
        std::function<void(const QString&)> spoil;
        const char* why;
    } cases[] = {
        {"unknown compression", [](kiv_test::tiff_layout&) {},
         [](const QString& f) { ASSERT_TRUE(kiv_test::patch_tiff_field(f, TIFFTAG_COMPRESSION, 40000)); }, undecodable},
        {"plain data said to be JPEG", [](kiv_test::tiff_layout&) {},
         [](const QString& f) { ASSERT_TRUE(kiv_test::patch_tiff_field(f, TIFFTAG_COMPRESSION, COMPRESSION_JPEG)); },
         damaged},
        {"floating-point predictor on integers",
         [](kiv_test::tiff_layout& l) {
             l.compression = COMPRESSION_ADOBE_DEFLATE;
             l.predictor = 2;
         },
         [](const QString& f) { ASSERT_TRUE(kiv_test::patch_tiff_field(f, TIFFTAG_PREDICTOR, 3)); }, undecodable},
        {"corrupt PixarLog data", [](kiv_test::tiff_layout& l) { l.compression = COMPRESSION_PIXARLOG; },
         [](const QString& f) { spoil_strip(f, 1, 2, 40, '\x5a'); }, damaged},
        {"corrupt deflate data", deflate, [](const QString& f) { spoil_strip(f, 1, 2, 40, '\x5a'); }, damaged},
        {"corrupt deflate data, planes (FreeImage's)",
         [](kiv_test::tiff_layout& l) {
             l.compression = COMPRESSION_ADOBE_DEFLATE;
             l.planar = PLANARCONFIG_SEPARATE;
         },
         [](const QString& f) { spoil_strip(f, 1, 2, 40, '\x5a'); }, damaged},
        {"corrupt LZW data",
         [](kiv_test::tiff_layout& l) { l.compression = COMPRESSION_LZW; },
         [](const QString& f) { spoil_strip(f, 1, 2, 40, '\xff'); }, damaged},
        // A whole file whose codes end before its rows do (libtiff says it
        // ran out of data): damaged, not cut short.
        {"LZW codes made to end early by one byte", lzw(PHOTOMETRIC_RGB),
         [](const QString& f) { ASSERT_TRUE(kiv_test::lzw_codes_ending_early(f, 1)); }, damaged},
        {"LZW codes made to end early by one byte, CMYK (FreeImage's)", lzw(PHOTOMETRIC_SEPARATED),
         [](const QString& f) { ASSERT_TRUE(kiv_test::lzw_codes_ending_early(f, 1)); }, damaged},
        // Written directory first, strips of 16 rows, its last tenth zeros
        // (a copy into space taken beforehand, still being written). Behind
        // a predictor zero bits decode as the most common difference, so
        // the last strip's stream runs on past its rows without ending.
        {"deflate written directory first, its last tenth zeros", deflate16(PHOTOMETRIC_RGB, 0, 2), zero_last_tenth,
         damaged},
        {"deflate written directory first, its last tenth zeros, CMYK (FreeImage's)",
         deflate16(PHOTOMETRIC_SEPARATED, 0, 2), zero_last_tenth, damaged},
        {"deflate without a predictor written directory first, its last tenth zeros",
         deflate16(PHOTOMETRIC_RGB, 0, 1), zero_last_tenth, damaged},
        // As libtiff writes it, the end of the strips' data zeros.
        {"deflate, the end of its last strip zeros", deflate16(PHOTOMETRIC_RGB, 0, 2),
         [](const QString& f) { spoil_end_of_unit(f, 3, 40); }, damaged},
        {"deflate, the end of its last strip zeros, CMYK (FreeImage's)", deflate16(PHOTOMETRIC_SEPARATED, 0, 2),
         [](const QString& f) { spoil_end_of_unit(f, 3, 40); }, damaged},
        // The places of its strips zeros (the end of a file still being
        // written, where a writer keeps them last): libtiff would read the
        // header as pixels.
        {"plain strips placed in the header", [&](kiv_test::tiff_layout& l) { photo(l, PHOTOMETRIC_RGB); },
         places_zeroed, header_damaged},
        {"plain strips placed in the header, CMYK (FreeImage's)",
         [&](kiv_test::tiff_layout& l) { photo(l, PHOTOMETRIC_SEPARATED); }, places_zeroed, header_damaged},
        {"one plain strip placed in the header",
         [&](kiv_test::tiff_layout& l) {
             photo(l, PHOTOMETRIC_RGB);
             l.rows_per_strip = 64;
         },
         places_zeroed, header_damaged},
        // A stream whose checksum fails: its data is not the data written.
        {"deflate strips, a checksum changed", deflate16(PHOTOMETRIC_RGB, 0, 1), change_checksum(1), damaged},
        {"deflate strips with a predictor, a checksum changed", deflate16(PHOTOMETRIC_RGB, 0, 2), change_checksum(1),
         damaged},
        {"deflate tiles, a checksum changed", deflate16(PHOTOMETRIC_RGB, 16, 1), change_checksum(2), damaged},
        {"deflate tiles with a predictor, a checksum changed", deflate16(PHOTOMETRIC_RGB, 16, 2), change_checksum(2),
         damaged},
        {"deflate strips, the last checksum changed", deflate16(PHOTOMETRIC_RGB, 0, 1), change_checksum(3), damaged},
        {"deflate strips, a checksum changed, CMYK (FreeImage's)", deflate16(PHOTOMETRIC_SEPARATED, 0, 1),
         change_checksum(1), damaged},
        {"deflate strips with a predictor, a checksum changed, CMYK (FreeImage's)",
         deflate16(PHOTOMETRIC_SEPARATED, 0, 2), change_checksum(1), damaged},
        {"deflate tiles, a checksum changed, CMYK (FreeImage's)", deflate16(PHOTOMETRIC_SEPARATED, 16, 1),
         change_checksum(2), damaged},
        {"deflate tiles with a predictor, a checksum changed, CMYK (FreeImage's)",
         deflate16(PHOTOMETRIC_SEPARATED, 16, 2), change_checksum(2), damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kiv_test::tiff_layout l;
        c.layout(l);
        const QString file = dir.filePath("damaged.tif");
        ASSERT_TRUE(kiv_test::write_tiff(file, l));
        c.spoil(file);
        freeimage img;
        const load_outcome o = load_file(img, file);
        EXPECT_FALSE(o.loaded);
        EXPECT_TRUE(o.err.contains(QStringLiteral("Can't load ") + file + QStringLiteral(". ") + QString::fromLatin1(c.why)))
            << o.err.toStdString();
    }
}

// A TIFF laid out with its directory last, its end zeros (a copy into space
// taken beforehand, still being written): the directory's last entries lose
// their values, counts or whole selves, so that a predictor is ignored, or
// strips are said to lie at 0, in the header. libtiff warns and reads on,
// or reads the header as pixels; such a file is refused as damaged. The
// whole file loads as written.
TEST(IsolatedDecode, TiffWhoseDirectoryAtItsEndIsStillZerosIsRefused)
{
    QTemporaryDir dir;
    const auto layout = [](int photometric, int bits, int compression, int predictor) {
        kiv_test::tiff_layout l;
        l.width = 64;
        l.height = 64;
        l.bits = bits;
        l.samples = photometric == PHOTOMETRIC_SEPARATED ? 4 : 3;
        l.photometric = photometric;
        l.compression = compression;
        l.predictor = predictor;
        l.rows_per_strip = 16;
        return l;
    };
    const struct {
        const char* name;
        kiv_test::tiff_layout layout;
    } layouts[] = {
        {"deflate with a predictor", layout(PHOTOMETRIC_RGB, 8, COMPRESSION_ADOBE_DEFLATE, 2)},
        {"deflate with a predictor, 16-bit", layout(PHOTOMETRIC_RGB, 16, COMPRESSION_ADOBE_DEFLATE, 2)},
        {"deflate with a predictor, CMYK (FreeImage's)",
         layout(PHOTOMETRIC_SEPARATED, 8, COMPRESSION_ADOBE_DEFLATE, 2)},
        {"LZW with a predictor", layout(PHOTOMETRIC_RGB, 8, COMPRESSION_LZW, 2)},
        {"uncompressed", layout(PHOTOMETRIC_RGB, 8, COMPRESSION_NONE, 1)},
        {"uncompressed, CMYK (FreeImage's)", layout(PHOTOMETRIC_SEPARATED, 8, COMPRESSION_NONE, 1)},
    };
    for (const auto& c : layouts) {
        SCOPED_TRACE(c.name);
        const QString whole = dir.filePath("whole.tif"), file = dir.filePath("directory_last.tif");
        ASSERT_TRUE(kiv_test::write_tiff(whole, c.layout));
        const QByteArray last = kiv_test::directory_last(kiv_test::file_bytes(whole));
        ASSERT_FALSE(last.isEmpty());
        freeimage sound, img;
        ASSERT_TRUE(load_file(sound, whole).loaded);
        kiv_test::write_file(file, last);
        const load_outcome o = load_file(img, file);
        ASSERT_TRUE(o.loaded) << o.err.toStdString();
        const std::size_t row_bytes = std::size_t(img.width() * img.bits_per_pixel() / 8);
        for (int y = 0; y < 64; ++y)
            ASSERT_EQ(std::memcmp(img.data_row(y), sound.data_row(y), row_bytes), 0) << "row " << y;
        // From the last entry's count on; fewer zeros leave the last
        // entry's value alone or make it one libtiff refuses.
        for (const int zeros : {12, 14, 16, 17, 20, 30, 40, 64}) {
            SCOPED_TRACE(zeros);
            kiv_test::write_file(file, kiv_test::last_bytes_zeroed(last, zeros));
            const load_outcome z = load_file(img, file);
            EXPECT_FALSE(z.loaded);
            EXPECT_TRUE(z.err.contains(QStringLiteral("Can't load ") + file + ". Its header is damaged."))
                << z.err.toStdString();
        }
    }
}

// libtiff lays a file out with its directory after the pixels and the
// places of the strips or tiles last of all. Zeros at its end (a copy into
// space taken beforehand, still being written) take the high bytes of the
// last unit's offset, which then points inside an earlier unit's data, or
// at its very place, the unit's own data left unnamed before the directory:
// the readers showed the other unit's pixels there. Such a file is refused
// as damaged; the whole file loads as written.
TEST(IsolatedDecode, TiffWhoseUnitPlacesAtItsEndAreStillZerosIsRefused)
{
    QTemporaryDir dir;
    const auto layout = [](int photometric, int compression, int tile) {
        kiv_test::tiff_layout l;
        l.width = 160;
        l.height = 160;
        l.bits = 8;
        l.samples = photometric == PHOTOMETRIC_SEPARATED ? 4 : 3;
        l.photometric = photometric;
        l.compression = compression;
        l.rows_per_strip = 16;
        l.tile = tile;
        return l;
    };
    const kiv_test::tiff_layout strips = layout(PHOTOMETRIC_RGB, COMPRESSION_NONE, 0),
                                tiles = layout(PHOTOMETRIC_RGB, COMPRESSION_NONE, 32);
    // Big-endian: the zeros take the place's low bytes, and it moves back
    // into the strip before, which still covers part of its own data.
    kiv_test::tiff_layout lzw_big_endian = layout(PHOTOMETRIC_RGB, COMPRESSION_LZW, 0);
    lzw_big_endian.big_endian = true;
    const struct {
        const char* name;
        kiv_test::tiff_layout layout;
        int zeros;
        std::uint32_t into; // the unit in whose data (or at whose place) the last one then starts
        bool at_its_place;
    } cases[] = {
        {"uncompressed strips, into the first strip's data", strips, 2, 0, false},
        {"uncompressed strips, at the first strip's place", strips, 3, 0, true},
        {"PackBits strips, into the first strip's data", layout(PHOTOMETRIC_RGB, COMPRESSION_PACKBITS, 0), 3, 0,
         false},
        {"uncompressed tiles, into a tile's data", tiles, 2, 2, false},
        {"uncompressed tiles, at the first tile's place", tiles, 3, 0, true},
        {"uncompressed CMYK strips (FreeImage's), into a strip's data",
         layout(PHOTOMETRIC_SEPARATED, COMPRESSION_NONE, 0), 2, 2, false},
        {"LZW strips, big-endian, into the strip before", lzw_big_endian, 1, 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString whole = dir.filePath("whole.tif"), file = dir.filePath("places_zeroed.tif");
        ASSERT_TRUE(kiv_test::write_tiff(whole, c.layout));
        freeimage sound;
        const load_outcome w = load_file(sound, whole);
        ASSERT_TRUE(w.loaded) << w.err.toStdString();
        kiv_test::write_file(file, kiv_test::last_bytes_zeroed(kiv_test::file_bytes(whole), c.zeros));
        // The zeros moved the last unit where the row says.
        TIFF* t = TIFFOpen(file.toUtf8().constData(), "r");
        ASSERT_NE(t, nullptr);
        const std::uint32_t last = (TIFFIsTiled(t) ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t)) - 1;
        const std::uint64_t moved = TIFFGetStrileOffset(t, last), from = TIFFGetStrileOffset(t, c.into),
                            to = from + TIFFGetStrileByteCount(t, c.into);
        TIFFClose(t);
        ASSERT_NE(moved, kiv_test::tiff_unit_place(whole, last).first);
        if (c.at_its_place)
            ASSERT_EQ(moved, from);
        else
            ASSERT_TRUE(moved > from && moved < to) << moved << " against " << from << " to " << to;
        freeimage img;
        const load_outcome o = load_file(img, file);
        EXPECT_FALSE(o.loaded);
        EXPECT_TRUE(o.err.contains(QStringLiteral("Can't load ") + file + ". Its header is damaged."))
            << o.err.toStdString();
    }
}

// A picture whose strips name one place twice (a writer's repeated rows) or
// lie in the file in any order loads as written.
TEST(IsolatedDecode, TiffStripsNamedTwiceOrOutOfOrderLoad)
{
    QTemporaryDir dir;
    // 16 x 16 grey, four strips of four rows: the first and last alike.
    const auto strip_rows = [](int strip) { return QByteArray(64, char(strip == 3 ? 0 : 40 * strip)); };
    const struct {
        const char* name;
        int places[4]; // the block each strip names
    } cases[] = {
        {"the last strip naming the first's data", {0, 1, 2, 0}},
        {"the strips' data in reverse order", {3, 2, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kiv_test::tiff_entries t = kiv_test::plain_tiff(16, 16, 1, 8, 1);
        QByteArray pixels, offsets, counts;
        // Each block holds the rows of the strip that names it first.
        for (int block = 0; block <= *std::max_element(std::begin(c.places), std::end(c.places)); ++block)
            pixels += strip_rows(int(std::find(std::begin(c.places), std::end(c.places), block) - std::begin(c.places)));
        for (int s = 0; s < 4; ++s)
            for (int i = 0; i < 4; ++i) {
                offsets.append(char(((8 + 64 * c.places[s]) >> (8 * i)) & 0xff));
                counts.append(char((64 >> (8 * i)) & 0xff));
            }
        // The blocks lie in the order of their names: the pixels first.
        t.blocks["pixels"] = pixels;
        t.blocks["strip_offsets"] = offsets;
        t.blocks["strip_counts"] = counts;
        kiv_test::remove_entry(t, 273);
        kiv_test::remove_entry(t, 279);
        t.add(273, 4, 4, "strip_offsets");
        t.add(279, 4, 4, "strip_counts");
        kiv_test::set_entry(t, 278, 4, 1, 4);
        const QString file = dir.filePath("strips.tif");
        kiv_test::write_file(file, t.bytes());
        freeimage img;
        const load_outcome o = load_file(img, file);
        ASSERT_TRUE(o.loaded) << o.err.toStdString();
        for (int y = 0; y < 16; ++y)
            EXPECT_EQ(img.data_row(y)[4 * 5], std::uint8_t(strip_rows(y / 4)[0])) << "row " << y;
    }
}

// Strips that share data, with bytes between the strips' data and the
// directory (an older directory left by an edit in place, another page's
// data), and byte counts rounded up past a strip's own data into the next
// strip's: each strip's own data is whole where it is named, and the
// picture loads as written.
TEST(IsolatedDecode, TiffStripsSharingDataOrRoundedPastItLoad)
{
    QTemporaryDir dir;
    QByteArray older_directory(182, '\0');
    for (int i = 0; i < older_directory.size(); ++i)
        older_directory[i] = char((i * 29 + 3) & 0xff);
    QByteArray second_page(64, '\0');
    for (int i = 0; i < second_page.size(); ++i)
        second_page[i] = char(i * 3);
    const auto layout = [&](std::initializer_list<int> places, bool deflate, bool big_tiff, const QByteArray& between) {
        kiv_test::strip_places_layout l;
        std::copy(places.begin(), places.end(), l.places);
        l.deflate = deflate;
        l.big_tiff = big_tiff;
        l.between = between;
        return l;
    };
    const auto rounded = [](bool deflate, bool big_tiff) {
        kiv_test::strip_places_layout l;
        l.width = 15; // 60 bytes a strip
        l.deflate = deflate;
        l.big_tiff = big_tiff;
        l.round_counts_to = 16;
        return l;
    };
    kiv_test::strip_places_layout paged = layout({0, 1, 2, 0}, false, false, second_page);
    paged.second_page = true;
    const struct {
        const char* name;
        kiv_test::strip_places_layout layout;
        bool edited_in_place; // libtiff rewrites its directory at the end, as tiffset does
    } cases[] = {
        {"classic, uncompressed, a block named twice, bytes before the directory",
         layout({0, 1, 2, 0}, false, false, older_directory), false},
        {"BigTIFF, uncompressed, a block named twice, bytes before the directory",
         layout({0, 1, 2, 0}, false, true, older_directory), false},
        {"classic, deflate, a block named twice, bytes before the directory",
         layout({0, 1, 2, 0}, true, false, older_directory), false},
        {"BigTIFF, deflate, one block for every strip, bytes before the directory",
         layout({0, 0, 0, 0}, true, true, older_directory), false},
        {"a second page's data before the first directory", paged, false},
        {"deflate, one block for every strip, its directory rewritten in place",
         layout({0, 0, 1, 1}, true, false, QByteArray()), true},
        {"uncompressed, counts rounded into the next strip", rounded(false, false), false},
        {"BigTIFF, uncompressed, counts rounded into the next strip", rounded(false, true), false},
        {"deflate, counts rounded into the next strip", rounded(true, false), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath("strips.tif");
        kiv_test::write_file(file, kiv_test::strip_places_tiff(c.layout));
        if (c.edited_in_place) {
            TIFF* t = TIFFOpen(file.toUtf8().constData(), "r+");
            ASSERT_NE(t, nullptr);
            ASSERT_TRUE(TIFFSetField(t, TIFFTAG_ARTIST, "A. Photographer"));
            ASSERT_TRUE(TIFFRewriteDirectory(t));
            TIFFClose(t);
        }
        freeimage img;
        const load_outcome o = load_file(img, file);
        if (!o.loaded) {
            ADD_FAILURE() << o.err.toStdString();
            continue;
        }
        ASSERT_EQ(img.width(), c.layout.width);
        ASSERT_EQ(img.height(), 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < c.layout.width; ++x)
                ASSERT_EQ(img.data_row(y)[4 * x], std::uint8_t(kiv_test::strip_places_shown(c.layout, x, y)))
                    << "pixel " << x << ", " << y;
    }
}

// Zeros where a file's data should end (a copy into space taken beforehand,
// still being written) where the format tells them: a JPEG 2000 codestream
// ends with its end marker, and a PSD's run-length rows end where their
// byte counts say. The decoder took the zeros for codes (and a JPEG 2000
// came back with blocks of wrong pixels) or, where each row ends with a
// packet of nothing, read a packet past the row and ended on a memory
// fault. Zeros that take a layered PSD's merged picture from its
// compression field on make it raw, and it was shown all black; so were
// zeros from inside its image resources (its colour profile), which take
// the layers section's length too. Each is
// refused as ending early; the whole file (in the large form too, its row
// counts 4 bytes each), a codestream padded with zeros after its end
// marker, and a layered PSD whose merged picture is stored raw and all
// black and clear, load as written.
TEST(IsolatedDecode, ZerosWhereTheDataShouldEndAreRefused)
{
    QTemporaryDir dir;
    const auto noisy = [](int x, int y, int c) { return (x * 37 + y * 101 + c * 59 + (x * y) % 23) % 256; };
    const auto jpeg2000 = [&](bool jp2) {
        kiv_test::jpeg2000_picture p;
        p.width = 96;
        p.height = 64;
        p.precision = 8;
        p.jp2 = jp2;
        p.sample = noisy;
        return kiv_test::write_jpeg2000(p);
    };
    const QByteArray codestream = jpeg2000(false), jp2 = jpeg2000(true);
    ASSERT_FALSE(codestream.isEmpty());
    ASSERT_FALSE(jp2.isEmpty());
    const QByteArray psd_rgb = kiv_test::pictures::psd_packbits(96, 64, 3, noisy),
                     psd_rgba = kiv_test::pictures::psd_packbits(96, 64, 4, noisy),
                     psb_rgb = kiv_test::pictures::psd_packbits(96, 64, 3, noisy, 0, true),
                     psd_layered = kiv_test::pictures::psd_packbits(96, 64, 4, noisy, 2),
                     psb_layered = kiv_test::pictures::psd_packbits(96, 64, 4, noisy, 2, true);
    // The merged picture's bytes from its compression field on: zeros that
    // take one more turn run-length (1) into raw (0), and its noise takes
    // more bytes coded than raw.
    const auto merged_bytes = [](const QByteArray& psd) {
        const auto be = [&](int at, int bytes) {
            std::uint64_t v = 0;
            for (int i = 0; i < bytes; ++i)
                v = v << 8 | std::uint8_t(psd[at + i]);
            return int(v);
        };
        int at = 26;
        for (int section = 0; section < 3; ++section) {
            const int length_bytes = section == 2 && psd[5] == 2 ? 8 : 4;
            at += length_bytes + be(at, length_bytes);
        }
        return psd.size() - at;
    };
    const int merged = merged_bytes(psd_layered), merged_large = merged_bytes(psb_layered);
    // With a colour profile in the image resources: zeros from inside it, or
    // from its block's start, take the layers section's length too.
    cmsHPROFILE srgb = kiv::create_srgb_profile();
    const QByteArray profile = kiv::profile_bytes(srgb);
    cmsCloseProfile(srgb);
    ASSERT_GT(profile.size(), 400);
    const QByteArray psd_profiled = kiv_test::pictures::psd_packbits(96, 64, 4, noisy, 2, false, profile),
                     psb_profiled = kiv_test::pictures::psd_packbits(96, 64, 4, noisy, 2, true, profile);
    const int profile_at = 26 + 4 + 4 + 12; // after the colour mode data's length, the resources' and the block's head
    // The same layers over a merged picture stored raw, all black and clear:
    // zeros from its compression field to its end, as many as its rows fill.
    const auto black_raw = [&](const QByteArray& layered, int merged_length) {
        return layered.left(layered.size() - merged_length) + QByteArray(2 + 96 * 64 * 4, '\0');
    };
    const char* const cut_short = "The file ends before its picture does.";
    const struct {
        const char* name;
        const char* file;
        QByteArray whole;
        std::vector<int> zeros;
        QByteArray padded; // loads as the whole file; empty: none
    } cases[] = {
        {"JPEG 2000 codestream", "picture.j2k", codestream, {1, 2, 16, 100}, codestream + QByteArray(16, '\0')},
        {"JPEG 2000 in its JP2 container", "picture.jp2", jp2, {1, 2, 16, 100}, QByteArray()},
        {"PSD, RGB, run-length", "picture.psd", psd_rgb, {1, 2, 16}, QByteArray()},
        {"PSD, RGBA, run-length", "alpha.psd", psd_rgba, {1, 2, 16}, QByteArray()},
        {"PSB, RGB, run-length", "picture.psb", psb_rgb, {1, 2, 16}, QByteArray()},
        {"PSD, two layers, its merged picture run-length", "layers.psd", psd_layered,
         {1, 16, merged - 1, merged, merged + 40}, QByteArray()},
        {"PSB, two layers, its merged picture run-length", "layers.psb", psb_layered,
         {1, 16, merged_large - 1, merged_large + 40}, QByteArray()},
        {"PSD, two layers and a colour profile", "profiled.psd", psd_profiled,
         {psd_profiled.size() - profile_at - profile.size() / 2, psd_profiled.size() - profile_at + 12},
         QByteArray()},
        {"PSB, two layers and a colour profile", "profiled.psb", psb_profiled,
         {psb_profiled.size() - profile_at - profile.size() / 2, psb_profiled.size() - profile_at + 12},
         QByteArray()},
        {"PSD, two layers, its merged picture raw, black and clear", "black.psd", black_raw(psd_layered, merged), {},
         QByteArray()},
        {"PSB, two layers, its merged picture raw, black and clear", "black.psb",
         black_raw(psb_layered, merged_large), {}, QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.file));
        kiv_test::write_file(file, c.whole);
        freeimage sound;
        const load_outcome w = load_file(sound, file);
        ASSERT_TRUE(w.loaded) << w.err.toStdString();
        const std::size_t row_bytes = std::size_t(sound.width() * sound.bits_per_pixel() / 8);
        if (!c.padded.isEmpty()) {
            kiv_test::write_file(file, c.padded);
            freeimage img;
            const load_outcome o = load_file(img, file);
            ASSERT_TRUE(o.loaded) << o.err.toStdString();
            for (int y = 0; y < sound.height(); ++y)
                ASSERT_EQ(std::memcmp(img.data_row(y), sound.data_row(y), row_bytes), 0) << "row " << y;
        }
        for (const int zeros : c.zeros) {
            SCOPED_TRACE(zeros);
            kiv_test::write_file(file, kiv_test::last_bytes_zeroed(c.whole, zeros));
            freeimage img;
            const load_outcome o = load_file(img, file);
            EXPECT_FALSE(o.loaded);
            EXPECT_TRUE(o.err.contains(QStringLiteral("Can't load ") + file + ". " + cut_short)) << o.err.toStdString();
        }
    }
}

// A PSD whose sections or run-length rows are not all in the file is
// refused before its reader reads past them, saying why: cut short, or, a
// row whose packets run past its own bytes in a file that ends otherwise,
// damaged.
TEST(IsolatedDecode, PsdWhoseDataIsNotWholeIsRefusedSayingWhy)
{
    QTemporaryDir dir;
    const auto sample = [](int x, int y, int c) { return (x * 7 + y * 3 + c * 50) % 256; };
    const QByteArray whole = kiv_test::pictures::psd_packbits(16, 8, 3, sample);
    const int counts = 26 + 12 + 2, rows = counts + 3 * 8 * 2; // the rows' byte counts, the rows
    const auto count_of = [&](int row) { return (std::uint8_t(whole[counts + 2 * row]) << 8) | std::uint8_t(whole[counts + 2 * row + 1]); };
    const struct {
        const char* name;
        std::function<QByteArray()> bytes;
        const char* why;
    } cases[] = {
        {"image resources running past the file's end",
         [&] {
             QByteArray b = whole;
             b[26 + 4 + 1] = '\x10'; // 4096 bytes of resources
             return b;
         },
         "The file ends before its picture does."},
        {"cut inside the rows' byte counts", [&] { return whole.left(counts + 10); },
         "The file ends before its picture does."},
        {"cut inside its last row", [&] { return whole.left(whole.size() - 3); }, "The file ends before its picture does."},
        {"a row's packets running past its bytes",
         [&] {
             QByteArray b = whole;
             b[rows + count_of(0) - 1] = '\x00'; // its packet of nothing made one of a byte
             return b;
         },
         "Its picture data is damaged."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath("picture.psd");
        kiv_test::write_file(file, c.bytes());
        freeimage img;
        const load_outcome o = load_file(img, file);
        EXPECT_FALSE(o.loaded);
        EXPECT_TRUE(o.err.contains(QStringLiteral("Can't load ") + file + ". " + c.why)) << o.err.toStdString();
    }
}

// A refusal names the real reason: a width beyond any photo is too large,
// not cut short.
TEST(IsolatedDecode, ImpossibleSizeIsRefusedForItsSize)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        std::uint16_t tag;
        std::uint32_t value;
        bool strip_sizes; // without them libtiff reckons sizes that run past the end
        const char* why;
    } cases[] = {
        {"width above the largest int", TIFFTAG_IMAGEWIDTH, 0x80000010u, true,
         "Its header promises 2147483664 x 23 pixels, more than any photo has."},
        {"the same without strip sizes", TIFFTAG_IMAGEWIDTH, 0x80000010u, false,
         "Its header promises 2147483664 x 23 pixels, more than any photo has."},
        {"height above the largest int", TIFFTAG_IMAGELENGTH, 0xFFFFFFF0u, true,
         "Its header promises 37 x 4294967280 pixels, more than any photo has."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath("huge.tif");
        kiv_test::tiff_layout l;
        l.rows_per_strip = -1; // one strip, whatever the height
        ASSERT_TRUE(kiv_test::write_tiff(file, l));
        ASSERT_TRUE(kiv_test::patch_tiff_field(file, c.tag, c.value));
        if (!c.strip_sizes) {
            ASSERT_TRUE(kiv_test::hide_tiff_field(file, TIFFTAG_STRIPBYTECOUNTS));
        }
        freeimage img;
        const load_outcome o = load_file(img, file);
        EXPECT_FALSE(o.loaded);
        EXPECT_TRUE(o.err.contains(QStringLiteral("Can't load ") + file + QStringLiteral(". ") + QString::fromLatin1(c.why)))
            << o.err.toStdString();
    }
}

// A resolution beyond what a bitmap holds (a TIFF may state up to 2^32 per
// inch, some 10^11 per metre) is held at the largest a bitmap holds, on the
// direct road and on FreeImage's, instead of being converted out of range.
TEST(IsolatedDecode, HugeResolutionIsHeldAtTheLargest)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        int samples;
        int planar;
    } cases[] = {
        {"16-bit RGB (direct)", 3, PLANARCONFIG_CONTIG},
        {"16-bit RGB in planes (FreeImage's)", 3, PLANARCONFIG_SEPARATE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kiv_test::tiff_layout l;
        l.samples = c.samples;
        l.planar = c.planar;
        l.resolution_unit = RESUNIT_INCH;
        l.resolution = 2.0e9f; // and twice that down: both beyond 2^32 per metre
        const QString file = dir.filePath("dense.tif");
        ASSERT_TRUE(kiv_test::write_tiff(file, l));
        freeimage img;
        ASSERT_TRUE(load_file(img, file).loaded);
        EXPECT_EQ(FreeImage_GetDotsPerMeterX(img.get_bitmap()), 4294967295u);
        EXPECT_EQ(FreeImage_GetDotsPerMeterY(img.get_bitmap()), 4294967295u);
    }
}
