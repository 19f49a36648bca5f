// Blur next to transparency, AVX2 twin: window sums in 32 byte lanes; what does
// not fill a group of 32 goes to the baseline passes.
#include "kiv/ops/mask/alpha_stretch_avx2.h"
#include "kiv/ops/mask/blur_transparent_adjacent_kernels.h"
#include "kiv/simd/window_lines.h"
#include "kiv/simd/window_stream.h"
#include "kiv/simd/window_sum_avx2.h"
#include <immintrin.h>
#include <cstdint>
#include <type_traits>

namespace kiv {
namespace {

template <bool Rows>
struct bpp1_avx2 : window_sum_avx2<> {
    // The factors f, h and k sit in eight equal lanes, built once per op, so stretch needs no
    // scalar work for each group.
    __m256 f, h, k;
    explicit bpp1_avx2(const blur_transparent_adjacent_factors& c)
        : f(_mm256_set1_ps(c.f)), h(_mm256_set1_ps(c.h)), k(_mm256_set1_ps(c.k))
    {
    }
    // Rows scales the sum to a plain average; columns first takes off h, half the sum of a wholly
    // opaque window, then scales by k. With r = 1, h is 382.5 and k about 0.667, so a column sum
    // of 500 gives 78.33. The conversion truncates to 78, as the scalar cast does.
    __m256i stretch(__m256i s) const
    {
        const __m256 sum = _mm256_cvtepi32_ps(s);
        return _mm256_cvttps_epi32(Rows ? _mm256_mul_ps(sum, f) : _mm256_mul_ps(_mm256_sub_ps(sum, h), k));
    }
    void emit(const acc& a, const unsigned char* centre, unsigned char* out) const
    {
        const __m256i lo = _mm256_packs_epi32(stretch(a.s[0]), stretch(a.s[1]));
        const __m256i hi = _mm256_packs_epi32(stretch(a.s[2]), stretch(a.s[3]));
        // The packs saturate to 0 .. 255 and work within 128-bit halves; put
        // the 4-byte groups back in order.
        const __m256i value =
            _mm256_permutevar8x32_epi32(_mm256_packus_epi16(lo, hi), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
        // The mask comes from the centre pixels of the plane being read: the image in the rows
        // pass, the intermediate in the columns pass.
        const __m256i transparent =
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(centre)), _mm256_setzero_si256());
        __m256i* o = reinterpret_cast<__m256i*>(out);
        // The rows pass must write 0 for a transparent pixel, because its output plane holds
        // nothing yet. The columns pass writes over the image, so it loads the old bytes and keeps
        // them where the mask is set.
        if (Rows)
            _mm256_storeu_si256(o, _mm256_andnot_si256(transparent, value));
        else
            _mm256_storeu_si256(o, _mm256_blendv_epi8(value, _mm256_loadu_si256(o), transparent));
    }
};

template <bool Rows>
struct bpp4_avx2 : alpha_stretch_avx2<Rows, false> {
    explicit bpp4_avx2(const blur_transparent_adjacent_factors& c) : alpha_stretch_avx2<Rows, false>(c.alpha) {}
};

template <int BPP>
void rows(const byte_plane& src, const byte_plane& dst, int r, int y1, int y2)
{
    using vector_op = std::conditional_t<BPP == 1, bpp1_avx2<true>, bpp4_avx2<true>>;
    const vector_op op{blur_transparent_adjacent_factors(r)};
    if constexpr (BPP == 1) {
        // A short 1-byte window is cheaper to add up directly, and this path takes the whole
        // strip, leaving nothing for the baseline.
        if (r <= blur_transparent_adjacent_direct_rows_max_radius) {
            direct_row_sums_avx2(op, src, dst, r, y1, y2, BPP);
            return;
        }
    }
    auto line = [&](const unsigned char* s, std::ptrdiff_t ss, unsigned char* d, std::ptrdiff_t ds, int n) {
        run_window(op, s, ss, d, ds, n, r);
    };
    const int y = rows_by_transposing<32, BPP>(src, dst, y1, y2, line);
    if (y <= y2)
        (BPP == 1 ? blur_transparent_adjacent_sse2_passes.rows_bpp1 : blur_transparent_adjacent_sse2_passes.rows_bpp4)(
            src, dst, r, y, y2);
}

template <int BPP>
void columns(const byte_plane& src, const byte_plane& dst, int r, int x1, int x2)
{
    using vector_op = std::conditional_t<BPP == 1, bpp1_avx2<false>, bpp4_avx2<false>>;
    const vector_op op{blur_transparent_adjacent_factors(r)};
    // The helper counts in bytes with an inclusive end. For 4-byte pixels 0 to 9 the range is 0 to
    // 39; one group is done, 32 comes back, and 32 / 4 = 8 is the first pixel left for the
    // baseline.
    const int x = columns_in_groups<32>(op, src, dst, x1 * BPP, x2 * BPP + BPP - 1, r) / BPP;
    if (x <= x2)
        (BPP == 1 ? blur_transparent_adjacent_sse2_passes.columns_bpp1
                  : blur_transparent_adjacent_sse2_passes.columns_bpp4)(src, dst, r, x, x2);
}

template <int BPP>
void stream(band_rows& h, const byte_plane& image, int r)
{
    using vector_op = std::conditional_t<BPP == 1, bpp1_avx2<false>, bpp4_avx2<false>>;
    stream_window_columns<32>(vector_op{blur_transparent_adjacent_factors(r)}, h, image, r);
}

} // namespace

// Entries are matched by position, and the rows and columns passes share one type, so a swapped
// pair would still compile.
const blur_transparent_adjacent_passes blur_transparent_adjacent_avx2_passes = {rows<1>, columns<1>, rows<4>,
                                                                               columns<4>, stream<1>, stream<4>};

} // namespace kiv
