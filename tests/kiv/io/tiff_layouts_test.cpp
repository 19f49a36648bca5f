// TIFFs of the layouts photographers' programs write, loaded as the program
// loads them (through the decoder program), against the samples written.
#include "kiv/base/load_reasons.h"
#include "kiv/image/image_unified.h"
#include "kiv/image/pixel_buffers.h"
#include "kiv/io/image_load.h"
#include "kiv/io/isolated_decode.h"
#include "kiv/io/picture_limits.h"
#include "support/file_bytes.h"
#include "support/std_stream_capture.h"
#include "support/sample_tiff.h"
#include "support/tiff_samples.h"
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

namespace {

using freeimage = kiv::image_unified<kiv::image_freeimage>;
using kiv_test::tiff_layout;

// Builds the label the tests hand to SCOPED_TRACE, so a failing layout can be told from the rest
// of the table. The alpha remarks are tied to even sample counts because `extra` is set in a
// layout whatever its samples, and one or three samples have no extra sample for it to describe.
std::string describe(const tiff_layout& l)
{
    // Indexed by the sample count itself, from 1 to 4; the empty first entry only fills index 0. A
    // layout with five samples would read past the end.
    static const char* colours[] = {"", "grey", "grey+alpha", "RGB", "RGBA"};
    std::string s = std::string(colours[l.samples]) + " " + std::to_string(l.bits) + "-bit";
    s += l.photometric == PHOTOMETRIC_MINISWHITE ? " white as zero" : "";
    s += l.samples % 2 == 0 && l.extra == EXTRASAMPLE_ASSOCALPHA ? " premultiplied" : "";
    s += l.samples % 2 == 0 && l.extra == EXTRASAMPLE_UNSPECIFIED ? " (unnamed extra sample)" : "";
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
    // The order matters: both loops below pick by index and treat 1 and 2 (LZW and Deflate) as the
    // codecs that take a predictor. Put a new compression elsewhere in the list and those index
    // tests have to follow.
    const int compressions[] = {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE, COMPRESSION_PACKBITS};
    std::vector<tiff_layout> table;
    // 4 sample counts x 2 depths x 2 units x 2 plane layouts x 4 compressions make 128 layouts,
    // each of which is written, decoded and compared pixel by pixel by the first test.
    for (int samples = 1; samples <= 4; ++samples)
        for (int bits : {8, 16})
            for (int tiled = 0; tiled < 2; ++tiled)
                for (int separate = 0; separate < 2; ++separate)
                    for (int k = 0; k < 4; ++k) {
                        tiff_layout l;
                        l.samples = samples;
                        l.bits = bits;
                        // A tile side of 0 stands for strips. TIFF wants tile sides to be
                        // multiples of 16, so 16 is the smallest that can be used.
                        l.tile = tiled ? 16 : 0;
                        l.planar = separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG;
                        l.compression = compressions[k];
                        const bool has_predictor = k == 1 || k == 2;
                        // The parity of the sum spreads the predictor over the layouts. 8-bit
                        // interleaved RGB gives 1 + 0 + 1 = 2, even, so its LZW and Deflate rows
                        // use predictor 2; the same in planes gives 3 and goes without.
                        // Uncompressed and PackBits rows stay at 1.
                        l.predictor = has_predictor && (bits / 8 + separate + samples / 2) % 2 == 0 ? 2 : 1;
                        // Adding k flips the byte order from one compression to the next. Grey in
                        // strips (samples 1, tiled 0) is big-endian for k = 0 and 2, and
                        // little-endian for k = 1 and 3; in tiles it is the other way round.
                        l.big_endian = (samples + tiled + k) % 2 == 1;
                        table.push_back(l);
                    }
    // Premultiplied alpha, an unnamed extra sample and white as zero, each
    // in every unit, plane layout and compression once: their pixels are
    // finished once every plane of a band is in.
    const struct {
        int samples, extra, photometric;
    } finished[] = {
        {4, EXTRASAMPLE_ASSOCALPHA, -1},  {2, EXTRASAMPLE_ASSOCALPHA, -1},
        {4, EXTRASAMPLE_UNSPECIFIED, -1}, {2, EXTRASAMPLE_UNSPECIFIED, -1},
        {1, EXTRASAMPLE_UNASSALPHA, PHOTOMETRIC_MINISWHITE}, {2, EXTRASAMPLE_UNASSALPHA, PHOTOMETRIC_MINISWHITE},
    };
    // Runs on over all the rows instead of starting again for each entry of `finished`, so the
    // choices made from it vary between entries too. 6 entries x 2 depths x 2 units x 2 plane
    // layouts take it from 0 to 47.
    int k = 0;
    for (const auto& f : finished)
        for (int bits : {8, 16})
            for (int tiled = 0; tiled < 2; ++tiled)
                for (int separate = 0; separate < 2; ++separate, ++k) {
                    tiff_layout l;
                    l.samples = f.samples;
                    l.extra = f.extra;
                    l.photometric = f.photometric;
                    l.bits = bits;
                    l.tile = tiled ? 16 : 0;
                    l.planar = separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG;
                    // Since k grows by one in the innermost loop, k % 4 equals 2 * tiled +
                    // separate. Interleaved strips are therefore uncompressed, strips in planes
                    // LZW, interleaved tiles Deflate and tiles in planes PackBits.
                    l.compression = compressions[k % 4];
                    // k % 4 limits the predictor to LZW and Deflate, and k % 3 thins it out
                    // further: predictor 2 falls on k = 6, 9, 18, 21, 30, 33, 42 and 45. The LZW
                    // and Deflate rows in between run without it.
                    l.predictor = (k % 4 == 1 || k % 4 == 2) && k % 3 == 0 ? 2 : 1;
                    l.big_endian = k % 2 == 1;
                    table.push_back(l);
                }
    return table;
}

// Decodes the file through kiv::decode_isolated and hands the bitmap to the caller, who must
// release it with kiv::unload_bitmap. When the status is anything but decoded, what was printed to
// the error stream is added to `error`, so the caller's assertion can show it.
FIBITMAP* decode_in_child(const QString& path, std::string& error)
{
    // Starts as null so that a decode that sets no bitmap comes back as null, which is what the
    // caller tests for.
    FIBITMAP* bitmap = nullptr;
    // Has to be in place before the decode, or the messages would go to the test's own output and
    // be missing from `said`.
    std_stream_capture quiet;
    const QByteArray bytes = kiv_test::file_bytes(path);
    const auto status = kiv::decode_isolated(bytes, path, bitmap, error);
    const auto said = quiet.take();
    if (status != kiv::photo_decode_status::decoded)
        error += said.err.toStdString();
    return bitmap;
}

// The FreeImage type a layout should decode to. 8 bits give FIT_BITMAP whatever the samples, and
// the pixel size tells those apart. At 16 bits alpha is asked first, because grey with alpha
// becomes FIT_RGBA16 although it has two samples; without alpha, one or two samples are FIT_UINT16
// and the rest FIT_RGB16.
int bitmap_type(const tiff_layout& l)
{
    if (l.bits == 8)
        return FIT_BITMAP;
    return kiv_test::tiff_has_alpha(l) ? FIT_RGBA16 : l.samples <= 2 ? FIT_UINT16 : FIT_RGB16;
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
        // Has to stop the test here, since the calls below would otherwise be made on a null
        // bitmap.
        ASSERT_NE(bitmap, nullptr) << error;
        EXPECT_EQ(FreeImage_GetImageType(bitmap), bitmap_type(l));
        // Counts the elements the bitmap keeps, not the samples in the file: 16-bit grey with
        // alpha has two samples, but as FIT_RGBA16 it takes 4 x 16 = 64 bits per pixel.
        ASSERT_EQ(int(FreeImage_GetBPP(bitmap)), kiv_test::tiff_bitmap_elements(l) * l.bits);
        ASSERT_EQ(int(FreeImage_GetWidth(bitmap)), l.width);
        ASSERT_EQ(int(FreeImage_GetHeight(bitmap)), l.height);
        // The pitch goes along because FreeImage pads its rows to a multiple of four bytes, so the
        // row length can't be worked out from width and depth alone.
        kiv_test::expect_loaded_samples(l, FreeImage_GetBits(bitmap), FreeImage_GetPitch(bitmap));
        // decode_in_child passed the bitmap on to this test, and with 176 layouts in the table
        // they would pile up if they were not released one by one.
        kiv::unload_bitmap(bitmap);
    }
}

