// Plain scalar box blur, written for clarity: the other builds are compared
// against it byte for byte.
#include "kiv/ops/mask/blur_box_kernels.h"
#include <cstdint>

namespace kiv {
namespace {

// One channel of one line: n values at p[k * step].
void box_line(const unsigned char* p, std::ptrdiff_t step, unsigned char* q, std::ptrdiff_t q_step, int n, int r)
{
    // Indexes beyond the line repeat its end values: for n = 4, at(-2) reads value 0 and at(6)
    // value 3. This needs n >= 1.
    auto at = [&](int64_t k) -> int64_t {
        if (k < 0)
            k = 0;
        if (k > n - 1)
            k = n - 1;
        return p[k * step];
    };
    const int64_t d = 2 * static_cast<int64_t>(r) + 1;
    int64_t s = 0;
    // Start with the window of pixel 0 less its rightmost value, which the loop below adds first;
    // at each write s then covers i - r .. i + r.
    for (int64_t k = -r; k <= r - 1; ++k)
        s += at(k);
    for (int64_t i = 0; i < n; ++i) {
        s += at(i + r);
        // For r = 1 and the values 10, 20, 20, s is 50 and d is 3: (100 + 3) / 6 = 17, the nearest
        // integer to 16.67.
        q[i * q_step] = static_cast<unsigned char>((2 * s + d) / (2 * d)); // nearest; never a tie, d is odd
        s -= at(i - r);
    }
}

// Each channel is a line of its own, starting at byte c and stepping by bpp, so channels never
// mix.
void rows(const byte_plane& src, const byte_plane& dst, int r, int y1, int y2, int bpp)
{
    for (int y = y1; y <= y2; ++y)
        for (int c = 0; c < bpp; ++c)
            box_line(src.row(y) + c, bpp, dst.row(y) + c, bpp, src.width, r);
}

// Walking down a column steps by the stride, taken separately from each plane since the two may
// differ.
void columns(const byte_plane& src, const byte_plane& dst, int r, int x1, int x2, int bpp)
{
    for (int x = x1; x <= x2; ++x)
        for (int c = 0; c < bpp; ++c)
            box_line(src.data + static_cast<std::ptrdiff_t>(x) * bpp + c, src.stride,
                     dst.data + static_cast<std::ptrdiff_t>(x) * bpp + c, dst.stride, src.height, r);
}

void rows_bpp1(const byte_plane& s, const byte_plane& d, int r, int a, int b) { rows(s, d, r, a, b, 1); }
void columns_bpp1(const byte_plane& s, const byte_plane& d, int r, int a, int b) { columns(s, d, r, a, b, 1); }
void rows_bpp4(const byte_plane& s, const byte_plane& d, int r, int a, int b) { rows(s, d, r, a, b, 4); }
void columns_bpp4(const byte_plane& s, const byte_plane& d, int r, int a, int b) { columns(s, d, r, a, b, 4); }

} // namespace

// The null stream makes blur_box_planes use separate passes for this build, whatever route is
// asked for.
const blur_box_passes blur_box_reference_passes = {rows_bpp1, columns_bpp1, rows_bpp4, columns_bpp4,
                                                          nullptr};

} // namespace kiv
