#pragma once
// Builds FreeImage-held test images from bitmaps made with FreeImage directly.
#include "kiv/image/image_unified.h"
#include <FreeImage.h>
#include <cstring>
#include <utility>
#include <vector>

namespace kiv_test {

// Hands a bitmap (owned from then on) to a new image, without profile.
inline kiv::image_unified<kiv::image_freeimage> adopt_bitmap(FIBITMAP* bitmap)
{
    struct adopter : kiv::image_unified<kiv::image_freeimage> {
        explicit adopter(FIBITMAP* b) { bitmap_ = b; }
    };
    adopter a(bitmap);
    return kiv::image_unified<kiv::image_freeimage>(std::move(a));
}

// A bitmap of the given depth whose every pixel holds the given bytes.
inline kiv::image_unified<kiv::image_freeimage> bitmap_filled(int width, int height, int bpp,
                                                               const std::vector<unsigned char>& pixel)
{
    FIBITMAP* b = FreeImage_Allocate(width, height, bpp, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
    for (int y = 0; y < height && !pixel.empty(); ++y) {
        unsigned char* row = FreeImage_GetScanLine(b, y);
        for (int x = 0; x < width; ++x)
            std::memcpy(row + size_t(x) * pixel.size(), pixel.data(), pixel.size());
    }
    return adopt_bitmap(b);
}

} // namespace kiv_test
