// Eight target pixels per step: positions, floors and weights as vectors, the
// source pixels fetched with 32-bit gathers.
//
// Fused multiply-adds would round differently from the other builds, so the
// compiler must not contract the products and sums of this unit.
#pragma GCC optimize("fp-contract=off")
#include "kiv/ops/geometry/rotate_kernels.h"
#include "kiv/ops/geometry/rotate_pixel.h"
#include <cstdint>
#include <immintrin.h>
#include <limits>

namespace kiv {

namespace {

// Frame constants spread over eight lanes. u and v are the exception: they hold the sine and
// cosine terms of the current row, so rotate_rows_avx2 sets them again before each call of row8.
struct lanes8 {
    __m256 cx, cy, c, ns, u, v;
    __m256i high_x, high_y, stride;
};

// Source positions of target pixels x to x + 7. The additions are grouped as in rotate_map; float
// addition is not associative, so another grouping could change the last bit and with it an output
// byte.
inline void map8(const lanes8& l, int x, __m256& sx, __m256& sy)
{
    const __m256 dx = _mm256_sub_ps(
        _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7))), l.cx);
    sx = _mm256_add_ps(l.cx, _mm256_add_ps(_mm256_mul_ps(dx, l.c), l.u));
    sy = _mm256_add_ps(l.cy, _mm256_add_ps(l.v, _mm256_mul_ps(dx, l.ns)));
}

// Signed limits, so a negative index becomes 0. A float too large for the conversion arrives here
// as the lowest 32-bit integer and ends at 0 as well, as in rotate_clamp.
inline __m256i clamp8(__m256i v, __m256i high)
{
    return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), high);
}

// Byte offsets fit 32 bits: the caller checked the image's extent.
template <int B>
inline __m256i fetch8(const unsigned char* base, const lanes8& l, __m256i xs, __m256i ys)
{
    // With 4-byte pixels and a stride of 400, pixel (3, 2) lies at 2 * 400 + 3 * 4 = 812. The
    // gather below uses scale 1 because these are already bytes.
    const __m256i offsets = _mm256_add_epi32(_mm256_mullo_epi32(ys, l.stride), B == 4 ? _mm256_slli_epi32(xs, 2) : xs);
    const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), offsets, 1);
    // For 1-byte pixels the gather also brings in the three bytes after the wanted one; the mask
    // drops them.
    return B == 4 ? words : _mm256_and_si256(words, _mm256_set1_epi32(0xff));
}

inline __m256 channel8(__m256i p, int k)
{
    return _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srl_epi32(p, _mm_cvtsi32_si128(8 * k)), _mm256_set1_epi32(0xff)));
}

// Blends down the columns first, then across. With 10, 20, 30, 40, ax 0.5 and ay 0.25, left is
// 12.5 and right 32.5; their mean 22.5 rounds to the even 22. The order of operations matches
// rotate_blend, which finishes the same row.
inline __m256i blend8(__m256 p00, __m256 p01, __m256 p10, __m256 p11, __m256 ax, __m256 ay)
{
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 bx = _mm256_sub_ps(one, ax), by = _mm256_sub_ps(one, ay);
    const __m256 left = _mm256_add_ps(_mm256_mul_ps(by, p00), _mm256_mul_ps(ay, p01));
    const __m256 right = _mm256_add_ps(_mm256_mul_ps(by, p10), _mm256_mul_ps(ay, p11));
    const __m256i v = _mm256_cvtps_epi32(_mm256_add_ps(_mm256_mul_ps(bx, left), _mm256_mul_ps(ax, right)));
    return clamp8(v, _mm256_set1_epi32(255));
}

