// Blur next to transparency, SSE4.1 baseline: window sums in 16 byte lanes
// (16 one-byte pixels, or 4 four-byte pixels whose alpha is summed).
#include "kiv/ops/mask/alpha_stretch_sse2.h"
#include "kiv/ops/mask/blur_transparent_adjacent_kernels.h"
#include "kiv/simd/window_lines.h"
#include "kiv/simd/window_stream.h"
#include "kiv/simd/window_sum_sse2.h"
#include <algorithm>
#include <cstdint>

namespace kiv {
namespace {

// Does for single pixels what the saturating packs do for vectors, so leftovers match their
// neighbours.
inline int clamp_byte(int v) { return std::min(std::max(v, 0), 255); }

// One 1-byte pixel. Rows: the plain average, kept on opaque pixels. Columns:
// where the intermediate is opaque, the average stretched about its middle.
template <bool Rows>
struct bpp1_scalar {
    struct acc {
        int32_t s;
    };
    // Held by value, which keeps this type an aggregate that scalar_op{c} can fill directly.
    blur_transparent_adjacent_factors c;
    void zero(acc& a) const { a.s = 0; }
    void add(acc& a, const unsigned char* p) const { a.s += *p; }
    void sub(acc& a, const unsigned char* p) const { a.s -= *p; }
    // Counts one pixel k times in a single step, the same as k calls of add.
    void add_times(acc& a, const unsigned char* p, int k) const { a.s += *p * k; }
    // With r = 1 a sum of 500 gives 500 / 3, truncated to 166, in the rows pass and (500 - 382.5)
    // * 0.667, truncated to 78, in the columns pass. A transparent centre is written as 0 by the
    // rows, while the columns do not touch out at all.
    void emit(const acc& a, const unsigned char* centre, unsigned char* out) const
    {
        const float sum = static_cast<float>(a.s);
        if (Rows)
            *out = *centre == 0 ? 0 : static_cast<unsigned char>(clamp_byte(static_cast<int>(sum * c.f)));
        else if (*centre != 0)
            *out = static_cast<unsigned char>(clamp_byte(static_cast<int>((sum - c.h) * c.k)));
    }
};

// One 4-byte pixel: alpha is summed and stretched (truncated); blue, green and
// red pass through. A transparent pixel is copied by the rows and left alone by
// the columns.
template <bool Rows>
struct bpp4_scalar : alpha_stretch_scalar<Rows, false> {
    explicit bpp4_scalar(const blur_transparent_adjacent_factors& c) : alpha_stretch_scalar<Rows, false>{c.alpha} {}
};

// Sixteen pixels at a time, their sums spread over four vectors of four 32-bit lanes. It must give
// the same bytes as bpp1_scalar, since one image can be split between the two.
template <bool Rows>
struct bpp1_sse : window_sum_sse2<> {
    __m128 f, h, k;
    explicit bpp1_sse(const blur_transparent_adjacent_factors& c)
        : f(_mm_set1_ps(c.f)), h(_mm_set1_ps(c.h)), k(_mm_set1_ps(c.k))
    {
    }
    __m128i stretch(__m128i s) const
    {
        const __m128 sum = _mm_cvtepi32_ps(s);
        // The conversion truncates toward zero like the scalar cast; a rounding one would differ
        // from the scalar op by one on many pixels.
        return _mm_cvttps_epi32(Rows ? _mm_mul_ps(sum, f) : _mm_mul_ps(_mm_sub_ps(sum, h), k));
    }
    void emit(const acc& a, const unsigned char* centre, unsigned char* out) const
    {
        // The packs saturate: below 0 becomes 0, above 255 becomes 255.
        const __m128i lo = _mm_packs_epi32(stretch(a.s[0]), stretch(a.s[1]));
        const __m128i hi = _mm_packs_epi32(stretch(a.s[2]), stretch(a.s[3]));
        // These packs keep the pixels in order within 128 bits, so no permute is needed. An empty
        // window in the columns pass stretches to -255 and ends as 0.
        const __m128i value = _mm_packus_epi16(lo, hi);
        const __m128i transparent =
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(centre)), _mm_setzero_si128());
        __m128i* o = reinterpret_cast<__m128i*>(out);
        // The columns pass loads out before storing, so out must still hold the image's own bytes
        // when emit runs.
        if (Rows)
            _mm_storeu_si128(o, _mm_andnot_si128(transparent, value));
        else
            _mm_storeu_si128(o, _mm_blendv_epi8(value, _mm_loadu_si128(o), transparent));
    }
};

