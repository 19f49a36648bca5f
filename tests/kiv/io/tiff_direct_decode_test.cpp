#include "kiv/base/load_reasons.h"
#include "kiv/image/icc.h"
#include "kiv/image/pixel_buffers.h"
#include "kiv/io/decoder_messages.h"
#include "kiv/io/image_load.h"
#include "kiv/io/isolated_decode.h"
#include "kiv/io/picture_limits.h"
#include "kiv/io/tiff_direct_decode.h"
#include "kiv/ops/tone/image_tone.h"
#include "support/file_bytes.h"
#include "support/std_stream_capture.h"
#include "support/tiff_samples.h"
#include <QFile>
#include <QTemporaryDir>
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <libdeflate.h>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using freeimage = kiv::image_unified<kiv::image_freeimage>;
using kiv_test::tiff_layout;

QByteArray srgb_profile()
{
    cmsHPROFILE p = kiv::create_srgb_profile();
    const QByteArray bytes = kiv::profile_bytes(p);
    cmsCloseProfile(p);
    return bytes;
}

// sRGB's profile with a header that says D65: the loader converts its pixels.
QByteArray d65_profile()
{
    QByteArray profile = srgb_profile();
    const std::int32_t d65[3] = {kiv::cmsDoubleTo15Fixed16(0.9505), kiv::cmsDoubleTo15Fixed16(1.0),
                                 kiv::cmsDoubleTo15Fixed16(1.089)};
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b)
            profile[68 + i * 4 + b] = static_cast<char>(std::uint32_t(d65[i]) >> (24 - 8 * b));
    return profile;
}

struct layout_case {
    const char* name;
    std::function<void(tiff_layout&)> set;
    bool direct; // read by the direct decoder (else left to FreeImage)
};

// The layouts raw converters and editors write, and a few they do not.
const std::vector<layout_case>& layouts()
{
    static const std::vector<layout_case> cases = {
        {"RGB, plain strips of 5 rows, odd width", [](tiff_layout&) {}, true},
        {"RGB, even width", [](tiff_layout& l) { l.width = 40; }, true},
        {"RGB, LZW", [](tiff_layout& l) { l.compression = COMPRESSION_LZW; }, true},
        {"RGB, LZW with predictor",
         [](tiff_layout& l) {
             l.compression = COMPRESSION_LZW;
             l.predictor = 2;
         },
         true},
        {"RGB, deflate with predictor",
         [](tiff_layout& l) {
             l.compression = COMPRESSION_ADOBE_DEFLATE;
             l.predictor = 2;
         },
         true},
        {"RGB, PackBits", [](tiff_layout& l) { l.compression = COMPRESSION_PACKBITS; }, true},
        {"RGB, one strip", [](tiff_layout& l) { l.rows_per_strip = l.height; }, true},
        {"RGB, a strip per row", [](tiff_layout& l) { l.rows_per_strip = 1; }, true},
        {"RGB, big-endian", [](tiff_layout& l) { l.big_endian = true; }, true},
        {"RGB, big-endian LZW",
         [](tiff_layout& l) {
             l.big_endian = true;
             l.compression = COMPRESSION_LZW;
         },
         true},
        {"RGB, tiles", [](tiff_layout& l) { l.tile = 16; }, true},
        {"RGB, deflate tiles",
         [](tiff_layout& l) {
             l.tile = 16;
             l.compression = COMPRESSION_ADOBE_DEFLATE;
         },
         true},
        {"RGB, 300 per inch", [](tiff_layout& l) { l.resolution_unit = RESUNIT_INCH; }, true},
        {"RGB, 118.11 per cm",
         [](tiff_layout& l) {
             l.resolution_unit = RESUNIT_CENTIMETER;
             l.resolution = 118.11f;
         },
         true},
        {"RGB, resolution without unit",
         [](tiff_layout& l) {
             l.resolution_unit = RESUNIT_NONE;
             l.resolution = 72;
         },
         true},
        {"RGB, sRGB profile", [](tiff_layout& l) { l.icc = srgb_profile(); }, true},
        {"RGB, D65 profile", [](tiff_layout& l) { l.icc = d65_profile(); }, true},
        {"RGB, turned", [](tiff_layout& l) { l.orientation = ORIENTATION_BOTRIGHT; }, true},
        {"RGBA", [](tiff_layout& l) { l.samples = 4; }, true},
        {"RGBA, LZW tiles",
         [](tiff_layout& l) {
             l.samples = 4;
             l.tile = 16;
             l.compression = COMPRESSION_LZW;
         },
         true},
        {"CMYK",
         [](tiff_layout& l) {
             l.samples = 4;
             l.photometric = PHOTOMETRIC_SEPARATED;
         },
         false},
        {"RGB, planes", [](tiff_layout& l) { l.planar = PLANARCONFIG_SEPARATE; }, true},
        {"8-bit RGB, deflate", [](tiff_layout& l) {
             l.bits = 8;
             l.compression = COMPRESSION_ADOBE_DEFLATE;
         }, true},
        {"8-bit RGBA, tiles", [](tiff_layout& l) {
             l.bits = 8;
             l.samples = 4;
             l.tile = 16;
         }, true},
        {"16-bit grey, LZW", [](tiff_layout& l) {
             l.samples = 1;
             l.compression = COMPRESSION_LZW;
         }, true},
    };
    return cases;
}

