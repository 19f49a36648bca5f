// Plain scalar shrink from transparency, written for clarity: the other builds
// are compared against it byte for byte.
#include "kiv/ops/mask/shrink_from_transparent_kernels.h"
#include <algorithm>
#include <cstdint>

namespace kiv {
namespace {

void rows_bpp1(const byte_plane& src, const byte_plane& dst, int r, int y1, int y2)
{
    const int w = src.width;
    for (int y = y1; y <= y2; ++y) {
        const unsigned char* s = src.row(y);
        unsigned char* t = dst.row(y);
        for (int x = 0; x < w; ++x) {
            bool zero = false;
            // Positions beyond the border repeat the border pixel, which the
            // clamped range already holds.
            const int64_t first = std::max<int64_t>(static_cast<int64_t>(x) - r, 0);
            const int64_t last = std::min<int64_t>(static_cast<int64_t>(x) + r, w - 1);
            for (int64_t k = first; k <= last && !zero; ++k)
                zero = s[k] == 0;
            t[x] = zero ? 0 : 255;
        }
    }
}

void columns_bpp1(const byte_plane& src, const byte_plane& dst, int r, int x1, int x2)
{
    const int h = src.height;
    for (int x = x1; x <= x2; ++x)
        for (int y = 0; y < h; ++y) {
            bool zero = false;
            const int64_t first = std::max<int64_t>(static_cast<int64_t>(y) - r, 0);
            const int64_t last = std::min<int64_t>(static_cast<int64_t>(y) + r, h - 1);
            for (int64_t k = first; k <= last && !zero; ++k)
                zero = src.row(static_cast<int>(k))[x] == 0;
            if (zero)
                dst.row(y)[x] = 0;
        }
}

} // namespace

const shrink_from_transparent_passes shrink_from_transparent_reference_passes = {rows_bpp1, columns_bpp1, rows_bpp1,
                                                                                   columns_bpp1, nullptr, nullptr};

} // namespace kiv