// 16-bit grey with alpha keeps its 16 bits through the whole load (the grey
// in each colour, the alpha its own), and 16-bit planes in tiles load: both
// went wrong or were refused on FreeImage's road.
TEST(TiffLayouts, SixteenBitGreyAlphaAndTiledPlanesLoad)
{
    QTemporaryDir dir;
    // Only the sample count is set. The depth stays at tiff_layout's default, which has to be 16
    // for the FIT_RGBA16 check and the 16-bit reads below to hold.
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
            // With the type confirmed as FIT_RGBA16, a pixel is four 16-bit elements, which is why
            // the row is read as 16-bit values and indexed by x * 4 + e.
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
    // 8-bit samples are 64, 112, 160 and 208. At 16 bits v * 257 repeats the byte and + c then
    // changes the low one: sample 1 is 112 * 257 + 1 = 28785, or 0x7071, so for samples above 0
    // swapped bytes give another number. The differing values also show samples that changed
    // places.
    const int v = 0x40 + 0x30 * c;
    return std::uint16_t(bits == 8 ? v : v * 257 + c);
}

// The deflate stream of `rows` rows of the flat picture's unit (a plane's
// samples alone for planes); with flushed_after, a full flush after that many
// rows, so that a decoder given room for just them fills it whole.
QByteArray flat_stream(const tiff_layout& l, int rows, int plane, int flushed_after = 0)
{
    // In planes a unit holds one sample per pixel, all of the plane's own value; interleaved it
    // holds every sample of the pixel in turn. Both the size of `raw` and the choice of value
    // below depend on it.
    const bool separate = l.planar == PLANARCONFIG_SEPARATE;
    const int per_pixel = separate ? 1 : l.samples;
    std::vector<unsigned char> raw(std::size_t(l.width) * std::size_t(rows) * std::size_t(per_pixel) *
                                   std::size_t(l.bits / 8));
    // Counts samples, not bytes. As rows have no padding, i modulo the samples per pixel is the
    // sample's place in its pixel, right across row ends.
    for (std::size_t i = 0; i < raw.size() / std::size_t(l.bits / 8); ++i)
        kiv_test::put_tiff_sample(raw, i, l.bits, flat_sample(separate ? plane : int(i % std::size_t(per_pixel)), l.bits));
    if (flushed_after > 0) {
        // Bytes in the rows ahead of the flush. The division is exact because `raw` holds whole
        // rows: 16 rows of 640 CMYK pixels are 40960 bytes, 2560 a row, so a flush after 8 rows
        // comes at 20480.
        const std::size_t first = raw.size() / std::size_t(rows) * std::size_t(flushed_after);
        z_stream z{};
        if (deflateInit(&z, 6) != Z_OK)
            return QByteArray();
        // deflateBound reckons with a stream finished in one go. The full flush in the middle adds
        // an empty block, and the 64 extra bytes leave room for it.
        QByteArray out(int(deflateBound(&z, uLong(raw.size())) + 64), '\0');
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        z.next_in = raw.data();
        z.avail_in = uInt(first);
        // Z_FULL_FLUSH ends the block on a byte boundary and brings out all the input so far, so a
        // decoder can produce exactly these rows before it meets anything of what follows.
        bool ok = deflate(&z, Z_FULL_FLUSH) == Z_OK;
        // deflate has moved next_in on past the first part itself, so just the count of the
        // remaining bytes is set. Z_FINISH must then return Z_STREAM_END; any other answer means
        // the stream lacks its end, and an empty array is returned instead.
        z.avail_in = uInt(raw.size() - first);
        ok = ok && deflate(&z, Z_FINISH) == Z_STREAM_END;
        out.resize(int(z.total_out));
        deflateEnd(&z);
        return ok ? out : QByteArray();
    }
    // Without a flush the whole of `raw` goes into one zlib stream, header and checksum included.
    // The bound gives a buffer large enough for any outcome, and the array is then cut to the
    // bytes really written.
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    QByteArray out(int(libdeflate_zlib_compress_bound(c, raw.size())), '\0');
    out.resize(int(libdeflate_zlib_compress(c, raw.data(), raw.size(), out.data(), std::size_t(out.size()))));
    libdeflate_free_compressor(c);
    return out;
}

} // namespace

