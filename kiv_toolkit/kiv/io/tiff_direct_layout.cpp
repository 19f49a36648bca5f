#include "kiv/io/tiff_direct_layout.h"
#include <FreeImage.h>
#include <algorithm>
#include <cstring>

namespace kiv {

namespace {

bool read_directly(std::uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_PACKBITS: return true;
    default: return false; // libtiff's other codecs hold buffers or dictionaries of their own
    }
}

// Grey (white or black as zero) or RGB, and at most one extra sample: alpha,
// premultiplied alpha or a sample of no stated meaning. Premultiplied
// white-is-zero grey has no one reading.
bool read_samples(TIFF* t, std::uint16_t photometric, std::uint16_t samples, tiff_direct_layout& l)
{
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const int colours = photometric == PHOTOMETRIC_RGB ? 3 : grey ? 1 : 0;
    if (colours == 0 || (samples != colours && samples != colours + 1))
        return false;
    l.white_is_zero = photometric == PHOTOMETRIC_MINISWHITE;
    l.extra = tiff_extra_sample::none;
    if (samples == colours)
        return true;
    std::uint16_t extra_count = 0;
    std::uint16_t* extra = nullptr;
    if (!TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extra_count, &extra) || extra_count != 1)
        return false;
    switch (extra[0]) {
    case EXTRASAMPLE_UNASSALPHA: l.extra = tiff_extra_sample::alpha; break;
    case EXTRASAMPLE_ASSOCALPHA: l.extra = tiff_extra_sample::premultiplied; break;
    case EXTRASAMPLE_UNSPECIFIED: l.extra = tiff_extra_sample::unused; break;
    default: return false;
    }
    return !(l.white_is_zero && l.extra == tiff_extra_sample::premultiplied);
}

template <typename T>
void place(const T* in, int step, std::uint32_t width, T* out, int elements, const int* targets, int count)
{
    for (int k = 0; k < count; ++k) {
        const T* from = in;
        T* to = out + targets[k];
        for (std::uint32_t x = 0; x < width; ++x, from += step, to += elements)
            *to = *from;
    }
}

} // namespace

bool read_direct_layout(TIFF* t, tiff_direct_layout& l)
{
    std::uint16_t bits = 0, samples = 0, photometric = 0, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
    if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &l.width) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &l.height) ||
        !TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits) ||
        !TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples) ||
        !TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric))
        return false;
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &format);
    if ((bits != 8 && bits != 16) || (planar != PLANARCONFIG_CONTIG && planar != PLANARCONFIG_SEPARATE) ||
        format != SAMPLEFORMAT_UINT || l.width == 0 || l.height == 0 || !read_samples(t, photometric, samples, l))
        return false;
    l.bits = bits;
    l.samples = samples;
    l.separate = planar == PLANARCONFIG_SEPARATE && samples > 1;
    std::uint16_t compression = COMPRESSION_NONE, fill_order = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &fill_order);
    if (!read_directly(compression) || !TIFFIsCODECConfigured(compression) || fill_order != FILLORDER_MSB2LSB)
        return false;
    // The predictor is a field of the codecs that use one.
    if (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE ||
        compression == COMPRESSION_DEFLATE) {
        std::uint16_t predictor = PREDICTOR_NONE;
        TIFFGetFieldDefaulted(t, TIFFTAG_PREDICTOR, &predictor);
        if (predictor != PREDICTOR_NONE && predictor != PREDICTOR_HORIZONTAL)
            return false;
        l.predicted = predictor == PREDICTOR_HORIZONTAL;
    }
    l.inflated = compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE;
    l.swapped = bits == 16 && TIFFIsByteSwapped(t) != 0;
    l.tiled = TIFFIsTiled(t) != 0;
    std::uint32_t all_units = 0;
    if (l.tiled) {
        if (!TIFFGetField(t, TIFFTAG_TILEWIDTH, &l.unit_width) || !TIFFGetField(t, TIFFTAG_TILELENGTH, &l.unit_height))
            return false;
        all_units = TIFFNumberOfTiles(t);
    } else {
        l.unit_width = l.width;
        TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &l.unit_height);
        l.unit_height = std::min(l.unit_height, l.height);
        all_units = TIFFNumberOfStrips(t);
    }
    if (l.unit_width == 0 || l.unit_height == 0 || all_units == 0)
        return false;
    const std::uint64_t across = (std::uint64_t(l.width) + l.unit_width - 1) / l.unit_width;
    const std::uint64_t down = (std::uint64_t(l.height) + l.unit_height - 1) / l.unit_height;
    l.units = std::uint32_t(across * down);
    return all_units == across * down * std::uint64_t(l.planes());
}