// A profile's bytes without the time it was made (the loader makes an sRGB
// profile for a picture without one, stamped with the second).
QByteArray undated(FIICCPROFILE* icc)
{
    if (!icc || !icc->data || icc->size <= 0)
        return QByteArray();
    QByteArray bytes(static_cast<const char*>(icc->data), int(icc->size));
    if (bytes.size() >= 100) {
        bytes.replace(24, 12, QByteArray(12, '\0')); // date and time
        bytes.replace(84, 16, QByteArray(16, '\0')); // identifier, a digest over them
    }
    return bytes;
}

// Everything of a decoded bitmap that travels on: layout, the rows' pixels,
// resolution and profile.
void expect_same_bitmap(FIBITMAP* a, FIBITMAP* b)
{
    ASSERT_TRUE(a && b);
    EXPECT_EQ(FreeImage_GetImageType(a), FreeImage_GetImageType(b));
    ASSERT_EQ(FreeImage_GetBPP(a), FreeImage_GetBPP(b));
    ASSERT_EQ(FreeImage_GetWidth(a), FreeImage_GetWidth(b));
    ASSERT_EQ(FreeImage_GetHeight(a), FreeImage_GetHeight(b));
    const unsigned line = FreeImage_GetLine(a);
    for (unsigned y = 0; y < FreeImage_GetHeight(a); ++y)
        ASSERT_EQ(std::memcmp(FreeImage_GetScanLine(a, int(y)), FreeImage_GetScanLine(b, int(y)), line), 0)
            << "row " << y;
    EXPECT_EQ(FreeImage_GetDotsPerMeterX(a), FreeImage_GetDotsPerMeterX(b));
    EXPECT_EQ(FreeImage_GetDotsPerMeterY(a), FreeImage_GetDotsPerMeterY(b));
    FIICCPROFILE* ia = FreeImage_GetICCProfile(a);
    FIICCPROFILE* ib = FreeImage_GetICCProfile(b);
    EXPECT_EQ(undated(ia), undated(ib));
}

void expect_same_image(const freeimage& a, const freeimage& b)
{
    ASSERT_EQ(static_cast<bool>(a), static_cast<bool>(b));
    if (a)
        expect_same_bitmap(a.get_bitmap(), b.get_bitmap());
}

} // namespace

// The direct decoder gives the bitmap FreeImage's reader gives, for every
// layout it takes, in this process and through the decoder program; the
// others it leaves to FreeImage.
TEST(TiffDirectDecode, DirectBitmapIsFreeImagesBitmap)
{
    FreeImage_Initialise();
    QTemporaryDir dir;
    for (const layout_case& c : layouts()) {
        SCOPED_TRACE(c.name);
        tiff_layout l;
        c.set(l);
        const QString path = dir.filePath("picture.tif");
        ASSERT_TRUE(kiv_test::write_tiff(path, l));
        QByteArray bytes = kiv_test::file_bytes(path);
        std_stream_capture quiet; // FreeImage's tag lookups through libtiff's own handler
        FIMEMORY* memory = FreeImage_OpenMemory(reinterpret_cast<BYTE*>(bytes.data()), DWORD(bytes.size()));
        FIBITMAP* reference = FreeImage_LoadFromMemory(FIF_TIFF, memory, 0);
        FreeImage_CloseMemory(memory);
        quiet.take();
        ASSERT_NE(reference, nullptr);
        FIBITMAP* direct = nullptr;
        std::string error;
        const auto status = kiv::decode_tiff_directly(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                               std::size_t(bytes.size()), direct, error);
        EXPECT_EQ(status, c.direct ? kiv::photo_decode_status::decoded : kiv::photo_decode_status::not_handled);
        if (direct)
            expect_same_bitmap(direct, reference);
        kiv::unload_bitmap(direct);
        // The same through the decoder program, from the bytes.
        FIBITMAP* isolated = nullptr;
        EXPECT_EQ(kiv::decode_isolated(bytes, path, isolated, error), kiv::photo_decode_status::decoded) << error;
        if (isolated)
            expect_same_bitmap(isolated, reference);
        kiv::unload_bitmap(isolated);
        FreeImage_Unload(reference);
    }
}

