// Box blur, AVX2 twin: 32 byte lanes at a time; what does not fill a group of
// 32 goes to the baseline passes, which compute the same bytes.
#include "kiv/ops/mask/blur_box_kernels.h"
#include "kiv/simd/window_lines.h"
#include "kiv/simd/window_stream.h"
#include "kiv/simd/window_sum_avx2.h"
#include <immintrin.h>
#include <cstdint>

namespace kiv {
namespace {

// Wide selects the reciprocal used by divide: double precision when true, single when false. Both
// are stored either way. The 32 sums come from the base as four vectors of eight.
template <bool Wide>
struct box_avx2 : window_sum_avx2<> {
    __m256 inv_f;
    __m256d inv_d;
    explicit box_avx2(int r)
        : inv_f(_mm256_set1_ps(1.0f / static_cast<float>(2 * r + 1))), inv_d(_mm256_set1_pd(1.0 / (2.0 * r + 1.0)))
    {
    }
    __m256i divide(__m256i s) const
    {
        if (Wide) {
            // A 256-bit vector holds four doubles, so the eight sums are divided in two halves and
            // joined again; _mm256_set_m128i takes the high half first.
            const __m256d lo = _mm256_cvtepi32_pd(_mm256_castsi256_si128(s));
            const __m256d hi = _mm256_cvtepi32_pd(_mm256_extracti128_si256(s, 1));
            return _mm256_set_m128i(_mm256_cvtpd_epi32(_mm256_mul_pd(hi, inv_d)),
                                    _mm256_cvtpd_epi32(_mm256_mul_pd(lo, inv_d)));
        }
        return _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(s), inv_f));
    }
    void emit(const acc& a, const unsigned char*, unsigned char* out) const
    {
        // The saturating packs change no value, since a rounded mean of bytes is within 0 .. 255.
        const __m256i lo = _mm256_packs_epi32(divide(a.s[0]), divide(a.s[1]));
        const __m256i hi = _mm256_packs_epi32(divide(a.s[2]), divide(a.s[3]));
        // The packs work within 128-bit halves; put the 4-byte groups back in order.
        const __m256i bytes = _mm256_packus_epi16(lo, hi);
        // The groups arrive as lanes 0-3, 8-11, 16-19, 24-27, then 4-7, 12-15, 20-23, 28-31;
        // taking them alternately from each half restores 0 to 31.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
    }
};

template <bool Wide, int BPP>
void rows_impl(const byte_plane& src, const byte_plane& dst, int r, int y1, int y2)
{
    const box_avx2<Wide> op(r);
    // Windows of 3 or 5 pixels are summed directly. This route covers y1 .. y2 completely and
    // leaves no rows for the baseline pass.
    if (r <= blur_box_direct_rows_max_radius) {
        direct_row_sums_avx2(op, src, dst, r, y1, y2, BPP);
        return;
    }
    auto line = [&](const unsigned char* s, std::ptrdiff_t ss, unsigned char* d, std::ptrdiff_t ds, int n) {
        run_window(op, s, ss, d, ds, n, r);
    };
    // The result is the first row not yet done; the baseline pass takes over from there, and y >
    // y2 means nothing is left.
    const int y = rows_by_transposing<32, BPP>(src, dst, y1, y2, line);
    if (y <= y2)
        (BPP == 1 ? blur_box_sse2_passes.rows_bpp1 : blur_box_sse2_passes.rows_bpp4)(src, dst, r, y, y2);
}

template <bool Wide, int BPP>
void columns_impl(const byte_plane& src, const byte_plane& dst, int r, int x1, int x2)
{
    // Pixel columns become byte columns and back. Columns 0 .. 9 of a 4-byte image are bytes 0 ..
    // 39: one group of 32 is done, x becomes 32 / 4 = 8, and columns 8 and 9 go to the baseline
    // pass. The division is exact because 32 is a multiple of BPP.
    const int x = columns_in_groups<32>(box_avx2<Wide>(r), src, dst, x1 * BPP, x2 * BPP + BPP - 1, r) / BPP;
    if (x <= x2)
        (BPP == 1 ? blur_box_sse2_passes.columns_bpp1 : blur_box_sse2_passes.columns_bpp4)(src, dst, r, x, x2);
}

template <int BPP>
void rows(const byte_plane& src, const byte_plane& dst, int r, int y1, int y2)
{
    // Radius 8000 still uses single precision, 8001 double. Choosing here keeps the test out of
    // the pixel loops.
    if (r > blur_box_max_float_radius)
        rows_impl<true, BPP>(src, dst, r, y1, y2);
    else
        rows_impl<false, BPP>(src, dst, r, y1, y2);
}

template <int BPP>
void columns(const byte_plane& src, const byte_plane& dst, int r, int x1, int x2)
{
    if (r > blur_box_max_float_radius)
        columns_impl<true, BPP>(src, dst, r, x1, x2);
    else
        columns_impl<false, BPP>(src, dst, r, x1, x2);
}

void stream(band_rows& h, const byte_plane& image, int r)
{
    if (r > blur_box_max_float_radius)
        stream_window_columns<32>(box_avx2<true>(r), h, image, r);
    else
        stream_window_columns<32>(box_avx2<false>(r), h, image, r);
}

} // namespace

// The order must follow the fields of blur_box_passes: rows and columns passes share one type, so
// a swap would still compile.
const blur_box_passes blur_box_avx2_passes = {rows<1>, columns<1>, rows<4>, columns<4>, stream};

} // namespace kiv