tiff_direct_pixels direct_pixels(const tiff_direct_layout& l)
{
    tiff_direct_pixels p;
    const auto target = [&](int sample, int element) { p.targets[sample][p.target_count[sample]++] = element; };
    // An unused extra sample has no element; the bitmap is the colours' alone.
    const bool alpha = l.has_alpha();
    const bool grey = l.colours() == 1;
    if (l.bits == 8) {
        // FreeImage's byte order: blue, green, red, alpha.
        p.type = FIT_BITMAP;
        p.elements = grey || alpha ? 4 : 3;
        if (grey) {
            for (int e : {FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE})
                target(0, e);
        } else {
            target(0, FI_RGBA_RED);
            target(1, FI_RGBA_GREEN);
            target(2, FI_RGBA_BLUE);
        }
        if (alpha)
            target(l.colours(), FI_RGBA_ALPHA);
        else if (grey)
            p.opaque = FI_RGBA_ALPHA;
        p.identity = false;
        return p;
    }
    if (grey && alpha) {
        p.type = FIT_RGBA16;
        p.elements = 4;
        for (int e : {0, 1, 2})
            target(0, e);
        target(1, 3);
        return p;
    }
    p.type = grey ? FIT_UINT16 : alpha ? FIT_RGBA16 : FIT_RGB16;
    p.elements = grey ? 1 : alpha ? 4 : 3;
    for (int c = 0; c < p.elements; ++c)
        target(c, c);
    p.identity = p.elements == l.samples;
    return p;
}

void place_samples(const tiff_direct_layout& l, const tiff_direct_pixels& p, const unsigned char* in, int first,
                   int count, int step, std::uint32_t width, unsigned char* out)
{
    if (p.identity && count == l.samples) {
        std::memcpy(out, in, std::size_t(width) * std::size_t(count) * std::size_t(l.sample_bytes()));
        return;
    }
    for (int c = first; c < first + count; ++c) {
        if (l.bits == 8)
            place(in + (c - first), step, width, out, p.elements, p.targets[c], p.target_count[c]);
        else
            place(reinterpret_cast<const std::uint16_t*>(in) + (c - first), step, width,
                  reinterpret_cast<std::uint16_t*>(out), p.elements, p.targets[c], p.target_count[c]);
    }
    if (p.opaque >= 0)
        for (std::uint32_t x = 0; x < width; ++x)
            out[std::size_t(x) * std::size_t(p.elements) + std::size_t(p.opaque)] = 0xff;
}

namespace {

// v * max / alpha, rounded and held at max; no colour where nothing shows.
template <typename T>
T unpremultiplied(T v, T alpha, std::uint32_t max)
{
    if (alpha == 0)
        return 0;
    const std::uint64_t straight = (std::uint64_t(v) * max + alpha / 2) / alpha;
    return T(std::min<std::uint64_t>(straight, max));
}

template <typename T>
void finish(const tiff_direct_layout& l, const tiff_direct_pixels& p, T* row, std::uint32_t width)
{
    const std::uint32_t max = l.bits == 8 ? 0xff : 0xffff;
    const int elements = p.elements;
    // Every element a colour sample fills (grey fills three).
    int colour[3] = {};
    int colour_count = 0;
    for (int c = 0; c < l.colours(); ++c)
        for (int k = 0; k < p.target_count[c]; ++k)
            colour[colour_count++] = p.targets[c][k];
    if (l.white_is_zero)
        for (std::uint32_t x = 0; x < width; ++x)
            for (int k = 0; k < colour_count; ++k)
                row[std::size_t(x) * std::size_t(elements) + std::size_t(colour[k])] ^= T(max);
    if (l.extra == tiff_extra_sample::premultiplied) {
        const int alpha = p.targets[l.colours()][0];
        for (std::uint32_t x = 0; x < width; ++x) {
            T* pixel = row + std::size_t(x) * std::size_t(elements);
            for (int k = 0; k < colour_count; ++k)
                pixel[colour[k]] = unpremultiplied(pixel[colour[k]], pixel[alpha], max);
        }
    }
}

} // namespace

bool pixels_need_finishing(const tiff_direct_layout& l)
{
    return l.white_is_zero || l.extra == tiff_extra_sample::premultiplied;
}

void finish_pixels(const tiff_direct_layout& l, const tiff_direct_pixels& p, unsigned char* row, std::uint32_t width)
{
    if (!pixels_need_finishing(l))
        return;
    if (l.bits == 8)
        finish(l, p, row, width);
    else
        finish(l, p, reinterpret_cast<std::uint16_t*>(row), width);
}

void finish_samples(const tiff_direct_layout& l, unsigned char* unit, std::size_t row_samples, std::size_t rows)
{
    const std::size_t count = row_samples * rows;
    const std::size_t stride = std::size_t(l.unit_samples());
    if (l.bits == 8) {
        if (l.predicted)
            for (std::size_t r = 0; r < rows; ++r) {
                unsigned char* row = unit + r * row_samples;
                for (std::size_t i = stride; i < row_samples; ++i)
                    row[i] = static_cast<unsigned char>(row[i] + row[i - stride]);
            }
        return;
    }
    auto* s = reinterpret_cast<std::uint16_t*>(unit);
    if (l.swapped)
        for (std::size_t i = 0; i < count; ++i)
            s[i] = std::uint16_t(s[i] >> 8 | s[i] << 8);
    if (l.predicted)
        for (std::size_t r = 0; r < rows; ++r) {
            std::uint16_t* row = s + r * row_samples;
            for (std::size_t i = stride; i < row_samples; ++i)
                row[i] = std::uint16_t(row[i] + row[i - stride]);
        }
}

} // namespace kiv