template <bool Rows>
struct bpp4_sse : alpha_stretch_sse<Rows, false> {
    explicit bpp4_sse(const blur_transparent_adjacent_factors& c) : alpha_stretch_sse<Rows, false>(c.alpha) {}
};

template <int BPP>
void rows(const byte_plane& src, const byte_plane& dst, int r, int y1, int y2)
{
    const blur_transparent_adjacent_factors c(r);
    using vector_op = std::conditional_t<BPP == 1, bpp1_sse<true>, bpp4_sse<true>>;
    using scalar_op = std::conditional_t<BPP == 1, bpp1_scalar<true>, bpp4_scalar<true>>;
    const vector_op op(c);
    if constexpr (BPP == 1) {
        // Only 1-byte pixels have the direct form. It is given the whole strip, so the scalar loop
        // below is not reached.
        if (r <= blur_transparent_adjacent_direct_rows_max_radius) {
            direct_row_sums_sse2(op, src, dst, r, y1, y2, BPP);
            return;
        }
    }
    auto line = [&](const unsigned char* s, std::ptrdiff_t ss, unsigned char* d, std::ptrdiff_t ds, int n) {
        run_window(op, s, ss, d, ds, n, r);
    };
    // The helper returns the first row it did not process; the rows from there to y2 run one at a
    // time, stepping BPP bytes from pixel to pixel.
    for (int y = rows_by_transposing<16, BPP>(src, dst, y1, y2, line); y <= y2; ++y)
        run_window(scalar_op{c}, src.row(y), BPP, dst.row(y), BPP, src.width, r);
}

template <int BPP>
void columns(const byte_plane& src, const byte_plane& dst, int r, int x1, int x2)
{
    const blur_transparent_adjacent_factors c(r);
    using vector_op = std::conditional_t<BPP == 1, bpp1_sse<false>, bpp4_sse<false>>;
    using scalar_op = std::conditional_t<BPP == 1, bpp1_scalar<false>, bpp4_scalar<false>>;
    // Column ranges are inclusive and counted in bytes, so the end is the last byte of pixel x2:
    // for x2 = 9 with 4-byte pixels, 39.
    const int last = x2 * BPP + BPP - 1;
    const int x = columns_in_groups<16>(vector_op(c), src, dst, x1 * BPP, last, r);
    // Picks up at the byte where the groups of 16 stopped and goes on one pixel at a time. With
    // 1-byte columns 0 to 19, the vector op takes 0 to 15 and this call 16 to 19.
    columns_in_groups<BPP>(scalar_op{c}, src, dst, x, last, r);
}

template <int BPP>
void stream(band_rows& h, const byte_plane& image, int r)
{
    using vector_op = std::conditional_t<BPP == 1, bpp1_sse<false>, bpp4_sse<false>>;
    // Uses the columns form of the op, since the rows pass has already filled the band h.
    stream_window_columns<16>(vector_op{blur_transparent_adjacent_factors(r)}, h, image, r);
}

} // namespace

// The order must follow the fields of the struct. This set also finishes the leftover rows and
// columns of the AVX2 passes.
const blur_transparent_adjacent_passes blur_transparent_adjacent_sse2_passes = {rows<1>, columns<1>, rows<4>,
                                                                               columns<4>, stream<1>, stream<4>};

} // namespace kiv
