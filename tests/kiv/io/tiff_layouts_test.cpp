// TIFFs of the layouts photographers' programs write, loaded as the program
// loads them (through the decoder program), against the samples written.
#include "kiv/image/image_unified.h"
#include "kiv/image/pixel_buffers.h"
#include "kiv/io/image_load.h"
#include "kiv/io/isolated_decode.h"
#include "kiv/io/picture_limits.h"
#include "support/file_bytes.h"
#include "support/std_stream_capture.h"
#include "support/tiff_samples.h"
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using freeimage = kiv::image_unified<kiv::image_freeimage>;
using kiv_test::tiff_layout;

std::string describe(const tiff_layout& l)
{
    static const char* colours[] = {"", "grey", "grey+alpha", "RGB", "RGBA"};
    std::string s = std::string(colours[l.samples]) + " " + std::to_string(l.bits) + "-bit";
    s += l.tile ? " tiles" : " strips";
    s += l.planar == PLANARCONFIG_SEPARATE ? " planes" : "";
    s += " compression " + std::to_string(l.compression) + " predictor " + std::to_string(l.predictor);
    s += l.big_endian ? " big-endian" : " little-endian";
    return s;
}

// Every colour layout, bit depth, unit, plane layout and compression with
// each other; the predictor (where the codec has one) and the byte order
// alternate over them so that each value meets every value of the others.
std::vector<tiff_layout> layout_table()
{
    const int compressions[] = {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE, COMPRESSION_PACKBITS};
    std::vector<tiff_layout> table;
    for (int samples = 1; samples <= 4; ++samples)
        for (int bits : {8, 16})
            for (int tiled = 0; tiled < 2; ++tiled)
                for (int separate = 0; separate < 2; ++separate)
                    for (int k = 0; k < 4; ++k) {
                        tiff_layout l;
                        l.samples = samples;
                        l.bits = bits;
                        l.tile = tiled ? 16 : 0;
                        l.planar = separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG;
                        l.compression = compressions[k];
                        const bool has_predictor = k == 1 || k == 2;
                        l.predictor = has_predictor && (bits / 8 + separate + samples / 2) % 2 == 0 ? 2 : 1;
                        l.big_endian = (samples + tiled + k) % 2 == 1;
                        table.push_back(l);
                    }
    return table;
}

FIBITMAP* decode_in_child(const QString& path, std::string& error)
{
    FIBITMAP* bitmap = nullptr;
    std_stream_capture quiet;
    const QByteArray bytes = kiv_test::file_bytes(path);
    const auto status = kiv::decode_isolated(bytes, path, bitmap, error);
    const auto said = quiet.take();
    if (status != kiv::photo_decode_status::decoded)
        error += said.err.toStdString();
    return bitmap;
}

int bitmap_type(const tiff_layout& l)
{
    if (l.bits == 8)
        return FIT_BITMAP;
    return l.samples == 1 ? FIT_UINT16 : l.samples == 3 ? FIT_RGB16 : FIT_RGBA16;
}

} // namespace

// Every layout loads with every sample where the bitmap keeps it.
TEST(TiffLayouts, EverySampleLoadsAsWritten)
{
    QTemporaryDir dir;
    for (const tiff_layout& l : layout_table()) {
        SCOPED_TRACE(describe(l));
        const QString path = dir.filePath("layout.tif");
        ASSERT_TRUE(kiv_test::write_tiff(path, l));
        std::string error;
        FIBITMAP* bitmap = decode_in_child(path, error);
        ASSERT_NE(bitmap, nullptr) << error;
        EXPECT_EQ(FreeImage_GetImageType(bitmap), bitmap_type(l));
        ASSERT_EQ(int(FreeImage_GetBPP(bitmap)), kiv_test::tiff_bitmap_elements(l) * l.bits);
        ASSERT_EQ(int(FreeImage_GetWidth(bitmap)), l.width);
        ASSERT_EQ(int(FreeImage_GetHeight(bitmap)), l.height);
        kiv_test::expect_loaded_samples(l, FreeImage_GetBits(bitmap), FreeImage_GetPitch(bitmap));
        kiv::unload_bitmap(bitmap);
    }
}

