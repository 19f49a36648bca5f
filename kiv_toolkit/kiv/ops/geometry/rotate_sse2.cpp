// Four target pixels per step: positions, floors and weights as vectors, the
// source pixels fetched one by one into the lanes.
#include "kiv/ops/geometry/rotate_kernels.h"
#include "kiv/ops/geometry/rotate_pixel.h"
#include <cstdint>
#include <smmintrin.h>

namespace kiv {

namespace {

// Frame constants copied into four lanes, plus u and v, the sine and cosine terms of one row.
// rotate_rows_sse2 must refresh those two before each row.
struct lanes4 {
    __m128 cx, cy, c, ns, u, v;
    __m128i high_x, high_y;
};

// Keeps the grouping of rotate_map, since regrouped float sums may round differently and the
// scalar tail would no longer agree with the blocks.
inline void map4(const lanes4& l, int x, __m128& sx, __m128& sy)
{
    const __m128 dx = _mm_sub_ps(_mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(x), _mm_setr_epi32(0, 1, 2, 3))), l.cx);
    sx = _mm_add_ps(l.cx, _mm_add_ps(_mm_mul_ps(dx, l.c), l.u));
    sy = _mm_add_ps(l.cy, _mm_add_ps(l.v, _mm_mul_ps(dx, l.ns)));
}

inline __m128i clamp4(__m128i v, __m128i high) { return _mm_min_epi32(_mm_max_epi32(v, _mm_setzero_si128()), high); }

// Reads exactly B bytes per pixel, so no spare bytes are needed after the source. The coordinates
// must already be limited to the image, as nothing is checked here.
template <int B>
inline __m128i fetch4(const byte_plane& src, __m128i xs, __m128i ys)
{
    // The aligned stores and the aligned load below need 16-byte alignment.
    alignas(16) std::int32_t x[4], y[4];
    alignas(16) std::uint32_t out[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(x), xs);
    _mm_store_si128(reinterpret_cast<__m128i*>(y), ys);
    for (int i = 0; i < 4; ++i) {
        const unsigned char* p = src.row(y[i]) + static_cast<size_t>(x[i]) * B;
        if (B == 4)
            std::memcpy(&out[i], p, 4);
        else
            out[i] = *p;
    }
    return _mm_load_si128(reinterpret_cast<const __m128i*>(out));
}

// Takes byte k of each pixel as a float. For 1-byte pixels fetch4 leaves the upper bytes zero and
// only k = 0 is used.
inline __m128 channel4(__m128i p, int k)
{
    return _mm_cvtepi32_ps(_mm_and_si128(_mm_srl_epi32(p, _mm_cvtsi32_si128(8 * k)), _mm_set1_epi32(0xff)));
}

// p01 is the pixel below p00, and p10 the one to its right. The steps follow rotate_blend,
// including the rounding of ties to even and the final limit to 255.
inline __m128i blend4(__m128 p00, __m128 p01, __m128 p10, __m128 p11, __m128 ax, __m128 ay)
{
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 bx = _mm_sub_ps(one, ax), by = _mm_sub_ps(one, ay);
    const __m128 left = _mm_add_ps(_mm_mul_ps(by, p00), _mm_mul_ps(ay, p01));
    const __m128 right = _mm_add_ps(_mm_mul_ps(by, p10), _mm_mul_ps(ay, p11));
    const __m128i v = _mm_cvtps_epi32(_mm_add_ps(_mm_mul_ps(bx, left), _mm_mul_ps(ax, right)));
    return clamp4(v, _mm_set1_epi32(255));
}

