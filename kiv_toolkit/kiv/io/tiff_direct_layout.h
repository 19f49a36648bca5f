#pragma once
// What the direct TIFF decoder reads of a file (tiff_direct_decode.h): the
// layout of its strips or tiles, and where each decoded sample goes in the
// bitmap.
#include <tiffio.h>
#include <cstddef>
#include <cstdint>

namespace kiv {

// What the sample after the colours is.
enum class tiff_extra_sample {
    none,
    alpha,         // unassociated alpha
    premultiplied, // associated alpha: the colours were multiplied by it
    unused,        // a sample of no stated meaning, not shown
};

struct tiff_direct_layout {
    std::uint32_t width = 0, height = 0;
    int bits = 0;          // 8 or 16 a sample
    int samples = 0;       // 1 grey, 3 RGB, each with an extra sample or not
    tiff_extra_sample extra = tiff_extra_sample::none;
    bool white_is_zero = false; // grey stored inverted
    bool separate = false; // each sample in a plane of its own
    bool tiled = false;
    std::uint32_t unit_width = 0;  // a tile's, or the width for strips
    std::uint32_t unit_height = 0; // a tile's, or the rows of a strip
    std::uint32_t units = 0;       // strips or tiles of one plane
    // Deflate streams are decoded here (tiff_inflate.h), and so are the
    // predictor and the byte order after them; libtiff decodes the others.
    bool inflated = false;
    bool predicted = false; // horizontal differencing
    bool swapped = false;   // 16-bit samples in the other byte order than this machine's

    int sample_bytes() const { return bits / 8; }
    int colours() const { return extra == tiff_extra_sample::none ? samples : samples - 1; }
    bool has_alpha() const { return extra == tiff_extra_sample::alpha || extra == tiff_extra_sample::premultiplied; }
    int planes() const { return separate ? samples : 1; }
    // Samples of a pixel in one strip or tile.
    int unit_samples() const { return separate ? 1 : samples; }
};

// The layouts read directly: false for the others.
bool read_direct_layout(TIFF* t, tiff_direct_layout& l);

// The bitmap's pixels: which of its elements (bytes for 8 bits, 16-bit words
// for 16) each sample fills, and the element that holds a constant (the
// opaque alpha of 8-bit grey, -1 none).
struct tiff_direct_pixels {
    int type = 0; // FreeImage's image type
    int elements = 0;
    int targets[4][3] = {};
    int target_count[4] = {};
    int opaque = -1;
    bool identity = false; // the samples as they are, nothing else in a pixel

    int bits_per_pixel(const tiff_direct_layout& l) const { return elements * l.bits; }
};

tiff_direct_pixels direct_pixels(const tiff_direct_layout& l);

// Samples first..first + count - 1 of a pixel (the pixel's `step` samples
// apart) of `width` pixels in, placed in a bitmap row at out.
void place_samples(const tiff_direct_layout& l, const tiff_direct_pixels& p, const unsigned char* in, int first,
                   int count, int step, std::uint32_t width, unsigned char* out);

// Turns pixels placed in a bitmap row into what their samples describe:
// white-is-zero grey inverted, premultiplied colours divided by their alpha.
// Nothing to do for the other layouts.
bool pixels_need_finishing(const tiff_direct_layout& l);
void finish_pixels(const tiff_direct_layout& l, const tiff_direct_pixels& p, unsigned char* row, std::uint32_t width);

// Undoes what the writer did to the samples of a decoded unit, as libtiff's
// decoder would: the byte order first, then horizontal differencing, row by
// row (each sample was stored as its difference from the one a pixel before).
void finish_samples(const tiff_direct_layout& l, unsigned char* unit, std::size_t row_samples, std::size_t rows);

} // namespace kiv