// Deflate streams that hold more rows than their strip: the picture loads
// whole (zlib reads it so) or, on a road whose reader would leave the end of
// a strip black, is refused saying why. A stream counts only when it ends
// with its checksum right, whatever it held beyond its strip, and is read
// no further than a whole strip past its own (a last strip stored whole, of
// rows however wide): one that holds more is refused.
TEST(TiffLayouts, DeflateStreamsRunningPastTheirStripLoadWholeOrAreRefused)
{
    QTemporaryDir dir;
    const auto layout = [](int bits, int samples, int planar, int photometric, int height = 48, int width = 64) {
        tiff_layout l;
        l.width = width;
        l.height = height;
        l.bits = bits;
        l.samples = samples;
        l.planar = planar;
        l.photometric = photometric;
        // Fixed at 16 rows for every case, and the table's row counts are chosen around it. A
        // height of 48 gives three full strips, a height of 40 gives strips of 16, 16 and 8 rows.
        l.rows_per_strip = 16;
        l.compression = COMPRESSION_ADOBE_DEFLATE;
        return l;
    };
    // The start of the sentence is enough: the check below searches for this text right after the
    // file's name and leaves what follows it open.
    const std::string overruns = "A strip or tile of its picture decodes to more";
    const std::string damaged = "Its picture data is damaged.";
    const struct {
        const char* name;
        tiff_layout layout;
        // The limit is 16 rows past the strip's own, so 15 loads and 17 is refused. In a last
        // strip of 8 rows, 8 more make it a whole strip of 16, while 25 more make 33 where 8 + 16
        // = 24 are allowed.
        int more_rows; // in each stream than its strip holds (with last_only, in the last one's alone)
        std::string refusal; // empty: it loads
        bool last_only = false;
        bool checksum_changed = false; // the last stream's
        bool flushed = false; // each stream flushed where its strip's rows end
    } cases[] = {
        {"8-bit RGB", layout(8, 3, PLANARCONFIG_CONTIG, -1), 4, {}},
        {"8-bit RGBA", layout(8, 4, PLANARCONFIG_CONTIG, -1), 4, {}},
        {"16-bit grey", layout(16, 1, PLANARCONFIG_CONTIG, -1), 4, {}},
        {"16-bit RGB in planes", layout(16, 3, PLANARCONFIG_SEPARATE, -1), 4, {}},
        {"8-bit CMYK (FreeImage's road)", layout(8, 4, PLANARCONFIG_CONTIG, PHOTOMETRIC_SEPARATED), 4, overruns},
        // (The same layout with streams that end with their strips loads.)
        {"8-bit CMYK, streams of their strips", layout(8, 4, PLANARCONFIG_CONTIG, PHOTOMETRIC_SEPARATED), 0, {}},
        // A last strip of 8 rows stored whole, as some writers store it.
        {"8-bit RGB, its last strip a whole one", layout(8, 3, PLANARCONFIG_CONTIG, -1, 40), 8, {}, true},
        {"16-bit RGB, its last strip a whole one", layout(16, 3, PLANARCONFIG_CONTIG, -1, 40), 8, {}, true},
        // Rows of 640 pixels: a whole last strip is 15 KB past its rows.
        {"8-bit RGB 640 wide, its last strip a whole one", layout(8, 3, PLANARCONFIG_CONTIG, -1, 40, 640), 8, {},
         true},
        {"16-bit RGBA 640 wide, its last strip a whole one", layout(16, 4, PLANARCONFIG_CONTIG, -1, 40, 640), 8, {},
         true},
        {"8-bit RGB 640 wide, streams 15 rows past their strips", layout(8, 3, PLANARCONFIG_CONTIG, -1, 48, 640), 15,
         {}},
        {"8-bit RGB in planes 640 wide, its last strip a whole one",
         layout(8, 3, PLANARCONFIG_SEPARATE, -1, 40, 640), 8, {}, true},
        // More than a whole strip past it.
        {"8-bit RGB, streams more than a strip past their strips", layout(8, 3, PLANARCONFIG_CONTIG, -1), 17,
         overruns},
        {"8-bit RGB 640 wide, its last stream more than a strip past it",
         layout(8, 3, PLANARCONFIG_CONTIG, -1, 40, 640), 25, overruns, true},
        {"16-bit grey, streams more than a strip past their strips", layout(16, 1, PLANARCONFIG_CONTIG, -1), 17,
         overruns},
        {"8-bit CMYK 640 wide, its last stream more than a strip past it (FreeImage's road)",
         layout(8, 4, PLANARCONFIG_CONTIG, PHOTOMETRIC_SEPARATED, 40, 640), 25, overruns, true},
        // Flushed where the strip's rows end, the library's decoder fills the
        // strip whole: only what the stream holds past it tells.
        {"8-bit CMYK 640 wide, its last strip a whole one, flushed (FreeImage's road)",
         layout(8, 4, PLANARCONFIG_CONTIG, PHOTOMETRIC_SEPARATED, 40, 640), 8, {}, true, false, true},
        {"8-bit CMYK 640 wide, its last stream more than a strip past it, flushed (FreeImage's road)",
         layout(8, 4, PLANARCONFIG_CONTIG, PHOTOMETRIC_SEPARATED, 40, 640), 25, overruns, true, false, true},
        {"8-bit RGB 640 wide, its last stream more than a strip past it, flushed",
         layout(8, 3, PLANARCONFIG_CONTIG, -1, 40, 640), 25, overruns, true, false, true},
        // The same whose stream then fails its check.
        {"8-bit RGB, its last strip a whole one whose checksum fails", layout(8, 3, PLANARCONFIG_CONTIG, -1, 40), 8,
         damaged, true, true},
        {"8-bit RGB, streams past their strips, the last one's checksum failing",
         layout(8, 3, PLANARCONFIG_CONTIG, -1), 4, damaged, false, true},
        {"8-bit CMYK, streams of their strips, the last one's checksum failing",
         layout(8, 4, PLANARCONFIG_CONTIG, PHOTOMETRIC_SEPARATED), 0, damaged, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const tiff_layout& l = c.layout;
        // Strips in one plane, rounded up: (40 + 15) / 16 = 3. A picture in planes has this many
        // for each plane, which the lambda below relies on.
        const int strips = (l.height + l.rows_per_strip - 1) / l.rows_per_strip;
        const QString path = dir.filePath("padded.tif");
        ASSERT_TRUE(kiv_test::write_tiff_raw(path, l, [&](int u) {
            // Units are numbered plane after plane, so u % strips is the strip within its plane
            // and u / strips the plane. With 3 strips, unit 4 is strip 1 of plane 1. The last
            // strip of a 40-row picture gets min(16, 40 - 2 * 16) = 8 rows; interleaved pictures
            // stay in plane 0.
            const int rows = std::min(l.rows_per_strip, l.height - u % strips * l.rows_per_strip);
            const bool more = !c.last_only || u % strips == strips - 1;
            // The flush comes after the strip's own rows, not after the lengthened count. A
            // decoder given room for just the strip then fills it exactly, with the surplus still
            // unread in the stream.
            return flat_stream(l, rows + (more ? c.more_rows : 0), u / strips, c.flushed ? rows : 0);
        }));
        // Done on the finished file and before the load. Unit strips - 1 is the last one of the
        // file for interleaved layouts, and the rows that ask for this are all interleaved.
        if (c.checksum_changed) {
            ASSERT_TRUE(kiv_test::deflate_checksum_changed(path, std::uint32_t(strips - 1)));
        }
        freeimage img;
        std_stream_capture capture;
        const bool loaded = img.load(path, false, false, true);
        const std::string said = capture.take().err.toStdString();
        if (!c.refusal.empty()) {
            EXPECT_FALSE(loaded);
            EXPECT_NE(said.find("Can't load " + path.toStdString() + ". " + c.refusal), std::string::npos) << said;
            continue;
        }
        ASSERT_TRUE(loaded) << said;
        if (l.photometric == PHOTOMETRIC_SEPARATED)
            continue; // its colours are made from the inks (the other layouts' test checks them)
        // The loader keeps 8-bit and grey pictures as 8-bit BGRA, 16-bit colour as RGBA16.
        const bool wide = l.bits == 16 && l.samples >= 3;
        // `wide` fits the layouts in this table. 16-bit grey with alpha is kept as RGBA16 too, as
        // the test before this one shows, so a row of that kind would need the condition widened
        // first.
        for (int y = 0; y < l.height; ++y)
            for (int x = 0; x < l.width; ++x) {
                std::uint16_t colour[4] = {};
                for (int e = 0; e < 4; ++e) {
                    // In 8-bit pixels the place of each colour comes from FreeImage's constants,
                    // while RGBA16 stores red, green, blue and alpha in that order. Going through
                    // them puts `colour` in the same order for both.
                    const int c8[4] = {FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE, FI_RGBA_ALPHA};
                    colour[e] = wide ? reinterpret_cast<const std::uint16_t*>(img.data_row(y))[x * 4 + e]
                                     : img.data_row(y)[x * 4 + c8[e]];
                }
                for (int e = 0; e < 4; ++e) {
                    // Three or more samples map straight onto the elements. Grey gives sample 0 to
                    // red, green and blue, and sample 1 to alpha.
                    const int sample = l.samples >= 3 ? e : e < 3 ? 0 : 1;
                    // Alpha comes from the file only with two or four samples. For the others the
                    // expected value is the largest of the depth, meaning opaque.
                    const bool has = e < 3 || l.samples == 2 || l.samples == 4;
                    const std::uint16_t v16 = has ? flat_sample(sample, l.bits) : std::uint16_t(l.bits == 8 ? 255 : 65535);
                    // 16-bit grey is kept in 8 bits, so the expectation is rounded the same way:
                    // 16448 becomes (16448 + 128) / 257 = 64, and the opaque 65535 becomes 255.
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
    tiff_layout cmyk; // read by FreeImage
    cmyk.bits = 8;
    cmyk.samples = 4;
    cmyk.photometric = PHOTOMETRIC_SEPARATED;
    const struct {
        const char* name;
        tiff_layout layout;
    } cases[] = {{"strips", strips}, {"tiles", tiles}, {"strips of a CMYK picture", cmyk}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString whole = dir.filePath("whole.tif");
        // The file is first written complete, then taken apart into its stored units and put
        // together again without the second. That way everything but the missing unit is as in a
        // file that loads.
        ASSERT_TRUE(kiv_test::write_tiff(whole, c.layout));
        // The units as written, the second left out (offset and byte count 0).
        std::vector<QByteArray> units;
        TIFF* t = TIFFOpen(whole.toUtf8().constData(), "r");
        ASSERT_NE(t, nullptr);
        const bool tiled = TIFFIsTiled(t) != 0;
        const std::uint32_t count = tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
        for (std::uint32_t u = 0; u < count; ++u) {
            // Sized by the stored byte count and read raw, so the data stays compressed and can be
            // written back as it is.
            QByteArray raw(int(TIFFGetStrileByteCount(t, u)), '\0');
            if (tiled)
                TIFFReadRawTile(t, u, raw.data(), raw.size());
            else
                TIFFReadRawStrip(t, u, raw.data(), raw.size());
            // Leaving out unit 1 takes a layout with at least two units. It also keeps data ahead
            // of the gap, and, with three or more units, behind it.
            units.push_back(u == 1 ? QByteArray() : raw);
        }
        TIFFClose(t);
        const QString path = dir.filePath("without.tif");
        // The TIFF is closed by now, so the lambda works from the copies in `units`, and `tiled`
        // was stored in a variable for the message check below.
        ASSERT_TRUE(kiv_test::write_tiff_raw(path, c.layout, [&](int u) { return units[std::size_t(u)]; }));
        freeimage img;
        std_stream_capture capture;
        EXPECT_FALSE(img.load(path, false, false, true));
        const std::string said = capture.take().err.toStdString();
        EXPECT_NE(said.find("Can't load " + path.toStdString() + ". " + kiv::unit_without_data(tiled)),
                  std::string::npos)
            << said;
        // Guards the distinction itself: the message above could be present together with the one
        // for files cut short, and this makes sure that the latter is not given.
        EXPECT_EQ(said.find(kiv::load_reason_sentence(kiv::load_reason::picture_cut_short)), std::string::npos) << said;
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
        // Starts the decoder program directly, with the picture on its standard input and its size
        // and path as arguments. No shared memory is offered, so the result has to come back on
        // standard output.
        child.start(kiv::isolated_decoder_program(),
                    {QStringLiteral("--size"), QString::number(QFileInfo(path).size()), QStringLiteral("--path"), path});
        ASSERT_TRUE(child.waitForFinished(60000));
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        const QByteArray out = child.readAllStandardOutput();
        kiv::detail::isolated_header h{};
        // The size is checked first because an output shorter than the header would make the copy
        // read past its end. Copying into `h` also avoids reading the struct from bytes that may
        // not be aligned for it.
        ASSERT_GE(out.size(), int(sizeof h));
        std::memcpy(&h, out.constData(), sizeof h);
        // Tells that the pixels follow in the stream. The offset and size worked out below count
        // on it.
        EXPECT_EQ(h.pixels_shared, 0);
        EXPECT_EQ(h.type, bitmap_type(l));
        ASSERT_EQ(h.bpp, kiv_test::tiff_bitmap_elements(l) * l.bits);
        ASSERT_EQ(h.width, l.width);
        ASSERT_EQ(h.height, l.height);
        // The pixels come after the header, the palette at 4 bytes a colour, one byte for each
        // transparency entry and the ICC profile. The sum is done in 64 bits from the first term
        // on.
        const std::int64_t start = std::int64_t(sizeof h) + h.palette_colours * 4 + h.transparency_count + h.icc_bytes;
        // An exact match, so neither missing rows nor anything printed after the picture can pass.
        // It also has to come before the comparison, which reads pitch x height bytes from
        // `start`.
        ASSERT_EQ(out.size(), start + h.pitch * h.height);
        kiv_test::expect_loaded_samples(l, reinterpret_cast<const unsigned char*>(out.constData()) + start,
                                        std::size_t(h.pitch));
    }
}

namespace {

using kiv_test::sample_tiff;

// The colour a loaded picture keeps: red, green, blue and alpha, 8 bits each
// (BGRA) or 16 (RGBA16, `wide`).
struct kept_colour {
    std::uint16_t rgba[4];
};

// Undoes the premultiplication for the expected colours. At alpha 46 the colour 128 is stored as
// 23, and 23 * 255 / 46 = 127.5 rounds up to 128 again. Alpha 0 gives 0 without dividing, and the
// limit holds a sample larger than its alpha at `max`.
std::uint16_t straight(double premultiplied, double alpha, double max)
{
    // The colour the premultiplied sample stands for, rounded, at most max.
    return alpha == 0 ? 0 : std::uint16_t(std::min(max, std::floor(premultiplied * max / alpha + 0.5)));
}

// Divides by 257 to the nearest: 128 becomes 0, 129 becomes 1 and 65535 becomes 255, so a byte
// widened by v * 257 comes back unchanged.
std::uint16_t to_8(std::uint16_t v16) { return std::uint16_t((v16 + 128u) / 257u); }

// Cuts the fraction off instead of rounding, so 0.5 gives 32767 and not 32768. Values outside 0 to
// 1 end at the limits: 1.5 becomes 65535 and -0.25 becomes 0.
std::uint16_t float_to_16(double v) { return std::uint16_t(std::min(65535.0, std::max(0.0, std::trunc(v * 65535)))); }

// The samples of the picture below, which every layout stores its own way.
double value(int x, int y, int c, double max) { return std::fmod((x * 29 + y * 71 + c * 113) * max / 251.0, max + 1); }

// A straight colour and its alpha, premultiplied as a writer stores it;
// pixel (0, 0) is the colour 128, 194, 11 at alpha 46.
double premultiplied(int x, int y, int c, int colours, double max)
{
    // Alpha is the sample after the colours, so `colours` serves as its index: 3 for RGB, 1 for
    // grey. At 16 bits the first pixel's alpha is 46 * 257 = 11822, the same share of the range as
    // 46 of 255.
    const double alpha = x == 0 && y == 0 ? (max == 255 ? 46 : 46 * 257) : std::floor(value(x, y, colours, max));
    if (c == colours)
        return alpha;
    const double first[3] = {128, 194, 11};
    // max / 255 is 1 or 257, which scales the first pixel's colour to the depth; grey uses 128
    // alone. As no colour exceeds `max`, the product stored below never exceeds the alpha.
    const double colour = x == 0 && y == 0 ? first[c] * (max / 255) : std::floor(value(x, y, c, max));
    return std::floor(colour * alpha / max + 0.5);
}

// Linear colours between 0.1 and 0.9, and the 16-bit Luv a LogLuv writer
// stores for them: L as 256 (log2 Y + 64), u' and v' times 2^15, of the XYZ
// that FreeImage's LogLuv reader turns back into these colours.
double linear_rgb(int x, int y, int c) { return 0.1 + 0.06 * x + 0.1 * c + 0.04 * y; }
// Sample 0 is the luminance L, 1 and 2 are u' = 4X / d and v' = 9Y / d. The colours of linear_rgb
// stay above zero, so the logarithm and the division are defined. At pixel (0, 0) the colours 0.1,
// 0.2 and 0.3 give Y = 0.181 and L = 256 * (64 - 2.466), rounded to 15753.
double luv16(int x, int y, int c)
{
    const double r = linear_rgb(x, y, 0), g = linear_rgb(x, y, 1), b = linear_rgb(x, y, 2);
    const double X = 0.497 * r + 0.339 * g + 0.164 * b, Y = 0.256 * r + 0.678 * g + 0.066 * b,
                 Z = 0.023 * r + 0.113 * g + 0.864 * b;
    const double d = X + 15 * Y + 3 * Z;
    if (c == 0)
        return std::floor(256 * (std::log2(Y) + 64) + 0.5);
    return std::floor((c == 1 ? 4 * X / d : 9 * Y / d) * 32768 + 0.5);
}

// One row of the table. `set` fills a fresh sample_tiff, and `kept` is given that same sample_tiff
// to work out what a pixel should have become, so most expectations follow from the samples
// written. `wide` decides how the loaded pixels are read; `refusal` is a bare pointer whose text
// must outlive the row.
struct other_layout {
    const char* name;
    std::function<void(sample_tiff&)> set;
    bool wide;                                        // kept as RGBA16
    std::function<kept_colour(const sample_tiff&, int, int)> kept; // null: refused
    const char* refusal;                              // the reason, when refused
    int tolerance = 0;                                // for lossy compression
};

const kiv::load_reason no_reason = kiv::load_reason::count;

std::string reason(kiv::load_reason r, std::initializer_list<std::string> words = {})
{
    return r == no_reason ? std::string() : kiv::load_reason_text(r, words);
}

// Grey is kept as equal red, green and blue; without a second argument the pixel is opaque.
kept_colour grey8(std::uint16_t v, std::uint16_t alpha = 255) { return {{v, v, v, alpha}}; }

std::vector<other_layout> other_layouts()
{
    using kiv::load_reason;
    // Whole-number samples from 0 to `max`. With 255, x = 1 gives 29 * 255 / 251 = 29.46, stored
    // as 29, and x = 9 gives 265.16, which wraps round at 256 to 9. `max` is captured by value
    // because the returned function is called long after this one has ended.
    const auto integer = [](double max) {
        return [max](int x, int y, int c) { return std::floor(value(x, y, c, max)); };
    };
    const auto palette = [integer](int bits) {
        return [integer, bits](sample_tiff& t) {
            t.photometric = PHOTOMETRIC_PALETTE;
            t.bits = bits;
            // The largest sample is the last index of the palette, so every pixel has an entry.
            t.sample = integer((1 << bits) - 1);
            for (int i = 0; i < 1 << bits; ++i) {
                // TIFF palettes hold 16-bit values, and v * 257 spreads a byte over them so that
                // dividing by 257 returns it. Entry 2 is 74, 233 and 10 in red, green and blue.
                // The factors differ so that swapped channels show.
                t.red.push_back(std::uint16_t((i * 37 % 256) * 257));
                t.green.push_back(std::uint16_t((255 - i * 11 % 256) * 257));
                t.blue.push_back(std::uint16_t((i * 5 % 256) * 257));
            }
        };
    };
    const auto refused = [](const char* name, std::function<void(sample_tiff&)> set, std::string why) {
        other_layout l{name, std::move(set), false, nullptr, nullptr};
        static std::vector<std::string> kept_reasons; // outlives the table
        kept_reasons.push_back(std::move(why));
        l.refusal = kept_reasons.back().c_str();
        return l;
    };
    // Depths of 1 and 4 bits are refused by naming the depth, while the 2-bit rows expect the
    // general reason for pictures that can't be decoded.
    const std::string one_bit = reason(load_reason::unsupported_depth, {"1"});
    const std::string four_bits = reason(load_reason::unsupported_depth, {"4"});
    const std::string not_decoded = reason(load_reason::undecodable);
    const std::string signed_samples = reason(load_reason::signed_samples);
    std::vector<other_layout> table = {
        {"8-bit RGBA, premultiplied",
         [](sample_tiff& t) {
             t.photometric = PHOTOMETRIC_RGB;
             t.samples = 4;
             t.extra = EXTRASAMPLE_ASSOCALPHA;
             t.sample = [](int x, int y, int c) { return premultiplied(x, y, c, 3, 255); };
         },
         false,
         [](const sample_tiff& t, int x, int y) {
             // Works on the stored, rounded samples, not on the colours they were made from,
             // because the loader has no more than those to go by. Alpha itself is kept as stored.
             const double a = t.sample(x, y, 3);
             return kept_colour{{straight(t.sample(x, y, 0), a, 255), straight(t.sample(x, y, 1), a, 255),
                                 straight(t.sample(x, y, 2), a, 255), std::uint16_t(a)}};
         },
         nullptr},
        {"16-bit RGBA, premultiplied",
         [](sample_tiff& t) {
             t.photometric = PHOTOMETRIC_RGB;
             t.bits = 16;
             t.samples = 4;
             t.extra = EXTRASAMPLE_ASSOCALPHA;
             t.sample = [](int x, int y, int c) { return premultiplied(x, y, c, 3, 65535); };
         },
         true,
         [](const sample_tiff& t, int x, int y) {
             const double a = t.sample(x, y, 3);
             return kept_colour{{straight(t.sample(x, y, 0), a, 65535), straight(t.sample(x, y, 1), a, 65535),
                                 straight(t.sample(x, y, 2), a, 65535), std::uint16_t(a)}};
         },
         nullptr},
        {"8-bit grey, premultiplied alpha",
         [](sample_tiff& t) {
             t.samples = 2;
             t.extra = EXTRASAMPLE_ASSOCALPHA;
             // With one colour, sample 0 is the grey and sample 1 its alpha, so the first pixel is
             // 128 at alpha 46, stored as 23.
             t.sample = [](int x, int y, int c) { return premultiplied(x, y, c, 1, 255); };
         },
         false,
         [](const sample_tiff& t, int x, int y) {
             return grey8(straight(t.sample(x, y, 0), t.sample(x, y, 1), 255), std::uint16_t(t.sample(x, y, 1)));
         },
         nullptr},
        {"16-bit grey, premultiplied alpha",
         [](sample_tiff& t) {
             t.bits = 16;
             t.samples = 2;
             t.extra = EXTRASAMPLE_ASSOCALPHA;
             t.sample = [](int x, int y, int c) { return premultiplied(x, y, c, 1, 65535); };
         },
         true,
         [](const sample_tiff& t, int x, int y) {
             const std::uint16_t v = straight(t.sample(x, y, 0), t.sample(x, y, 1), 65535);
             return kept_colour{{v, v, v, std::uint16_t(t.sample(x, y, 1))}};
         },
         nullptr},
        {"8-bit grey and an unnamed sample",
         [integer](sample_tiff& t) {
             // The second sample varies like the first but has no meaning the file names. The
             // expectation leaves it out and asks for opaque pixels, so taking it for alpha would
             // fail.
             t.samples = 2;
             t.extra = EXTRASAMPLE_UNSPECIFIED;
             t.sample = integer(255);
         },
         false, [](const sample_tiff& t, int x, int y) { return grey8(std::uint16_t(t.sample(x, y, 0))); }, nullptr},
        {"16-bit grey and an unnamed sample",
         [integer](sample_tiff& t) {
             t.bits = 16;
             t.samples = 2;
             t.extra = EXTRASAMPLE_UNSPECIFIED;
             t.sample = integer(65535);
         },
         false, [](const sample_tiff& t, int x, int y) { return grey8(to_8(std::uint16_t(t.sample(x, y, 0)))); },
         nullptr},
        {"8-bit RGB and an unnamed sample",
         [integer](sample_tiff& t) {
             t.photometric = PHOTOMETRIC_RGB;
             t.samples = 4;
             t.extra = EXTRASAMPLE_UNSPECIFIED;
             t.sample = integer(255);
         },
         false,
         [](const sample_tiff& t, int x, int y) {
             return kept_colour{{std::uint16_t(t.sample(x, y, 0)), std::uint16_t(t.sample(x, y, 1)),
                                 std::uint16_t(t.sample(x, y, 2)), 255}};
         },
         nullptr},
        {"8-bit white as zero",
         [integer](sample_tiff& t) {
             t.photometric = PHOTOMETRIC_MINISWHITE;
             t.sample = integer(255);
         },
         false, [](const sample_tiff& t, int x, int y) { return grey8(std::uint16_t(255 - t.sample(x, y, 0))); },
         nullptr},
        {"16-bit white as zero",
         [integer](sample_tiff& t) {
             // The inversion is expected at full depth and the step to 8 bits after it: a stored 0
             // becomes 65535 and then 255.
             t.photometric = PHOTOMETRIC_MINISWHITE;
             t.bits = 16;
             t.sample = integer(65535);
         },
         false,
         [](const sample_tiff& t, int x, int y) { return grey8(to_8(std::uint16_t(65535 - t.sample(x, y, 0)))); },
         nullptr},
        {"8-bit palette", palette(8), false,
         [](const sample_tiff& t, int x, int y) {
             // The sample is an index, not a grey value. The entry's 16-bit colours are divided by
             // 257, which returns the bytes the palette was built from.
             const auto i = std::size_t(t.sample(x, y, 0));
             return kept_colour{{std::uint16_t(t.red[i] / 257), std::uint16_t(t.green[i] / 257),
                                 std::uint16_t(t.blue[i] / 257), 255}};
         },
         nullptr},
        {"32-bit float grey",
         [](sample_tiff& t) {
             t.bits = 32;
             t.format = SAMPLEFORMAT_IEEEFP;
             // The first two pixels lie outside 0 to 1 on purpose of the check: 1.5 has to end at
             // 255 and -0.25 at 0. The others follow x, so scaling the picture to its own extremes
             // would move them.
             t.sample = [](int x, int y, int) { return x == 0 && y == 0 ? 1.5 : x == 1 && y == 0 ? -0.25 : 0.2 + 0.05 * x; };
         },
         false, [](const sample_tiff& t, int x, int y) { return grey8(to_8(float_to_16(t.sample(x, y, 0)))); },
         nullptr},
        {"64-bit float grey",
         [](sample_tiff& t) {
             t.bits = 64;
             t.format = SAMPLEFORMAT_IEEEFP;
             t.sample = [](int x, int y, int) { return x == 0 && y == 0 ? 1.5 : x == 1 && y == 0 ? -0.25 : 0.2 + 0.05 * x; };
         },
         false, [](const sample_tiff& t, int x, int y) { return grey8(to_8(float_to_16(t.sample(x, y, 0)))); },
         nullptr},
        // Between a quarter and three quarters of the range: a stretch to
        // the picture's own darkest and brightest values shows.
        {"32-bit unsigned grey",
         [](sample_tiff& t) {
             t.bits = 32;
             t.sample = [](int x, int y, int) { return 1073741824.0 + std::floor(value(x, y, 0, 2147483647.0)); };
         },
         false,
         [](const sample_tiff& t, int x, int y) {
             // The upper 16 bits are what is kept. Pixel (0, 0) is 1073741824, which shifts to
             // 16384 and becomes 64 in 8 bits; a stretch to the darkest value would make it 0.
             return grey8(to_8(std::uint16_t(std::uint32_t(t.sample(x, y, 0)) >> 16)));
         },
         nullptr},
        {"32-bit float RGB",
         [](sample_tiff& t) {
             t.photometric = PHOTOMETRIC_RGB;
             t.samples = 3;
             t.bits = 32;
             t.format = SAMPLEFORMAT_IEEEFP;
             t.sample = [](int x, int y, int c) { return 0.2 + 0.05 * x + 0.1 * c - 0.01 * y; };
         },
         true,
         [](const sample_tiff& t, int x, int y) {
             return kept_colour{{float_to_16(t.sample(x, y, 0)), float_to_16(t.sample(x, y, 1)),
                                 float_to_16(t.sample(x, y, 2)), 65535}};
         },
         nullptr},
        {"8-bit CMYK",
         [integer](sample_tiff& t) {
             t.photometric = PHOTOMETRIC_SEPARATED;
             t.samples = 4;
             t.sample = integer(255);
         },
         false,
         [](const sample_tiff& t, int x, int y) {
             // The light an ink lets through times what black lets through, in whole numbers: cyan
             // 55 and black 155 give 200 * 100 / 255 = 78. The colours are opaque.
             const auto ink = [&](int c) { return std::uint16_t((255 - int(t.sample(x, y, c))) * (255 - int(t.sample(x, y, 3))) / 255); };
             return kept_colour{{ink(0), ink(1), ink(2), 255}};
         },
         nullptr},
        {"8-bit YCbCr in JPEG",
         [](sample_tiff& t) {
             t.photometric = PHOTOMETRIC_YCBCR;
             t.samples = 3;
             t.width = 16;
             t.height = 16;
             t.compression = COMPRESSION_JPEG;
             // The samples are given as red, green and blue, and the expectation compares them as
             // such, although the file stores YCbCr. An even slope between 60 and 210 loses little
             // in JPEG and stays clear of the limits, which keeps the error within the row's
             // tolerance of 8.
             t.sample = [](int x, int y, int c) { return 60.0 + 4 * x + 2 * y + 30 * c; };
         },
         false,
         [](const sample_tiff& t, int x, int y) {
             return kept_colour{{std::uint16_t(t.sample(x, y, 0)), std::uint16_t(t.sample(x, y, 1)),
                                 std::uint16_t(t.sample(x, y, 2)), 255}};
         },
         nullptr, 8},
        // 16-bit Luv as its writer stores it (signed L, then u and v), read
        // by its codec as floating-point colours.
        {"LogLuv of 16-bit Luv",
         [](sample_tiff& t) {
             t.photometric = PHOTOMETRIC_LOGLUV;
             t.compression = COMPRESSION_SGILOG;
             t.samples = 3;
             t.bits = 16;
             t.format = SAMPLEFORMAT_INT;
             // Tells libtiff's codec in which form the scanlines are handed to it. The tag belongs
             // to that codec and is known to the file only once the compression is set, hence a
             // function that is given the open TIFF.
             t.codec_tags = [](TIFF* f) { TIFFSetField(f, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_16BIT); };
             t.sample = [](int x, int y, int c) { return luv16(x, y, c); };
         },
         true,
         [](const sample_tiff&, int x, int y) {
             // The samples are Luv, so here the expectation can't be read from them: it goes back
             // to the linear colours luv16 started from. The tolerance of 1600 is about 2.4 % of
             // the 16-bit range.
             return kept_colour{{float_to_16(linear_rgb(x, y, 0)), float_to_16(linear_rgb(x, y, 1)),
                                 float_to_16(linear_rgb(x, y, 2)), 65535}};
         },
         // Luv's chroma has steps of about 1/400, and the reader's matrix three decimals.
         nullptr, 1600},
        refused("32-bit unsigned RGB",
                [](sample_tiff& t) {
                    t.photometric = PHOTOMETRIC_RGB;
                    t.samples = 3;
                    t.bits = 32;
                    t.sample = [](int x, int y, int c) { return std::floor(value(x, y, c, 4294967295.0)); };
                },
                not_decoded),
        refused("1-bit palette", palette(1), one_bit),
        refused("2-bit palette", palette(2), not_decoded),
        refused("4-bit palette", palette(4), four_bits),
        refused("bilevel, CCITT group 4",
                [integer](sample_tiff& t) {
                    t.photometric = PHOTOMETRIC_MINISWHITE;
                    t.bits = 1;
                    t.compression = COMPRESSION_CCITTFAX4;
                    t.sample = integer(1);
                },
                one_bit),
        refused("2-bit grey", [integer](sample_tiff& t) { t.bits = 2, t.sample = integer(3); }, not_decoded),
        refused("4-bit grey", [integer](sample_tiff& t) { t.bits = 4, t.sample = integer(15); }, four_bits),
        refused("signed 8-bit grey",
                [](sample_tiff& t) {
                    t.format = SAMPLEFORMAT_INT;
                    // Starts at -100 for x = 0, so the picture really holds negative values, which
                    // an unsigned reading would turn into bright ones.
                    t.sample = [](int x, int, int) { return x * 20 - 100; };
                },
                signed_samples),
        refused("signed 16-bit grey",
                [](sample_tiff& t) {
                    t.format = SAMPLEFORMAT_INT;
                    t.bits = 16;
                    t.sample = [](int x, int, int) { return x * 2000 - 10000; };
                },
                signed_samples),
        refused("signed 32-bit grey",
                [](sample_tiff& t) {
                    t.format = SAMPLEFORMAT_INT;
                    t.bits = 32;
                    t.sample = [](int x, int, int) { return x * 200000 - 1000000; };
                },
                signed_samples),
        refused("signed 8-bit RGB",
                [](sample_tiff& t) {
                    t.photometric = PHOTOMETRIC_RGB;
                    t.samples = 3;
                    t.format = SAMPLEFORMAT_INT;
                    t.sample = [](int x, int, int c) { return x * 20 - 100 + c; };
                },
                signed_samples),
        refused("16-bit float RGB",
                [](sample_tiff& t) {
                    t.photometric = PHOTOMETRIC_RGB;
                    t.samples = 3;
                    t.bits = 16;
                    t.format = SAMPLEFORMAT_IEEEFP;
                    t.sample = [](int, int, int) { return 0x3800; }; // 0.5
                },
                reason(load_reason::float_samples, {"16"})),
        refused("complex floats",
                [](sample_tiff& t) {
                    t.bits = 64;
                    t.format = SAMPLEFORMAT_COMPLEXIEEEFP;
                    t.sample = [](int, int, int) { return 0; };
                },
                reason(load_reason::complex_samples)),
        // On FreeImage's road (a compression the direct decoder leaves to
        // it), the layouts it reads wrong.
        refused("8-bit RGBA, premultiplied, ZSTD",
                [](sample_tiff& t) {
                    t.photometric = PHOTOMETRIC_RGB;
                    t.samples = 4;
                    t.extra = EXTRASAMPLE_ASSOCALPHA;
                    t.compression = COMPRESSION_ZSTD;
                    // The same samples as in the row of premultiplied 8-bit RGBA that loads; the
                    // compression is what sends this one down the other road and makes refusal the
                    // right answer.
                    t.sample = [](int x, int y, int c) { return premultiplied(x, y, c, 3, 255); };
                },
                not_decoded),
        refused("16-bit white as zero, ZSTD",
                [integer](sample_tiff& t) {
                    t.photometric = PHOTOMETRIC_MINISWHITE;
                    t.bits = 16;
                    t.compression = COMPRESSION_ZSTD;
                    t.sample = integer(65535);
                },
                not_decoded),
        refused("8-bit grey and an unnamed sample, ZSTD",
                [integer](sample_tiff& t) {
                    t.samples = 2;
                    t.extra = EXTRASAMPLE_UNSPECIFIED;
                    t.compression = COMPRESSION_ZSTD;
                    t.sample = integer(255);
                },
                not_decoded),
    };
    return table;
}

// Reads one pixel as red, green, blue and alpha whichever way the picture is kept. `wide` must
// match the picture: x * 4 counts 16-bit elements in one case and bytes in the other, so a wrong
// value reads the wrong pixels or past the row.
kept_colour colour_at(const freeimage& img, bool wide, int x, int y)
{
    kept_colour k{};
    if (wide) {
        const auto* p = reinterpret_cast<const std::uint16_t*>(img.data_row(y)) + x * 4;
        for (int e = 0; e < 4; ++e)
            k.rgba[e] = p[e];
    } else {
        const unsigned char* p = img.data_row(y) + x * 4;
        const int at[4] = {FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE, FI_RGBA_ALPHA};
        for (int e = 0; e < 4; ++e)
            k.rgba[e] = p[at[e]];
    }
    return k;
}

} // namespace

// The layouts photographers meet less often, through the whole load: each
// keeps the colours its samples describe, or is refused saying what is not
// read. None leaves a picture behind that the program cannot show.
TEST(TiffLayouts, OtherLayoutsShowTheirSamplesOrAreRefusedSayingWhy)
{
    QTemporaryDir dir;
    for (const other_layout& l : other_layouts()) {
        SCOPED_TRACE(l.name);
        // A fresh sample_tiff for each row, so nothing a row sets reaches the next. It has to live
        // until the pixels are compared, as `kept` reads its samples and palette.
        sample_tiff t;
        l.set(t);
        const QString path = dir.filePath("other.tif");
        ASSERT_TRUE(kiv_test::write_sample_tiff(path, t));
        freeimage img;
        std_stream_capture capture;
        const bool loaded = img.load(path, false, false, true);
        const std::string said = capture.take().err.toStdString();
        if (!l.kept) {
            EXPECT_FALSE(loaded);
            // A refused load must leave no bitmap behind, not merely return false.
            EXPECT_EQ(img.get_bitmap(), nullptr);
            // The line break is part of the text searched for, so the reason has to be complete
            // and end the line, where the test of Deflate streams accepts just its beginning.
            EXPECT_NE(said.find("Can't load " + path.toStdString() + ". " + l.refusal + "\n"), std::string::npos)
                << said;
            continue;
        }
        ASSERT_TRUE(loaded) << said;
        // RGBA16 has 64 bits per pixel and 8-bit BGRA 32. Checked before any pixel is read,
        // because colour_at relies on `wide` being right.
        ASSERT_EQ(img.bits_per_pixel(), l.wide ? 64 : 32);
        ASSERT_EQ(img.width(), t.width);
        ASSERT_EQ(img.height(), t.height);
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x) {
                const kept_colour want = l.kept(t, x, y);
                const kept_colour got = colour_at(img, l.wide, x, y);
                // A tolerance of 0 asks for equal values, which holds for every row that loads
                // except JPEG and LogLuv.
                for (int e = 0; e < 4; ++e)
                    ASSERT_NEAR(got.rgba[e], want.rgba[e], l.tolerance) << "at " << x << ", " << y << ", element " << e;
            }
    }
}

namespace {

// Previews of 12 x 8 in magenta (marked reduced), then the picture of 9 x 4;
// mode: libtiff's ("w", "wb" big-endian, "w8" BigTIFF).
bool write_preview_then_picture(const QString& path, int compression, std::uint32_t preview_kind,
                                const char* mode = "w", int previews = 1)
{
    TIFF* f = TIFFOpen(path.toUtf8().constData(), mode);
    if (!f)
        return false;
    // Writes one complete directory: tags, rows, then the directory itself. TIFFWriteDirectory
    // starts an empty one afterwards, so every tag has to be set again on each call.
    const auto directory = [&](int width, int height, std::uint32_t kind, std::function<int(int, int, int)> sample) {
        TIFFSetField(f, TIFFTAG_SUBFILETYPE, kind);
        TIFFSetField(f, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(f, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(f, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(f, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(f, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(f, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(f, TIFFTAG_COMPRESSION, compression);
        // The whole picture in one strip, whatever its height.
        TIFFSetField(f, TIFFTAG_ROWSPERSTRIP, height);
        bool ok = true;
        // A failed row ends the loop and keeps the directory from being written; the calls below
        // then skip what is left, and the function returns false after closing the file.
        for (int y = 0; ok && y < height; ++y) {
            std::vector<unsigned char> row(std::size_t(width) * 3);
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    row[std::size_t(x * 3 + c)] = static_cast<unsigned char>(sample(x, y, c));
            ok = TIFFWriteScanline(f, row.data(), std::uint32_t(y), 0) >= 0;
        }
        return ok && TIFFWriteDirectory(f);
    };
    bool ok = true;
    for (int i = 0; i < previews; ++i)
        ok = ok && directory(12, 8, preview_kind, [](int, int, int c) { return c == 1 ? 0 : 255; });
    // Size and content both differ from the previews: 9 x 4 against 12 x 8, and a pattern against
    // plain magenta. Kind 0 marks it as an ordinary picture.
    ok = ok && directory(9, 4, 0, [](int x, int y, int c) { return int(value(x, y, c, 255)); });
    TIFFClose(f);
    return ok;
}

// The NewSubfileType of every directory of a little-endian classic TIFF
// stored as a SHORT, as some writers store it (libtiff writes a LONG).
bool subfile_types_as_short(const QString& path)
{
    QByteArray tiff = kiv_test::file_bytes(path);
    // Reads n bytes as a little-endian number, highest byte first: for the bytes 34 12 it takes
    // 0x12, shifts it up and adds 0x34, giving 0x1234.
    const auto get = [&tiff](int at, int n) {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = v << 8 | std::uint8_t(tiff[at + i]);
        return v;
    };
    bool found = false;
    // Bytes 4 to 7 of the header point at the first directory. A directory is a 2-byte count, that
    // many entries of 12 bytes and the 4-byte offset of the next, where 0 ends the chain.
    for (std::uint32_t directory = get(4, 4); directory != 0 && directory + 2 <= std::uint32_t(tiff.size());) {
        const int entries = int(get(int(directory), 2));
        for (int i = 0; i < entries; ++i) {
            const int at = int(directory) + 2 + 12 * i;
            // An entry starts with its tag, followed by the type 2 bytes on. Checking for LONG as
            // well means that an entry that is a SHORT already is left alone and not counted as
            // found.
            if (get(at, 2) == TIFFTAG_SUBFILETYPE && get(at + 2, 2) == TIFF_LONG) {
                tiff[at + 2] = char(TIFF_SHORT); // the value's first two bytes hold it, little-endian
                found = true;
            }
        }
        directory = get(int(directory) + 2 + 12 * entries, 4);
    }
    kiv_test::write_file(path, tiff);
    // False when no entry was changed, so the test stops instead of passing on a file that never
    // had the SHORT it is meant to try.
    return found;
}

} // namespace

// A file whose first directory is a preview (or a mask) keeps its picture in
// a later one: that picture is the photo, on both roads a TIFF takes.
TEST(TiffLayouts, APreviewAheadOfThePictureIsNotThePhoto)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        int compression;
        std::uint32_t preview_kind;
        // Whether the direct TIFF reader is switched on for the load; without it the same file
        // goes through FreeImage.
        bool direct;
        const char* mode = "w";
        int previews = 1;
        bool kind_as_short = false;
    } cases[] = {
        {"reduced, read directly", COMPRESSION_NONE, FILETYPE_REDUCEDIMAGE, true},
        {"reduced, through FreeImage", COMPRESSION_NONE, FILETYPE_REDUCEDIMAGE, false},
        {"reduced, ZSTD", COMPRESSION_ZSTD, FILETYPE_REDUCEDIMAGE, true},
        {"transparency mask", COMPRESSION_NONE, FILETYPE_MASK, true},
        {"reduced, big-endian", COMPRESSION_NONE, FILETYPE_REDUCEDIMAGE, true, "wb"},
        {"reduced, BigTIFF", COMPRESSION_NONE, FILETYPE_REDUCEDIMAGE, true, "w8"},
        {"reduced, its kind stored as a SHORT", COMPRESSION_NONE, FILETYPE_REDUCEDIMAGE, true, "w", 1, true},
        {"two previews", COMPRESSION_NONE, FILETYPE_REDUCEDIMAGE, true, "w", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("preview_first.tif");
        ASSERT_TRUE(write_preview_then_picture(path, c.compression, c.preview_kind, c.mode, c.previews));
        // The rewriting understands classic little-endian files alone. The one row that asks for
        // it uses mode "w", which gives the classic form in the machine's own byte order.
        if (c.kind_as_short) {
            ASSERT_TRUE(subfile_types_as_short(path));
        }
        // A setting of the whole program, not of `img`, so it has to be made before the load and
        // put back after it.
        kiv::set_isolated_decode_direct_tiff(c.direct);
        freeimage img;
        std_stream_capture capture;
        const bool loaded = img.load(path, false, false, true);
        const std::string said = capture.take().err.toStdString();
        // Put back before the first assertion that can leave the test. If it came later, a failed
        // load would leave the direct reader off for every test run after this one.
        kiv::set_isolated_decode_direct_tiff(true);
        ASSERT_TRUE(loaded) << said;
        // The size alone tells which directory was loaded: a preview would be 12 x 8.
        ASSERT_EQ(img.width(), 9);
        ASSERT_EQ(img.height(), 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 9; ++x) {
                const kept_colour got = colour_at(img, false, x, y);
                // The cast drops the fraction just as the writer's does, so the values must be
                // equal. Alpha is left out, since the file has none.
                for (int e = 0; e < 3; ++e)
                    ASSERT_EQ(got.rgba[e], std::uint16_t(int(value(x, y, e, 255)))) << x << ", " << y;
            }
    }
}