// 16-bit grey with alpha keeps its 16 bits through the whole load (the grey
// in each colour, the alpha its own), and 16-bit planes in tiles load: both
// went wrong or were refused on FreeImage's road.
TEST(TiffLayouts, SixteenBitGreyAlphaAndTiledPlanesLoad)
{
    QTemporaryDir dir;
    tiff_layout grey_alpha;
    grey_alpha.samples = 2;
    tiff_layout grey_alpha_tiles = grey_alpha;
    grey_alpha_tiles.tile = 16;
    grey_alpha_tiles.compression = COMPRESSION_ADOBE_DEFLATE;
    grey_alpha_tiles.big_endian = true;
    tiff_layout planes_in_tiles;
    planes_in_tiles.samples = 4;
    planes_in_tiles.tile = 16;
    planes_in_tiles.planar = PLANARCONFIG_SEPARATE;
    planes_in_tiles.compression = COMPRESSION_LZW;
    for (const tiff_layout& l : {grey_alpha, grey_alpha_tiles, planes_in_tiles}) {
        SCOPED_TRACE(describe(l));
        const QString path = dir.filePath("picture.tif");
        ASSERT_TRUE(kiv_test::write_tiff(path, l));
        freeimage img;
        std_stream_capture quiet;
        const bool loaded = img.load(path, false, false, true);
        const auto said = quiet.take();
        ASSERT_TRUE(loaded) << said.err.toStdString();
        ASSERT_EQ(FreeImage_GetImageType(img.get_bitmap()), FIT_RGBA16);
        for (int y = 0; y < l.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint16_t*>(img.data_row(y));
            for (int x = 0; x < l.width; ++x)
                for (int e = 0; e < 4; ++e)
                    ASSERT_EQ(row[x * 4 + e], kiv_test::tiff_bitmap_element(l, x, y, e))
                        << "at " << x << ", " << y << ", element " << e;
        }
    }
}

namespace {

// A picture of one colour: sample c is flat_sample(c) everywhere.
std::uint16_t flat_sample(int c, int bits)
{
    const int v = 0x40 + 0x30 * c;
    return std::uint16_t(bits == 8 ? v : v * 257 + c);
}

// The deflate stream of `rows` rows of the flat picture's unit (a plane's
// samples alone for planes).
QByteArray flat_stream(const tiff_layout& l, int rows, int plane)
{
    const bool separate = l.planar == PLANARCONFIG_SEPARATE;
    const int per_pixel = separate ? 1 : l.samples;
    std::vector<unsigned char> raw(std::size_t(l.width) * std::size_t(rows) * std::size_t(per_pixel) *
                                   std::size_t(l.bits / 8));
    for (std::size_t i = 0; i < raw.size() / std::size_t(l.bits / 8); ++i)
        kiv_test::put_tiff_sample(raw, i, l.bits, flat_sample(separate ? plane : int(i % std::size_t(per_pixel)), l.bits));
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    QByteArray out(int(libdeflate_zlib_compress_bound(c, raw.size())), '\0');
    out.resize(int(libdeflate_zlib_compress(c, raw.data(), raw.size(), out.data(), std::size_t(out.size()))));
    libdeflate_free_compressor(c);
    return out;
}

} // namespace

