// cropped for the 4-byte colour images: the crossbreed (output view) and
// 32-bit FreeImage images (saving). Runs on the calling thread, row by row.
#include "kiv/base/assertion.h"
#include "kiv/ops/geometry/image_geometry.h"
#include <algorithm>
#include <cstdint>
#include <new>

namespace kiv {

namespace {

int width_of(const image_unified<image_crossbreed>& img) { return img.width(); }
int height_of(const image_unified<image_crossbreed>& img) { return img.height(); }
const unsigned char* row_of(const image_unified<image_crossbreed>& img, int y) { return img.constScanLine(y); }
unsigned char* row_of(image_unified<image_crossbreed>& img, int y) { return img.scanLine(y); }
bool made(const image_unified<image_crossbreed>& img) { return !img.isNull(); }

// A FreeImage image without a bitmap reports 0 x 0, so crop treats it as a source with no pixels.
int width_of(const image_unified<image_freeimage>& img) { return img.get_bitmap() ? img.width() : 0; }
int height_of(const image_unified<image_freeimage>& img) { return img.get_bitmap() ? img.height() : 0; }
const unsigned char* row_of(const image_unified<image_freeimage>& img, int y) { return img.data_row(y); }
unsigned char* row_of(image_unified<image_freeimage>& img, int y) { return img.data_row(y); }
bool made(const image_unified<image_freeimage>& img) { return img.get_bitmap() != nullptr; }

template <class Impl>
image_unified<Impl> crop(const image_unified<Impl>& source, int x, int y, int width, int height, pixel_argb fill)
{
    const int sw = width_of(source), sh = height_of(source);
    // A side of zero or less means the source's own side. The result can still be empty when the
    // source is, and that must return before the allocation check, which would take an empty
    // picture for a failure.
    const int w = width <= 0 ? sw : width;
    const int h = height <= 0 ? sh : height;
    image_unified<Impl> result(w, h, false);
    if (w <= 0 || h <= 0)
        return result;
    if (!made(result))
        throw std::bad_alloc();
    // Result columns whose source column x + j lies inside the source.
    const std::int64_t j_begin = std::min<std::int64_t>(w, std::max<std::int64_t>(0, -static_cast<std::int64_t>(x)));
    // With ten source columns and w = 8, x = -3 gives j 3..7 reading columns 0..4, and x = 6 gives
    // j 0..3 reading 6..9. The outer max turns a window wholly beside the source into an empty
    // range instead of a negative one.
    const std::int64_t j_end = std::max<std::int64_t>(j_begin, std::min<std::int64_t>(w, std::int64_t(sw) - x));
    for (int i = 0; i < h; ++i) {
        auto* d = reinterpret_cast<pixel_argb*>(row_of(result, i));
        const std::int64_t sy = static_cast<std::int64_t>(y) + i;
        // Rows without a source pixel end here, so no pointer is formed outside a source row.
        if (sy < 0 || sy >= sh || j_begin == j_end) {
            std::fill(d, d + w, fill);
            continue;
        }
        const auto* s = reinterpret_cast<const pixel_argb*>(row_of(source, static_cast<int>(sy)));
        std::fill(d, d + j_begin, fill);
        std::copy(s + (x + j_begin), s + (x + j_end), d + j_begin);
        std::fill(d + j_end, d + w, fill);
    }
    return result;
}

} // namespace

template <>
image_unified<image_crossbreed> image_unified<image_crossbreed>::cropped(int x, int y, int width, int height,
                                                                         pixel_argb fill) const
{
    return crop(*this, x, y, width, height, fill);
}

template <>
image_unified<image_freeimage> image_unified<image_freeimage>::cropped(int x, int y, int width, int height,
                                                                       pixel_argb fill) const
{
    // Without a bitmap there is no depth to check; crop then returns a picture of the fill colour,
    // or an empty one when a side was not positive.
    if (this->get_bitmap()) {
        // Pixels are read as 32-bit words.
        const int bpp_ = this->bytes_per_pixel();
        KIV_ASSERT(bpp_==4);
    }
    return crop(*this, x, y, width, height, fill);
}

} // namespace kiv
