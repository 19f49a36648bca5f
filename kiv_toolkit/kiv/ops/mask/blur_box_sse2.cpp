// Box blur, SSE4.1 baseline: 16 byte lanes at a time (16 columns of a 1-byte
// image, 4 pixels of a 4-byte one, or the same counts of rows after transposing).
#include "kiv/ops/mask/blur_box_kernels.h"
#include "kiv/simd/window_lines.h"
#include "kiv/simd/window_stream.h"
#include "kiv/simd/window_sum_sse2.h"
#include <cstdint>

namespace kiv {
namespace {

// The quotient S / (2r + 1) rounded to nearest, formed as S times the
// reciprocal. It can never lie on a tie (2r + 1 is odd), and the product's error
// stays below half the distance to one for r <= 8000 in single precision and
// for every 32-bit sum in double precision.
template <bool Wide>
struct box_scalar {
    struct acc {
        int32_t s;
    };
    float inv_f;
    double inv_d;
    explicit box_scalar(int r) : inv_f(1.0f / static_cast<float>(2 * r + 1)), inv_d(1.0 / (2.0 * r + 1.0)) {}
    void zero(acc& a) const { a.s = 0; }
    void add(acc& a, const unsigned char* p) const { a.s += *p; }
    void sub(acc& a, const unsigned char* p) const { a.s -= *p; }
    void add_times(acc& a, const unsigned char* p, int k) const { a.s += *p * k; }
    void emit(const acc& a, const unsigned char*, unsigned char* out) const
    {
        if (Wide)
            *out = static_cast<unsigned char>(_mm_cvtsd_si32(_mm_set_sd(static_cast<double>(a.s) * inv_d)));
        else
            *out = static_cast<unsigned char>(_mm_cvtss_si32(_mm_set_ss(static_cast<float>(a.s) * inv_f)));
    }
};

template <bool Wide>
struct box_sse : window_sum_sse2<> {
    __m128 inv_f;
    __m128d inv_d;
    explicit box_sse(int r)
        : inv_f(_mm_set1_ps(1.0f / static_cast<float>(2 * r + 1))), inv_d(_mm_set1_pd(1.0 / (2.0 * r + 1.0)))
    {
    }
    __m128i divide(__m128i s) const
    {
        if (Wide) {
            const __m128d lo = _mm_cvtepi32_pd(s);
            const __m128d hi = _mm_cvtepi32_pd(_mm_unpackhi_epi64(s, s));
            return _mm_unpacklo_epi64(_mm_cvtpd_epi32(_mm_mul_pd(lo, inv_d)), _mm_cvtpd_epi32(_mm_mul_pd(hi, inv_d)));
        }
        return _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(s), inv_f));
    }
    void emit(const acc& a, const unsigned char*, unsigned char* out) const
    {
        const __m128i lo = _mm_packs_epi32(divide(a.s[0]), divide(a.s[1]));
        const __m128i hi = _mm_packs_epi32(divide(a.s[2]), divide(a.s[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(lo, hi));
    }
};

template <bool Wide, int BPP>
void rows_impl(const byte_plane& src, const byte_plane& dst, int r, int y1, int y2)
{
    const box_sse<Wide> vector_op(r);
    if (r <= blur_box_direct_rows_max_radius) {
        direct_row_sums_sse2(vector_op, src, dst, r, y1, y2, BPP);
        return;
    }
    const box_scalar<Wide> scalar_op(r);
    auto line = [&](const unsigned char* s, std::ptrdiff_t ss, unsigned char* d, std::ptrdiff_t ds, int n) {
        run_window(vector_op, s, ss, d, ds, n, r);
    };
    for (int y = rows_by_transposing<16, BPP>(src, dst, y1, y2, line); y <= y2; ++y)
        for (int c = 0; c < BPP; ++c)
            run_window(scalar_op, src.row(y) + c, BPP, dst.row(y) + c, BPP, src.width, r);
}

template <bool Wide, int BPP>
void columns_impl(const byte_plane& src, const byte_plane& dst, int r, int x1, int x2)
{
    const int last = x2 * BPP + BPP - 1;
    const int x = columns_in_groups<16>(box_sse<Wide>(r), src, dst, x1 * BPP, last, r);
    columns_in_groups<1>(box_scalar<Wide>(r), src, dst, x, last, r);
}

template <int BPP>
void rows(const byte_plane& src, const byte_plane& dst, int r, int y1, int y2)
{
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
        stream_window_columns<16>(box_sse<true>(r), h, image, r);
    else
        stream_window_columns<16>(box_sse<false>(r), h, image, r);
}

} // namespace

const blur_box_passes blur_box_sse2_passes = {rows<1>, columns<1>, rows<4>, columns<4>, stream};

} // namespace kiv
