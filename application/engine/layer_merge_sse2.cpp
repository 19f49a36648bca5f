// Layer merge, baseline twin. Above 127 the layer adds 2L - 255 = 2(L - 128) + 1,
// below it takes 255 - 2L = 2(127 - L) + 1 away; both fit a byte, so the merge is
// one saturating add and one saturating subtract.
#include "engine/layer_merge_kernels.h"
#include <emmintrin.h>

void layer_merge_span_sse2(const unsigned char* layer, unsigned char* mask, int count)
{
    const __m128i c127 = _mm_set1_epi8(127);
    const __m128i c128 = _mm_set1_epi8(static_cast<char>(128));
    const __m128i one = _mm_set1_epi8(1);
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(layer + i));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i));
        const __m128i up = _mm_subs_epu8(l, c128);   // L - 128 where L >= 128, else 0
        const __m128i down = _mm_subs_epu8(c127, l); // 127 - L where L < 127, else 0
        const __m128i is_up = _mm_cmplt_epi8(l, zero); // L >= 128
        const __m128i is_down = _mm_cmpgt_epi8(down, zero);
        const __m128i add = _mm_and_si128(_mm_or_si128(_mm_add_epi8(up, up), one), is_up);
        const __m128i sub = _mm_and_si128(_mm_or_si128(_mm_add_epi8(down, down), one), is_down);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mask + i), _mm_subs_epu8(_mm_adds_epu8(m, add), sub));
    }
    if (i < count)
        layer_merge_span_reference(layer + i, mask + i, count - i);
}
