#pragma once
// Images of each storage type holding the same pixels, for the tests of the
// image operations built on the mask kernels.
#include "kiv/image/image_unified.h"
#include "support/mask_planes.h"
#include <FreeImage.h>
#include <lcms2.h>
#include <cstring>

namespace kiv_test {

using mask_image = kiv::image_unified<kiv::image_simple<1, unsigned char>>;
using argb_image = kiv::image_unified<kiv::image_simple<4, unsigned char>>;
using crossbreed_image = kiv::image_unified<kiv::image_crossbreed>;
using freeimage_image = kiv::image_unified<kiv::image_freeimage>;

// Copies `values` (bpp bytes per pixel, rows packed) into any image's rows.
template <class Impl>
void fill_rows(kiv::image_unified<Impl>& img, int bpp, const std::vector<unsigned char>& values)
{
    using rows = kiv::image_rows<Impl>;
    const int w = rows::width(img), h = rows::height(img);
    for (int y = 0; y < h; ++y)
        std::memcpy(rows::row(img, y), values.data() + static_cast<size_t>(y) * w * bpp, static_cast<size_t>(w) * bpp);
}

template <class Impl>
std::vector<unsigned char> rows_of(kiv::image_unified<Impl>& img, int bpp)
{
    using rows = kiv::image_rows<Impl>;
    const int w = rows::width(img), h = rows::height(img);
    std::vector<unsigned char> out;
    for (int y = 0; y < h; ++y)
        out.insert(out.end(), rows::row(img, y), rows::row(img, y) + static_cast<size_t>(w) * bpp);
    return out;
}

inline freeimage_image freeimage_8bit(int w, int h, const std::vector<unsigned char>& values)
{
    freeimage_image img(w, h, kiv::pixel<1, unsigned char>{0});
    fill_rows(img, 1, values);
    return img;
}

inline freeimage_image freeimage_32bit(int w, int h, const std::vector<unsigned char>& values)
{
    freeimage_image img(w, h, false);
    fill_rows(img, 4, values);
    return img;
}

// Makes the dispatchers pick the AVX2 (false) or the SSE2 (true) kernels.
struct force_sse2 {
    explicit force_sse2(bool on) { kiv::global_storage<std::string, bool>::set("simd_force_sse2", on); }
    ~force_sse2() { kiv::global_storage<std::string, bool>::erase("simd_force_sse2"); }
};

} // namespace kiv_test
