#include "kiv/ops/blend/blend_alpha_kernels.h"
#include <emmintrin.h>

namespace kiv {

namespace {

// floor(x / 255) for every 16-bit lane: (x * 0x8081) >> 23 is exact for all
// x up to 65535, and both products of the blend stay below 65026.
inline __m128i div255(__m128i x) { return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7); }

// Two pixels widened to 16-bit lanes (b, g, r, a, b, g, r, a).
inline __m128i blend_two(__m128i f, __m128i b)
{
    const __m128i c255 = _mm_set1_epi16(255);
    // Each pixel's alpha in all four of its lanes.
    const __m128i af = _mm_shufflehi_epi16(_mm_shufflelo_epi16(f, 0xff), 0xff);
    const __m128i ab = _mm_shufflehi_epi16(_mm_shufflelo_epi16(b, 0xff), 0xff);
    const __m128i naf = _mm_sub_epi16(c255, af);
    const __m128i colour = div255(_mm_add_epi16(_mm_mullo_epi16(f, af), _mm_mullo_epi16(b, naf)));
    const __m128i alpha = _mm_sub_epi16(c255, div255(_mm_mullo_epi16(naf, _mm_sub_epi16(c255, ab))));
    const __m128i alpha_lanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    return _mm_or_si128(_mm_and_si128(alpha_lanes, alpha), _mm_andnot_si128(alpha_lanes, colour));
}

} // namespace

void blend_alpha_sse2(const pixel_argb* fg, const pixel_argb* bg, pixel_argb* out, size_t n)
{
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fg + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bg + i));
        const __m128i lo = blend_two(_mm_unpacklo_epi8(f, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i hi = blend_two(_mm_unpackhi_epi8(f, zero), _mm_unpackhi_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
    for (; i < n; ++i)
        out[i] = blend_alpha_pixel(fg[i], bg[i]);
}

} // namespace kiv