// FreeImage's picture of the file as the loader keeps it: rows top first,
// RGB16 made RGBA16.
FIBITMAP* freeimage_upright(QByteArray bytes)
{
    std_stream_capture quiet;
    FIMEMORY* memory = FreeImage_OpenMemory(reinterpret_cast<BYTE*>(bytes.data()), DWORD(bytes.size()));
    FIBITMAP* decoded = FreeImage_LoadFromMemory(FIF_TIFF, memory, 0);
    FreeImage_CloseMemory(memory);
    if (!decoded)
        return nullptr;
    FreeImage_FlipVertical(decoded);
    if (FreeImage_GetImageType(decoded) != FIT_RGB16)
        return decoded;
    FIBITMAP* converted = FreeImage_ConvertToRGBA16(decoded);
    FreeImage_Unload(decoded);
    return converted;
}

// Through the decoder program and the whole load (tags, profile, the
// conversion of a profile not based on D50), then the tone steps and the
// conversion to 32 bits: the same bytes on the direct road as through
// FreeImage, and the pixels FreeImage gives, turned upright and made RGBA16.
TEST(TiffDirectDecode, LoadedPictureIsTheSameOnBothRoads)
{
    QTemporaryDir dir;
    for (const layout_case& c : layouts()) {
        SCOPED_TRACE(c.name);
        tiff_layout l;
        c.set(l);
        const QString path = dir.filePath("picture.tif");
        ASSERT_TRUE(kiv_test::write_tiff(path, l));
        freeimage roads[2];
        for (int direct = 0; direct < 2; ++direct) {
            kiv::set_isolated_decode_direct_tiff(direct == 1);
            std_stream_capture quiet;
            EXPECT_TRUE(roads[direct].load(path, false, false, true));
            quiet.take();
        }
        kiv::set_isolated_decode_direct_tiff(true);
        expect_same_image(roads[0], roads[1]);
        // (The loader turns a picture by its orientation tag and converts one
        // in a profile not based on D50: FreeImage's picture is the plain one.)
        if (l.icc != d65_profile() && l.orientation == 0 && l.bits == 16 && l.samples >= 3) {
            FIBITMAP* reference = freeimage_upright(kiv_test::file_bytes(path));
            ASSERT_NE(reference, nullptr);
            ASSERT_TRUE(roads[1]);
            const unsigned line = FreeImage_GetLine(reference);
            ASSERT_EQ(line, FreeImage_GetLine(roads[1].get_bitmap()));
            for (int y = 0; y < roads[1].height(); ++y)
                ASSERT_EQ(std::memcmp(roads[1].data_row(y), FreeImage_GetScanLine(reference, y), line), 0) << y;
            EXPECT_EQ(FreeImage_GetDotsPerMeterX(roads[1].get_bitmap()), FreeImage_GetDotsPerMeterX(reference));
            EXPECT_EQ(FreeImage_GetDotsPerMeterY(roads[1].get_bitmap()), FreeImage_GetDotsPerMeterY(reference));
            FreeImage_Unload(reference);
        }
        for (freeimage& img : roads) {
            img.gamma(0.45454544f);
            img.adjust_black_white(0.1f);
        }
        expect_same_image(roads[0], roads[1]);
        for (freeimage& img : roads)
            img.convert_to_32_bits();
        expect_same_image(roads[0], roads[1]);
    }
}

