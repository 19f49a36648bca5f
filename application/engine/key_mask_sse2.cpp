// Key mask, baseline twin: four pixels per 32-bit lane vector (SSE4.1), sixteen
// per store; the rest of a row goes to the reference.
#include "engine/key_mask_kernels.h"
#include <smmintrin.h>

namespace {

// Constants broadcast once for each span, so that four() only reads them for each group of pixels.
struct lanes {
    __m128i mask_ff, key_shift, p_shift, q_shift, white, black, mid, v255, c128;
    __m128 k1, k2;
};

__m128i channel(__m128i px, __m128i shift, __m128i mask_ff)
{
    return _mm_and_si128(_mm_srl_epi32(px, shift), mask_ff);
}

__m128i four(const kiv::pixel_argb* in, const lanes& l)
{
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i k = channel(px, l.key_shift, l.mask_ff);
    const __m128i p = channel(px, l.p_shift, l.mask_ff);
    const __m128i q = channel(px, l.q_shift, l.mask_ff);
    // Half of 2k - p - q, held at 0. With k 200, p 100 and q 50 it is 125, the spread is 25, and v
    // becomes 25 - 125 + 255 = 155. Excess cannot pass 255, so v stays within 0..255.
    const __m128i excess =
        _mm_max_epi32(_mm_srai_epi32(_mm_sub_epi32(_mm_sub_epi32(_mm_add_epi32(k, k), p), q), 1), _mm_setzero_si128());
    const __m128i spread = _mm_srai_epi32(_mm_abs_epi32(_mm_sub_epi32(p, q)), 1);
    const __m128i v = _mm_min_epi32(_mm_add_epi32(_mm_sub_epi32(spread, excess), l.v255), l.v255);

    const __m128i upper =
        _mm_add_epi32(_mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(v, l.mid)), l.k2)), l.c128);
    const __m128i lower = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(v, l.black)), l.k1));
    const __m128i below_white = _mm_cmplt_epi32(v, l.white);
    const __m128i below_mid = _mm_cmplt_epi32(v, l.mid);
    // A value equal to mid belongs to the upper part, and one equal to black is not in the lower
    // part.
    const __m128i in_upper = _mm_andnot_si128(below_mid, below_white);
    const __m128i in_lower = _mm_and_si128(_mm_cmpgt_epi32(v, l.black), below_mid);
    // First matching rule: upper part, lower part, at or above white (255), else 0.
    __m128i r = _mm_andnot_si128(below_white, l.v255);
    // Later blends win, which gives the rule order: lower replaces the 255 of lanes at or above
    // white when white lies below mid.
    r = _mm_blendv_epi8(r, lower, in_lower);
    r = _mm_blendv_epi8(r, upper, in_upper);
    // After this clamp the saturating packs in the caller change no value.
    return _mm_min_epi32(_mm_max_epi32(r, _mm_setzero_si128()), l.v255);
}

} // namespace

void key_mask_span_sse2(const key_mask_job& job, int y, int x1, int x2)
{
    const kiv::pixel_argb* in =
        job.photo.data + static_cast<std::ptrdiff_t>(y) * (job.photo.width + job.photo.row_gap);
    // The output starts at row out_y and column out_x, while x and y are photo coordinates.
    unsigned char* out = job.out + static_cast<std::ptrdiff_t>(y - job.out_y) * job.out_stride;
    const int key_shift = job.key_color == 1 ? 16 : job.key_color == 2 ? 8 : 0;
    const int p_shift = job.key_color == 1 ? 8 : 16;
    const int q_shift = job.key_color == 1 || job.key_color == 2 ? 0 : 8;
    lanes l;
    l.mask_ff = _mm_set1_epi32(0xff);
    // _mm_srl_epi32 reads one count from the low 64 bits, so a non-zero shift broadcast to all
    // lanes would clear the pixels.
    l.key_shift = _mm_cvtsi32_si128(key_shift);
    l.p_shift = _mm_cvtsi32_si128(p_shift);
    l.q_shift = _mm_cvtsi32_si128(q_shift);
    l.white = _mm_set1_epi32(job.tone.white);
    l.black = _mm_set1_epi32(job.tone.black);
    l.mid = _mm_set1_epi32(job.tone.mid);
    l.v255 = _mm_set1_epi32(255);
    l.c128 = _mm_set1_epi32(128);
    l.k1 = _mm_set1_ps(job.tone.k1);
    l.k2 = _mm_set1_ps(job.tone.k2);

    int x = x1;
    // x2 is inclusive. For 0..36 the loop stores at 0 and 16, and the reference does 32..36.
    for (; x + 16 <= x2 + 1; x += 16) {
        const __m128i a = _mm_packus_epi32(four(in + x, l), four(in + x + 4, l));
        const __m128i b = _mm_packus_epi32(four(in + x + 8, l), four(in + x + 12, l));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (x - job.out_x)), _mm_packus_epi16(a, b));
    }
    if (x <= x2)
        key_mask_span_reference(job, y, x, x2);
}
