// Layer merge, AVX2 twin: the baseline's byte arithmetic on 32 bytes at a time.
#include "engine/layer_merge_kernels.h"
#include <immintrin.h>

void layer_merge_span_avx2(const unsigned char* layer, unsigned char* mask, int count)
{
    const __m256i c127 = _mm256_set1_epi8(127);
    const __m256i c128 = _mm256_set1_epi8(static_cast<char>(128));
    const __m256i one = _mm256_set1_epi8(1);
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(layer + i));
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + i));
        const __m256i up = _mm256_subs_epu8(l, c128);
        const __m256i down = _mm256_subs_epu8(c127, l);
        // Bytes compare as signed, so 128 to 255 count as below zero. Testing up instead would
        // lose L = 128, where up is 0 but 1 must still be added.
        const __m256i is_up = _mm256_cmpgt_epi8(zero, l);
        const __m256i is_down = _mm256_cmpgt_epi8(down, zero);
        // Doubling leaves bit 0 clear, so the OR adds the 1: L = 200 gives 72, 144, then 145 = 2 *
        // 200 - 255.
        const __m256i add = _mm256_and_si256(_mm256_or_si256(_mm256_add_epi8(up, up), one), is_up);
        const __m256i sub = _mm256_and_si256(_mm256_or_si256(_mm256_add_epi8(down, down), one), is_down);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(mask + i), _mm256_subs_epu8(_mm256_adds_epu8(m, add), sub));
    }
    // Fewer than 32 bytes are left: of 50, 32 are done above, 16 by the SSE2 twin and 2 by the
    // reference.
    if (i < count)
        layer_merge_span_sse2(layer + i, mask + i, count - i);
}