namespace {

// A decode straight into a buffer that held `fill` before, on `workers` threads.
struct direct_decode {
    bool ok = false;
    std::string why;
    std::vector<unsigned char> bits;
    std::size_t pitch = 0;
};

direct_decode decode_directly(const QByteArray& file, unsigned workers, unsigned char fill)
{
    kiv::route_decoder_messages();
    kiv::mute_decoder_messages(true);
    direct_decode d;
    kiv::tiff_direct_source source;
    if (!source.open(reinterpret_cast<const unsigned char*>(file.constData()), std::size_t(file.size())))
        d.why = "(not a layout read directly)";
    else if (source.fits(d.why)) {
        d.pitch = source.pitch();
        d.bits.assign(source.pitch() * std::size_t(source.height()), fill);
        d.ok = source.decode(d.bits.data(), d.why, workers);
    }
    kiv::mute_decoder_messages(false);
    return d;
}

QByteArray zlib_compressed(const std::vector<std::uint16_t>& samples)
{
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    const std::size_t bytes = samples.size() * 2;
    QByteArray out(int(libdeflate_zlib_compress_bound(c, bytes)), '\0');
    out.resize(int(libdeflate_zlib_compress(c, samples.data(), bytes, out.data(), std::size_t(out.size()))));
    libdeflate_free_compressor(c);
    return out;
}

// The samples of rows top to top + rows - 1 (rows below the picture too).
std::vector<std::uint16_t> rows_of(const tiff_layout& l, int top, int rows)
{
    std::vector<std::uint16_t> v;
    for (int y = top; y < top + rows; ++y)
        for (int x = 0; x < l.width; ++x)
            for (int c = 0; c < l.samples; ++c)
                v.push_back(kiv_test::tiff_sample(x, y, c));
    return v;
}

// The raw strips of a file written by libtiff, each cut to its first `keep` bytes.
std::function<QByteArray(int)> strips_cut_to(const QString& written, int keep)
{
    auto strips = std::make_shared<std::vector<QByteArray>>();
    TIFF* t = TIFFOpen(written.toUtf8().constData(), "r");
    for (uint32_t s = 0; t && s < TIFFNumberOfStrips(t); ++s) {
        QByteArray raw(int(TIFFRawStripSize(t, s)), '\0');
        TIFFReadRawStrip(t, s, raw.data(), raw.size());
        strips->push_back(raw.left(keep));
    }
    if (t)
        TIFFClose(t);
    return [strips](int s) { return strips->at(std::size_t(s)); };
}

} // namespace

