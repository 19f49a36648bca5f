// Plain scalar shrink from transparency, written for clarity: the other builds
// are compared against it byte for byte.
#include "kiv/ops/mask/shrink_from_transparent_kernels.h"
#include <algorithm>
#include <cmath>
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

// Alpha form, one line of n pixels at p + i * step into q + i * q_step: every
// pixel that is not transparent gets the stretched alpha sum of its window,
// positions beyond the line repeating its end pixels.
void alpha_line(const unsigned char* p, std::ptrdiff_t step, unsigned char* q, std::ptrdiff_t q_step, int n, int r)
{
    const alpha_stretch_factors c(r);
    for (int64_t i = 0; i < n; ++i) {
        const unsigned char* s = p + i * step;
        unsigned char* t = q + i * q_step;
        std::copy(s, s + 4, t);
        if (s[3] == 0)
            continue;
        int64_t sum = 0;
        for (int64_t k = i - r; k <= i + r; ++k)
            sum += p[std::min<int64_t>(std::max<int64_t>(k, 0), n - 1) * step + 3];
        const float stretched = std::nearbyint(static_cast<float>(sum - c.d) * c.k);
        t[3] = static_cast<unsigned char>(std::min(std::max(stretched, 0.0f), 255.0f));
    }
}

void rows_bpp4(const byte_plane& src, const byte_plane& dst, int r, int y1, int y2)
{
    for (int y = y1; y <= y2; ++y)
        alpha_line(src.row(y), 4, dst.row(y), 4, src.width, r);
}

void columns_bpp4(const byte_plane& src, const byte_plane& dst, int r, int x1, int x2)
{
    for (int x = x1; x <= x2; ++x)
        alpha_line(src.data + static_cast<std::ptrdiff_t>(x) * 4, src.stride,
                   dst.data + static_cast<std::ptrdiff_t>(x) * 4, dst.stride, src.height, r);
}

} // namespace

const shrink_from_transparent_passes shrink_from_transparent_reference_passes = {
    rows_bpp1, columns_bpp1, rows_bpp1, columns_bpp1, nullptr, nullptr, rows_bpp4, columns_bpp4, nullptr};

} // namespace kiv