template <int B>
void row4(const byte_plane& src, const byte_plane& dst, const rotate_frame& f, const lanes4& l, int y, bool bilinear)
{
    unsigned char* d = dst.row(y);
    // Width 10 gives two blocks of four; pixels 8 and 9 go to the scalar tail.
    const int blocks = f.w / 4 * 4;
    for (int x = 0; x < blocks; x += 4) {
        __m128 sx, sy;
        map4(l, x, sx, sy);
        __m128i out;
        if (!bilinear) {
            // The conversion rounds to nearest with ties to even, so 2.5 picks column 2 and 3.5
            // column 4. Limiting comes after rounding, as in rotate_one.
            out = fetch4<B>(src, clamp4(_mm_cvtps_epi32(sx), l.high_x), clamp4(_mm_cvtps_epi32(sy), l.high_y));
        } else {
            const __m128 fx0 = _mm_floor_ps(sx), fy0 = _mm_floor_ps(sy);
            const __m128 ax = _mm_sub_ps(sx, fx0), ay = _mm_sub_ps(sy, fy0);
            const __m128i ix = _mm_cvttps_epi32(fx0), iy = _mm_cvttps_epi32(fy0);
            const __m128i one = _mm_set1_epi32(1);
            // Both neighbours are limited separately. In a width of 10, sx = 9.5 gives columns 9
            // and 10, and the second falls back to 9, so the last pixel is blended with itself.
            const __m128i x0 = clamp4(ix, l.high_x), x1 = clamp4(_mm_add_epi32(ix, one), l.high_x);
            const __m128i y0 = clamp4(iy, l.high_y), y1 = clamp4(_mm_add_epi32(iy, one), l.high_y);
            const __m128i q00 = fetch4<B>(src, x0, y0), q01 = fetch4<B>(src, x0, y1);
            const __m128i q10 = fetch4<B>(src, x1, y0), q11 = fetch4<B>(src, x1, y1);
            out = _mm_setzero_si128();
            for (int k = 0; k < B; ++k) {
                const __m128i v = blend4(channel4(q00, k), channel4(q01, k), channel4(q10, k), channel4(q11, k), ax, ay);
                // Each blended lane fits in a byte, so channel k fills its own 8 bits and leaves
                // the others alone.
                out = _mm_or_si128(out, _mm_sll_epi32(v, _mm_cvtsi32_si128(8 * k)));
            }
        }
        if (B == 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + static_cast<size_t>(x) * 4), out);
        } else {
            // Gathers the low byte of the four lanes into one word; the -1 entries write zeros.
            // The copy then writes exactly four target bytes, staying inside the row.
            const std::int32_t packed =
                _mm_cvtsi128_si32(_mm_shuffle_epi8(out, _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)));
            std::memcpy(d + x, &packed, 4);
        }
    }
    rotate_row_scalar(src, dst, B, f, y, blocks, bilinear);
}

} // namespace

void rotate_rows_sse2(const byte_plane& src, const byte_plane& dst, int bpp, float angle, bool bilinear, int first,
                      int last)
{
    if (src.width <= 0 || src.height <= 0)
        return;
    const rotate_frame f = rotate_frame_for(src.width, src.height, angle);
    lanes4 l;
    l.cx = _mm_set1_ps(f.cx);
    l.cy = _mm_set1_ps(f.cy);
    l.c = _mm_set1_ps(f.c);
    l.ns = _mm_set1_ps(f.ns);
    l.high_x = _mm_set1_epi32(f.w - 1);
    l.high_y = _mm_set1_epi32(f.h - 1);
    // Rows depend on y alone and not on the row before, so bands of one image can be done in any
    // order with the same result.
    for (int y = first; y <= last; ++y) {
        const float dy = static_cast<float>(y) - f.cy;
        l.u = _mm_set1_ps(dy * f.s);
        l.v = _mm_set1_ps(dy * f.c);
        switch (bpp) {
        case 1: row4<1>(src, dst, f, l, y, bilinear); break;
        case 4: row4<4>(src, dst, f, l, y, bilinear); break;
        // The 3-byte layout has no vector form.
        default: rotate_row_scalar(src, dst, bpp, f, y, 0, bilinear); break;
        }
    }
}

} // namespace kiv
