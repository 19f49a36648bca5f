#pragma once
// Small TIFFs of the layouts fewer programs write, made with libtiff from
// a function giving each sample: palettes, 1 to 4 bits, white as zero,
// premultiplied or unnamed extra samples, signed, floating-point and complex
// samples, CMYK, YCbCr in JPEG, any compression libtiff writes. Tests using
// it link libtiff (TESTS_WITH_LIBTIFF).
#include <QString>
#include <cstdint>
#include <cstring>
#include <functional>
#include <tiffio.h>
#include <vector>

namespace kiv_test {

struct sample_tiff {
    int width = 9;
    int height = 4;
    int photometric = PHOTOMETRIC_MINISBLACK;
    int bits = 8;
    int samples = 1;
    int format = SAMPLEFORMAT_UINT;
    int extra = -1; // the kind of the one extra sample (EXTRASAMPLE_*), -1: none
    int compression = COMPRESSION_NONE;
    // The value stored for sample c of pixel (x, y): an integer in the
    // sample's range, or the number itself for floating-point samples.
    std::function<double(int x, int y, int c)> sample = [](int x, int y, int c) { return (x * 29 + y * 71 + c * 113) % 256; };
    // A palette's red, green and blue, one entry a colour.
    std::vector<std::uint16_t> red, green, blue;
    // Tags of the compression's own, set once it is chosen.
    std::function<void(TIFF*)> codec_tags;
};

namespace detail {

// Sample i of a row, `bits` wide, most significant bit first.
inline void put_sample(std::vector<unsigned char>& row, std::size_t i, const sample_tiff& t, double v)
{
    if (t.bits < 8) {
        const std::size_t bit = i * std::size_t(t.bits);
        const unsigned shift = unsigned(8 - t.bits) - unsigned(bit % 8);
        row[bit / 8] = static_cast<unsigned char>(row[bit / 8] | (unsigned(v) & ((1u << t.bits) - 1)) << shift);
        return;
    }
    unsigned char* at = row.data() + i * std::size_t(t.bits / 8);
    if (t.format == SAMPLEFORMAT_IEEEFP && t.bits == 32) {
        const float f = float(v);
        std::memcpy(at, &f, 4);
    } else if (t.format == SAMPLEFORMAT_IEEEFP && t.bits == 64) {
        std::memcpy(at, &v, 8);
    } else {
        const auto n = static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
        std::memcpy(at, &n, std::size_t(t.bits / 8)); // this machine's byte order, as libtiff writes it
    }
}

} // namespace detail

inline bool write_sample_tiff(const QString& path, const sample_tiff& t)
{
    TIFF* f = TIFFOpen(path.toUtf8().constData(), "w");
    if (!f)
        return false;
    TIFFSetField(f, TIFFTAG_IMAGEWIDTH, t.width);
    TIFFSetField(f, TIFFTAG_IMAGELENGTH, t.height);
    TIFFSetField(f, TIFFTAG_BITSPERSAMPLE, t.bits);
    TIFFSetField(f, TIFFTAG_SAMPLESPERPIXEL, t.samples);
    TIFFSetField(f, TIFFTAG_PHOTOMETRIC, t.photometric);
    TIFFSetField(f, TIFFTAG_SAMPLEFORMAT, t.format);
    TIFFSetField(f, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(f, TIFFTAG_COMPRESSION, t.compression);
    if (t.codec_tags)
        t.codec_tags(f);
    TIFFSetField(f, TIFFTAG_ROWSPERSTRIP, t.height);
    if (t.compression == COMPRESSION_JPEG) {
        TIFFSetField(f, TIFFTAG_JPEGQUALITY, 95);
        if (t.photometric == PHOTOMETRIC_YCBCR)
            TIFFSetField(f, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB); // the rows given are RGB
    }
    if (t.extra >= 0) {
        const std::uint16_t extra[1] = {static_cast<std::uint16_t>(t.extra)};
        TIFFSetField(f, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (!t.red.empty()) {
        std::vector<std::uint16_t> r(std::size_t(1) << t.bits), g(r.size()), b(r.size());
        for (std::size_t i = 0; i < t.red.size() && i < r.size(); ++i) {
            r[i] = t.red[i];
            g[i] = t.green[i];
            b[i] = t.blue[i];
        }
        TIFFSetField(f, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    }
    bool ok = true;
    for (int y = 0; ok && y < t.height; ++y) {
        std::vector<unsigned char> row(std::size_t(TIFFScanlineSize64(f)), 0);
        for (int x = 0; x < t.width; ++x)
            for (int c = 0; c < t.samples; ++c)
                detail::put_sample(row, std::size_t(x) * std::size_t(t.samples) + std::size_t(c), t, t.sample(x, y, c));
        ok = TIFFWriteScanline(f, row.data(), std::uint32_t(y), 0) >= 0;
    }
    TIFFClose(f);
    return ok;
}

} // namespace kiv_test