template <int B>
void row8(const byte_plane& src, const byte_plane& dst, const rotate_frame& f, const lanes8& l, int y, bool bilinear)
{
    unsigned char* d = dst.row(y);
    // A width of 21 gives 16 pixels here and leaves 5 for the scalar tail.
    const int blocks = f.w / 8 * 8;
    for (int x = 0; x < blocks; x += 8) {
        __m256 sx, sy;
        map8(l, x, sx, sy);
        __m256i out;
        if (!bilinear) {
            out = fetch8<B>(src.data, l, clamp8(_mm256_cvtps_epi32(sx), l.high_x), clamp8(_mm256_cvtps_epi32(sy), l.high_y));
        } else {
            const __m256 fx0 = _mm256_floor_ps(sx), fy0 = _mm256_floor_ps(sy);
            // The weights come from the floors before limiting. At sx = -0.25 the floor is -1 and
            // ax 0.75, but both columns are limited to 0, so the blend repeats the edge pixel.
            const __m256 ax = _mm256_sub_ps(sx, fx0), ay = _mm256_sub_ps(sy, fy0);
            const __m256i ix = _mm256_cvttps_epi32(fx0), iy = _mm256_cvttps_epi32(fy0);
            const __m256i one = _mm256_set1_epi32(1);
            const __m256i x0 = clamp8(ix, l.high_x), x1 = clamp8(_mm256_add_epi32(ix, one), l.high_x);
            const __m256i y0 = clamp8(iy, l.high_y), y1 = clamp8(_mm256_add_epi32(iy, one), l.high_y);
            const __m256i q00 = fetch8<B>(src.data, l, x0, y0), q01 = fetch8<B>(src.data, l, x0, y1);
            const __m256i q10 = fetch8<B>(src.data, l, x1, y0), q11 = fetch8<B>(src.data, l, x1, y1);
            out = _mm256_setzero_si256();
            for (int k = 0; k < B; ++k) {
                const __m256i v = blend8(channel8(q00, k), channel8(q01, k), channel8(q10, k), channel8(q11, k), ax, ay);
                // blend8 returns 0 to 255 per lane, so the shifted channels cannot overlap and OR
                // joins them.
                out = _mm256_or_si256(out, _mm256_sll_epi32(v, _mm_cvtsi32_si128(8 * k)));
            }
        }
        if (B == 4) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + static_cast<size_t>(x) * 4), out);
        } else {
            // The byte shuffle works within 128-bit halves, so each half collects its own four
            // result bytes at its bottom and they are stored as two separate words.
            const __m256i low_bytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                       0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
            const __m256i packed = _mm256_shuffle_epi8(out, low_bytes);
            const std::int32_t lo = _mm_cvtsi128_si32(_mm256_castsi256_si128(packed));
            const std::int32_t hi = _mm_cvtsi128_si32(_mm256_extracti128_si256(packed, 1));
            std::memcpy(d + x, &lo, 4);
            std::memcpy(d + x + 4, &hi, 4);
        }
    }
    // The tail starts at blocks, which is 0 for images narrower than eight pixels; the whole row
    // is then done here.
    rotate_row_scalar(src, dst, B, f, y, blocks, bilinear);
}

} // namespace

void rotate_rows_avx2(const byte_plane& src, const byte_plane& dst, int bpp, float angle, bool bilinear, int first,
                      int last)
{
    if (src.width <= 0 || src.height <= 0)
        return;
    // The gathers take 32-bit byte offsets; larger images go pixel by pixel
    // (same formulas, same bytes).
    const std::int64_t extent = static_cast<std::int64_t>(src.stride) * (src.height - 1) +
                                static_cast<std::int64_t>(src.width) * bpp;
    // Three-byte pixels leave here too, because row8 handles 1- and 4-byte pixels, and so do
    // strides that are not positive.
    if (src.stride <= 0 || extent > std::numeric_limits<std::int32_t>::max() || (bpp != 1 && bpp != 4)) {
        rotate_rows_reference(src, dst, bpp, angle, bilinear, first, last);
        return;
    }
    const rotate_frame f = rotate_frame_for(src.width, src.height, angle);
    lanes8 l;
    l.cx = _mm256_set1_ps(f.cx);
    l.cy = _mm256_set1_ps(f.cy);
    l.c = _mm256_set1_ps(f.c);
    l.ns = _mm256_set1_ps(f.ns);
    l.high_x = _mm256_set1_epi32(f.w - 1);
    l.high_y = _mm256_set1_epi32(f.h - 1);
    l.stride = _mm256_set1_epi32(static_cast<int>(src.stride));
    for (int y = first; y <= last; ++y) {
        // Computed exactly as in rotate_row_scalar, so the vector part and the tail of a row share
        // the same row terms.
        const float dy = static_cast<float>(y) - f.cy;
        l.u = _mm256_set1_ps(dy * f.s);
        l.v = _mm256_set1_ps(dy * f.c);
        if (bpp == 1)
            row8<1>(src, dst, f, l, y, bilinear);
        else
            row8<4>(src, dst, f, l, y, bilinear);
    }
}

} // namespace kiv
