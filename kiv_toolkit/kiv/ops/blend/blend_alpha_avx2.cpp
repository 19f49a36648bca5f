#include "kiv/ops/blend/blend_alpha_kernels.h"
#include <immintrin.h>

namespace kiv {

namespace {

// floor(x / 255) for every 16-bit lane (exact for all x up to 65535).
inline __m256i div255(__m256i x)
{
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
}

// Four pixels widened to 16-bit lanes, two per 128-bit half.
inline __m256i blend_four(__m256i f, __m256i b)
{
    const __m256i c255 = _mm256_set1_epi16(255);
    const __m256i af = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(f, 0xff), 0xff);
    const __m256i ab = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(b, 0xff), 0xff);
    const __m256i naf = _mm256_sub_epi16(c255, af);
    const __m256i colour = div255(_mm256_add_epi16(_mm256_mullo_epi16(f, af), _mm256_mullo_epi16(b, naf)));
    const __m256i alpha = _mm256_sub_epi16(c255, div255(_mm256_mullo_epi16(naf, _mm256_sub_epi16(c255, ab))));
    const __m256i alpha_lanes = _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
    return _mm256_blendv_epi8(colour, alpha, alpha_lanes);
}

} // namespace

void blend_alpha_avx2(const pixel_argb* fg, const pixel_argb* bg, pixel_argb* out, size_t n)
{
    const __m256i zero = _mm256_setzero_si256();
    size_t i = 0;
    // The unpacks work within 128-bit halves and the pack undoes them the same way.
    for (; i + 8 <= n; i += 8) {
        const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fg + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bg + i));
        const __m256i lo = blend_four(_mm256_unpacklo_epi8(f, zero), _mm256_unpacklo_epi8(b, zero));
        const __m256i hi = blend_four(_mm256_unpackhi_epi8(f, zero), _mm256_unpackhi_epi8(b, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
    }
    for (; i < n; ++i)
        out[i] = blend_alpha_pixel(fg[i], bg[i]);
}

} // namespace kiv