// Every byte of a decoded picture comes from its file: the samples the file
// was written with (an independent reading, not a decoder's), the padding
// zero, the same whatever the buffer held before and at every worker count.
TEST(TiffDirectDecode, EveryByteComesFromTheFile)
{
    QTemporaryDir dir;
    std::vector<layout_case> cases;
    for (const layout_case& c : layouts())
        if (c.direct)
            cases.push_back(c);
    const std::vector<layout_case> more = {
        {"RGB, deflate without predictor", [](tiff_layout& l) { l.compression = COMPRESSION_ADOBE_DEFLATE; }, true},
        {"RGB, big-endian deflate with predictor",
         [](tiff_layout& l) {
             l.big_endian = true;
             l.compression = COMPRESSION_ADOBE_DEFLATE;
             l.predictor = 2;
         },
         true},
        {"RGBA, big-endian deflate tiles with predictor",
         [](tiff_layout& l) {
             l.samples = 4;
             l.big_endian = true;
             l.tile = 16;
             l.compression = COMPRESSION_ADOBE_DEFLATE;
             l.predictor = 2;
         },
         true},
        {"RGB, one tile far larger than the picture", [](tiff_layout& l) { l.tile = 256; }, true},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    const auto check = [&](const char* name, const tiff_layout& l, const QByteArray& file) {
        SCOPED_TRACE(name);
        for (unsigned workers : {1u, 3u, 8u})
            for (unsigned char fill : {0x00, 0xff}) {
                SCOPED_TRACE(testing::Message() << workers << " workers, buffer of " << int(fill));
                const direct_decode d = decode_directly(file, workers, fill);
                ASSERT_TRUE(d.ok) << d.why;
                kiv_test::expect_loaded_samples(l, d.bits.data(), d.pitch);
            }
    };
    for (const layout_case& c : cases) {
        tiff_layout l;
        c.set(l);
        const QString path = dir.filePath("picture.tif");
        ASSERT_TRUE(kiv_test::write_tiff(path, l));
        check(c.name, l, kiv_test::file_bytes(path));
    }
    // Streams that hold more than their strip, as some writers leave the
    // last strip: the rows beyond the picture are not the picture's.
    tiff_layout l;
    l.compression = COMPRESSION_ADOBE_DEFLATE;
    const QString padded = dir.filePath("padded.tif");
    ASSERT_TRUE(kiv_test::write_tiff_raw(padded, l, [&](int s) {
        return zlib_compressed(rows_of(l, s * l.rows_per_strip, l.rows_per_strip + 3));
    }));
    check("RGB, deflate streams holding more rows than their strips", l, kiv_test::file_bytes(padded));
}

// A strip or tile that cannot be decoded whole from the file refuses the
// picture, saying why, at every worker count. The file holds all the data
// its directory promises: a unit whose data ends early is damaged, not a
// file cut short.
TEST(TiffDirectDecode, UnitsNotDecodableWholeAreRefused)
{
    QTemporaryDir dir;
    const std::string damaged = kiv::refusal_for(kiv::data_problem::damaged);
    const auto deflate = [](int rows, int tile) {
        tiff_layout l;
        l.width = 40;
        l.height = 32;
        l.compression = COMPRESSION_ADOBE_DEFLATE;
        l.rows_per_strip = rows;
        l.tile = tile;
        return l;
    };
    const auto written_with = [&](tiff_layout l) {
        const QString path = dir.filePath("whole.tif");
        EXPECT_TRUE(kiv_test::write_tiff(path, l));
        return path;
    };
    // A zlib stream with the last byte of its checksum changed.
    const auto checksum_changed = [](QByteArray stream) {
        stream[stream.size() - 1] = char(stream[stream.size() - 1] ^ 0x01);
        return stream;
    };
    tiff_layout lzw;
    lzw.compression = COMPRESSION_LZW;
    tiff_layout packbits;
    packbits.compression = COMPRESSION_PACKBITS;
    const struct {
        const char* name;
        tiff_layout layout;
        std::function<QByteArray(int)> raw;
        std::string why;
    } cases[] = {
        {"deflate strips of one row, each a stream that ends early", deflate(1, 0),
         [](int) { return kiv_test::zlib_stream_ending_early(3); }, damaged},
        {"deflate strips of five rows, the same", deflate(5, 0),
         [](int) { return kiv_test::zlib_stream_ending_early(3); }, damaged},
        {"deflate tiles, the same", deflate(0, 16), [](int) { return kiv_test::zlib_stream_ending_early(299); },
         damaged},
        {"deflate strips, each a whole stream of half a strip", deflate(5, 0),
         [&](int s) { return zlib_compressed(rows_of(deflate(5, 0), s * 5, 2)); }, damaged},
        {"deflate strips, the second not deflate at all", deflate(5, 0),
         [&](int s) {
             return s == 1 ? QByteArray("\x78\x01 not a deflate stream at all", 30)
                           : zlib_compressed(rows_of(deflate(5, 0), s * 5, 5));
         },
         damaged},
        {"deflate strips, the second's checksum failing", deflate(5, 0),
         [&](int s) {
             const QByteArray stream = zlib_compressed(rows_of(deflate(5, 0), s * 5, 5));
             return s == 1 ? checksum_changed(stream) : stream;
         },
         damaged},
        {"deflate strips holding more rows than they do, the second's checksum failing", deflate(5, 0),
         [&](int s) {
             const QByteArray stream = zlib_compressed(rows_of(deflate(5, 0), s * 5, 8));
             return s == 1 ? checksum_changed(stream) : stream;
         },
         damaged},
        {"deflate tiles, the second left out", deflate(0, 16),
         [&](int s) { return s == 1 ? QByteArray() : zlib_compressed(std::vector<std::uint16_t>(16 * 16 * 3, 7)); },
         kiv::unit_without_data(true)},
        {"LZW strips, the third left out", lzw,
         [&, whole = strips_cut_to(written_with(lzw), 1 << 20)](int s) { return s == 2 ? QByteArray() : whole(s); },
         kiv::unit_without_data(false)},
        {"LZW strips whose data ends early", lzw, strips_cut_to(written_with(lzw), 40), damaged},
        {"PackBits strips whose data ends early", packbits, strips_cut_to(written_with(packbits), 40), damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("damaged.tif");
        ASSERT_TRUE(kiv_test::write_tiff_raw(path, c.layout, c.raw));
        const QByteArray file = kiv_test::file_bytes(path);
        for (unsigned workers : {1u, 3u, 8u}) {
            SCOPED_TRACE(testing::Message() << workers << " workers");
            const direct_decode d = decode_directly(file, workers, 0);
            EXPECT_FALSE(d.ok);
            EXPECT_EQ(d.why, c.why) << kiv::first_problem_message();
        }
    }
}
