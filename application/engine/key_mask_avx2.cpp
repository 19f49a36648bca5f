// Key mask, AVX2 twin: eight pixels per 32-bit lane vector, thirty-two per
// store; the rest of a row goes to the baseline twin.
#include "engine/key_mask_kernels.h"
#include <immintrin.h>

namespace {

// Constants of one span, broadcast once before its loop.
struct lanes {
    __m256i mask_ff, white, black, mid, v255, c128;
    __m128i key_shift, p_shift, q_shift;
    __m256 k1, k2;
};

__m256i channel(__m256i px, __m128i shift, __m256i mask_ff)
{
    return _mm256_and_si256(_mm256_srl_epi32(px, shift), mask_ff);
}

// Computes eight mask values as 32-bit lanes, following key_mask_value step by step so that the
// bytes agree.
__m256i eight(const kiv::pixel_argb* in, const lanes& l)
{
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i k = channel(px, l.key_shift, l.mask_ff);
    const __m256i p = channel(px, l.p_shift, l.mask_ff);
    const __m256i q = channel(px, l.q_shift, l.mask_ff);
    // The arithmetic shift floors negative halves as the reference does. No upper clamp is needed,
    // since the largest value is 510 / 2 = 255.
    const __m256i excess = _mm256_max_epi32(
        _mm256_srai_epi32(_mm256_sub_epi32(_mm256_sub_epi32(_mm256_add_epi32(k, k), p), q), 1), _mm256_setzero_si256());
    const __m256i spread = _mm256_srai_epi32(_mm256_abs_epi32(_mm256_sub_epi32(p, q)), 1);
    const __m256i v = _mm256_min_epi32(_mm256_add_epi32(_mm256_sub_epi32(spread, excess), l.v255), l.v255);

    // The conversion rounds by the current rounding mode, as nearbyint does in the reference; a
    // truncating conversion would give other bytes.
    const __m256i upper = _mm256_add_epi32(
        _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(v, l.mid)), l.k2)), l.c128);
    const __m256i lower = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(v, l.black)), l.k1));
    const __m256i below_white = _mm256_cmpgt_epi32(l.white, v);
    const __m256i below_mid = _mm256_cmpgt_epi32(l.mid, v);
    const __m256i in_upper = _mm256_andnot_si256(below_mid, below_white);
    const __m256i in_lower = _mm256_and_si256(_mm256_cmpgt_epi32(v, l.black), below_mid);
    // First matching rule: upper part, lower part, at or above white (255), else 0.
    __m256i r = _mm256_andnot_si256(below_white, l.v255);
    r = _mm256_blendv_epi8(r, lower, in_lower);
    // The two masks cannot overlap, because one requires below_mid and the other its complement.
    r = _mm256_blendv_epi8(r, upper, in_upper);
    // With values held to 0 .. 255, the saturating packs in the caller lose nothing.
    return _mm256_min_epi32(_mm256_max_epi32(r, _mm256_setzero_si256()), l.v255);
}

} // namespace

void key_mask_span_avx2(const key_mask_job& job, int y, int x1, int x2)
{
    const kiv::pixel_argb* in =
        job.photo.data + static_cast<std::ptrdiff_t>(y) * (job.photo.width + job.photo.row_gap);
    unsigned char* out = job.out + static_cast<std::ptrdiff_t>(y - job.out_y) * job.out_stride;
    // The shifts pick the key channel and the other two. Swapping p and q would change nothing, as
    // they enter as a sum and an absolute difference.
    const int key_shift = job.key_color == 1 ? 16 : job.key_color == 2 ? 8 : 0;
    const int p_shift = job.key_color == 1 ? 8 : 16;
    const int q_shift = job.key_color == 1 || job.key_color == 2 ? 0 : 8;
    lanes l;
    l.mask_ff = _mm256_set1_epi32(0xff);
    l.key_shift = _mm_cvtsi32_si128(key_shift);
    l.p_shift = _mm_cvtsi32_si128(p_shift);
    l.q_shift = _mm_cvtsi32_si128(q_shift);
    l.white = _mm256_set1_epi32(job.tone.white);
    l.black = _mm256_set1_epi32(job.tone.black);
    l.mid = _mm256_set1_epi32(job.tone.mid);
    l.v255 = _mm256_set1_epi32(255);
    l.c128 = _mm256_set1_epi32(128);
    l.k1 = _mm256_set1_ps(job.tone.k1);
    l.k2 = _mm256_set1_ps(job.tone.k2);
    // The packs work within 128-bit halves; this puts the 4-byte groups back in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);

    int x = x1;
    // x2 is inclusive, so a block runs when all 32 columns fit. For columns 0 .. 69 two blocks
    // cover 0 .. 63 and the rest call gets 64 .. 69.
    for (; x + 32 <= x2 + 1; x += 32) {
        const __m256i a = _mm256_packus_epi32(eight(in + x, l), eight(in + x + 8, l));
        const __m256i b = _mm256_packus_epi32(eight(in + x + 16, l), eight(in + x + 24, l));
        // The unaligned store lets a span start at any column, as the crop may require.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (x - job.out_x)),
                            _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b), order));
    }
    if (x <= x2)
        key_mask_span_sse2(job, y, x, x2);
}