// Deflate streams that hold more rows than their strip: the picture loads
// whole (zlib reads it so) or, on a road whose reader would leave the end of
// a strip black, is refused saying why.
TEST(TiffLayouts, DeflateStreamsRunningPastTheirStripLoadWholeOrAreRefused)
{
    QTemporaryDir dir;
    const auto layout = [](int bits, int samples, int planar, int extra) {
        tiff_layout l;
        l.width = 64;
        l.height = 48;
        l.bits = bits;
        l.samples = samples;
        l.planar = planar;
        l.extra = extra;
        l.rows_per_strip = 16;
        l.compression = COMPRESSION_ADOBE_DEFLATE;
        return l;
    };
    const struct {
        const char* name;
        tiff_layout layout;
        int more_rows; // in each stream than its strip holds
        bool loads;
    } cases[] = {
        {"8-bit RGB", layout(8, 3, PLANARCONFIG_CONTIG, EXTRASAMPLE_UNASSALPHA), 4, true},
        {"8-bit RGBA", layout(8, 4, PLANARCONFIG_CONTIG, EXTRASAMPLE_UNASSALPHA), 4, true},
        {"16-bit grey", layout(16, 1, PLANARCONFIG_CONTIG, EXTRASAMPLE_UNASSALPHA), 4, true},
        {"16-bit RGB in planes", layout(16, 3, PLANARCONFIG_SEPARATE, EXTRASAMPLE_UNASSALPHA), 4, true},
        {"8-bit RGBA, premultiplied", layout(8, 4, PLANARCONFIG_CONTIG, EXTRASAMPLE_ASSOCALPHA), 4, false},
        // (The same layout with streams that end with their strips loads.)
        {"8-bit RGBA, premultiplied, streams of their strips", layout(8, 4, PLANARCONFIG_CONTIG, EXTRASAMPLE_ASSOCALPHA),
         0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const tiff_layout& l = c.layout;
        const int strips = (l.height + l.rows_per_strip - 1) / l.rows_per_strip;
        const QString path = dir.filePath("padded.tif");
        ASSERT_TRUE(kiv_test::write_tiff_raw(path, l, [&](int u) {
            return flat_stream(l, l.rows_per_strip + c.more_rows, u / strips);
        }));
        freeimage img;
        std_stream_capture capture;
        const bool loaded = img.load(path, false, false, true);
        const std::string said = capture.take().err.toStdString();
        if (!c.loads) {
            EXPECT_FALSE(loaded);
            EXPECT_NE(said.find("Can't load " + path.toStdString() + ". A strip or tile of its picture decodes to more"),
                      std::string::npos)
                << said;
            continue;
        }
        ASSERT_TRUE(loaded) << said;
        if (l.extra == EXTRASAMPLE_ASSOCALPHA)
            continue; // FreeImage's reading of premultiplied colours is its own
        // The loader keeps 8-bit and grey pictures as 8-bit BGRA, 16-bit colour as RGBA16.
        const bool wide = l.bits == 16 && l.samples >= 3;
        for (int y = 0; y < l.height; ++y)
            for (int x = 0; x < l.width; ++x) {
                std::uint16_t colour[4] = {};
                for (int e = 0; e < 4; ++e) {
                    const int c8[4] = {FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE, FI_RGBA_ALPHA};
                    colour[e] = wide ? reinterpret_cast<const std::uint16_t*>(img.data_row(y))[x * 4 + e]
                                     : img.data_row(y)[x * 4 + c8[e]];
                }
                for (int e = 0; e < 4; ++e) {
                    const int sample = l.samples >= 3 ? e : e < 3 ? 0 : 1;
                    const bool has = e < 3 || l.samples == 2 || l.samples == 4;
                    const std::uint16_t v16 = has ? flat_sample(sample, l.bits) : std::uint16_t(l.bits == 8 ? 255 : 65535);
                    const std::uint16_t want = wide || l.bits == 8 ? v16 : std::uint16_t((v16 + 128u) / 257u);
                    ASSERT_EQ(colour[e], want) << "at " << x << ", " << y << ", element " << e;
                }
            }
    }
}

// A complete file that gives no data for one of its strips or tiles is
// refused for that, not as a file cut short.
TEST(TiffLayouts, UnitWithoutDataIsRefusedForThat)
{
    QTemporaryDir dir;
    tiff_layout strips;
    strips.compression = COMPRESSION_LZW;
    tiff_layout tiles;
    tiles.tile = 16;
    tiles.compression = COMPRESSION_ADOBE_DEFLATE;
    tiff_layout premultiplied; // read by FreeImage
    premultiplied.bits = 8;
    premultiplied.samples = 4;
    premultiplied.extra = EXTRASAMPLE_ASSOCALPHA;
    const struct {
        const char* name;
        tiff_layout layout;
    } cases[] = {{"strips", strips}, {"tiles", tiles}, {"strips of a premultiplied picture", premultiplied}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString whole = dir.filePath("whole.tif");
        ASSERT_TRUE(kiv_test::write_tiff(whole, c.layout));
        // The units as written, the second left out (offset and byte count 0).
        std::vector<QByteArray> units;
        TIFF* t = TIFFOpen(whole.toUtf8().constData(), "r");
        ASSERT_NE(t, nullptr);
        const bool tiled = TIFFIsTiled(t) != 0;
        const std::uint32_t count = tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
        for (std::uint32_t u = 0; u < count; ++u) {
            QByteArray raw(int(TIFFGetStrileByteCount(t, u)), '\0');
            if (tiled)
                TIFFReadRawTile(t, u, raw.data(), raw.size());
            else
                TIFFReadRawStrip(t, u, raw.data(), raw.size());
            units.push_back(u == 1 ? QByteArray() : raw);
        }
        TIFFClose(t);
        const QString path = dir.filePath("without.tif");
        ASSERT_TRUE(kiv_test::write_tiff_raw(path, c.layout, [&](int u) { return units[std::size_t(u)]; }));
        freeimage img;
        std_stream_capture capture;
        EXPECT_FALSE(img.load(path, false, false, true));
        const std::string said = capture.take().err.toStdString();
        EXPECT_NE(said.find("Can't load " + path.toStdString() + ". " + kiv::unit_without_data(tiled)),
                  std::string::npos)
            << said;
        EXPECT_EQ(said.find(kiv::picture_cut_short), std::string::npos) << said;
    }
}

// Without a memory file from the application (the decoder program run on its
// own), a layout read directly is still read directly, its bitmap sent
// through the stream: FreeImage's reading of it would be wrong.
TEST(TiffLayouts, DirectLayoutsWithoutASharedFileAreSentWhole)
{
    QTemporaryDir dir;
    tiff_layout grey_alpha;
    grey_alpha.samples = 2;
    tiff_layout planes;
    planes.bits = 8;
    planes.samples = 4;
    planes.tile = 16;
    planes.planar = PLANARCONFIG_SEPARATE;
    for (const tiff_layout& l : {grey_alpha, planes}) {
        SCOPED_TRACE(describe(l));
        const QString path = dir.filePath("picture.tif");
        ASSERT_TRUE(kiv_test::write_tiff(path, l));
        QProcess child;
        child.setStandardInputFile(path);
        child.start(kiv::isolated_decoder_program(),
                    {QStringLiteral("--size"), QString::number(QFileInfo(path).size()), QStringLiteral("--path"), path});
        ASSERT_TRUE(child.waitForFinished(60000));
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        const QByteArray out = child.readAllStandardOutput();
        kiv::detail::isolated_header h{};
        ASSERT_GE(out.size(), int(sizeof h));
        std::memcpy(&h, out.constData(), sizeof h);
        EXPECT_EQ(h.pixels_shared, 0);
        EXPECT_EQ(h.type, bitmap_type(l));
        ASSERT_EQ(h.bpp, kiv_test::tiff_bitmap_elements(l) * l.bits);
        ASSERT_EQ(h.width, l.width);
        ASSERT_EQ(h.height, l.height);
        const std::int64_t start = std::int64_t(sizeof h) + h.palette_colours * 4 + h.transparency_count + h.icc_bytes;
        ASSERT_EQ(out.size(), start + h.pitch * h.height);
        kiv_test::expect_loaded_samples(l, reinterpret_cast<const unsigned char*>(out.constData()) + start,
                                        std::size_t(h.pitch));
    }
}
