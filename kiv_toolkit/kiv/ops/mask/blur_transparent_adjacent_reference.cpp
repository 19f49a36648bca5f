// Plain scalar blur next to transparency, written for clarity: the other
// builds are compared against it byte for byte.
#include "kiv/ops/mask/blur_transparent_adjacent_kernels.h"
#include <algorithm>
#include <cstdint>

namespace kiv {
namespace {

// The columns stretch goes below 0 for a window less than half opaque; without the clamp the cast
// to a byte would wrap such values to bright ones.
int clamp_byte(int v) { return std::min(std::max(v, 0), 255); }

// Sum of the values at p[c(k) * step] for k = i - r .. i + r, c clamping to the line.
int64_t window_sum(const unsigned char* p, std::ptrdiff_t step, int n, int i, int r)
{
    // Indexes past either end repeat the edge pixel, so a window has 2r + 1 terms wherever it lies
    // and the fixed factors hold at the borders too. For n = 4, i = 0, r = 2 it reads pixels 0, 0,
    // 0, 1, 2.
    int64_t s = 0;
    // The index is 64 bits wide so that i + r cannot overflow near the end of a long line.
    for (int64_t k = static_cast<int64_t>(i) - r; k <= static_cast<int64_t>(i) + r; ++k)
        s += p[std::min<int64_t>(std::max<int64_t>(k, 0), n - 1) * step];
    return s;
}

void rows_bpp1(const byte_plane& src, const byte_plane& dst, int r, int y1, int y2)
{
    const blur_transparent_adjacent_factors c(r);
    for (int y = y1; y <= y2; ++y)
        for (int x = 0; x < src.width; ++x) {
            const unsigned char v = src.row(y)[x];
            const float sum = static_cast<float>(window_sum(src.row(y), 1, src.width, x, r));
            dst.row(y)[x] = v == 0 ? 0 : static_cast<unsigned char>(clamp_byte(static_cast<int>(sum * c.f)));
        }
}

void columns_bpp1(const byte_plane& src, const byte_plane& dst, int r, int x1, int x2)
{
    const blur_transparent_adjacent_factors c(r);
    for (int x = x1; x <= x2; ++x)
        for (int y = 0; y < src.height; ++y) {
            // Transparency is read from the intermediate; skipping leaves the image byte as it
            // was.
            if (src.row(y)[x] == 0)
                continue;
            const float sum = static_cast<float>(window_sum(src.data + x, src.stride, src.height, y, r));
            dst.row(y)[x] = static_cast<unsigned char>(clamp_byte(static_cast<int>((sum - c.h) * c.k)));
        }
}

// 4-byte pixels: only byte 3 (alpha) enters the sums and changes.
void rows_bpp4(const byte_plane& src, const byte_plane& dst, int r, int y1, int y2)
{
    const blur_transparent_adjacent_factors c(r);
    for (int y = y1; y <= y2; ++y)
        for (int x = 0; x < src.width; ++x) {
            const unsigned char* s = src.row(y) + 4 * x;
            unsigned char* t = dst.row(y) + 4 * x;
            // The whole pixel is copied before the alpha test, because the columns pass takes its
            // colours and its transparency test from this plane.
            std::copy(s, s + 4, t);
            if (s[3] == 0)
                continue;
            const int64_t sum = window_sum(src.row(y) + 3, 4, src.width, x, r);
            t[3] = static_cast<unsigned char>(clamp_byte(static_cast<int>(static_cast<float>(sum - c.alpha.d) * c.alpha.k)));
        }
}

void columns_bpp4(const byte_plane& src, const byte_plane& dst, int r, int x1, int x2)
{
    const blur_transparent_adjacent_factors c(r);
    for (int x = x1; x <= x2; ++x)
        for (int y = 0; y < src.height; ++y) {
            const unsigned char* t = src.row(y) + 4 * x;
            if (t[3] == 0)
                continue;
            // Here t is the intermediate being read and s the image being written, the reverse of
            // the roles in rows_bpp4.
            unsigned char* s = dst.row(y) + 4 * x;
            const int64_t sum = window_sum(src.data + 4 * x + 3, src.stride, src.height, y, r);
            std::copy(t, t + 3, s);
            s[3] = static_cast<unsigned char>(clamp_byte(static_cast<int>(static_cast<float>(sum - c.alpha.d) * c.alpha.k)));
        }
}

} // namespace

// The null stream entries make blur_transparent_adjacent_planes run the two separate passes for
// this build.
const blur_transparent_adjacent_passes blur_transparent_adjacent_reference_passes = {rows_bpp1, columns_bpp1,
                                                                                     rows_bpp4, columns_bpp4,
                                                                                     nullptr, nullptr};

} // namespace kiv
