// Baseline (SSE4.1) band work of the artificial shadow: the same bytes as the
// scalar reference, 16 bytes or 4 pixels per step, unaligned loads, scalar tails.
#include "kiv/ops/shadow/shadow_artificial_bodies.h"
#include <algorithm>
#include <smmintrin.h>

namespace kiv {

namespace {

// The 128-bit packs keep the pixels in order, so no permute follows. The shifted values are at
// most 255 and pass both packs unchanged.
void copy_alpha(const uint32_t* pixels, uint8_t* s, size_t n)
{
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i* p = reinterpret_cast<const __m128i*>(pixels + i);
        const __m128i a0 = _mm_srli_epi32(_mm_loadu_si128(p + 0), 24);
        const __m128i a1 = _mm_srli_epi32(_mm_loadu_si128(p + 1), 24);
        const __m128i a2 = _mm_srli_epi32(_mm_loadu_si128(p + 2), 24);
        const __m128i a3 = _mm_srli_epi32(_mm_loadu_si128(p + 3), 24);
        const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(a0, a1), _mm_packus_epi32(a2, a3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(s + i), bytes);
    }
    for (; i < n; ++i)
        s[i] = static_cast<uint8_t>(pixels[i] >> 24);
}

void strength(uint8_t* s, size_t n, float a)
{
    const __m128 factor = _mm_set1_ps(a);
    const __m128 top = _mm_set1_ps(255.f);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        // Each widening takes the lowest four bytes, so the shifts by 4, 8 and 12 bring the next
        // groups down.
        const __m128i parts[4] = {_mm_cvtepu8_epi32(v), _mm_cvtepu8_epi32(_mm_srli_si128(v, 4)),
                                  _mm_cvtepu8_epi32(_mm_srli_si128(v, 8)), _mm_cvtepu8_epi32(_mm_srli_si128(v, 12))};
        __m128i q[4];
        for (int k = 0; k < 4; ++k)
            q[k] = _mm_cvttps_epi32(_mm_min_ps(_mm_mul_ps(_mm_cvtepi32_ps(parts[k]), factor), top));
        const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(q[0], q[1]), _mm_packus_epi32(q[2], q[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(s + i), bytes);
    }
    for (; i < n; ++i) {
        const float v = static_cast<float>(s[i]) * a;
        s[i] = static_cast<uint8_t>(std::min(v, 255.f));
    }
}

// The unsigned saturating subtraction stops at 0, just as the comparison in the tail does.
void combine(uint8_t* s, const uint8_t* k, size_t n)
{
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(s + i), _mm_subs_epu8(a, b));
    }
    for (; i < n; ++i)
        s[i] = k[i] < s[i] ? static_cast<uint8_t>(s[i] - k[i]) : 0;
}

// x / 255 rounded down, exact for 0 <= x <= 65535.
inline __m128i div255(__m128i x)
{
    // The high half of the product and the shift by 7 together compute x * 32897 / 2^23, rounded
    // down. For x = 25728 the high half is 12914, and 12914 >> 7 = 100, the same as 25728 / 255.
    // The multiply must be the unsigned one, since both factors can exceed 32767.
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

// Works in whole numbers on 16-bit lanes, two pixels per half register, and gives the same results
// as the integer divisions in the tail. Colours use the alpha from before the shadow is added.
void apply(uint32_t* pixels, const uint8_t* s, size_t n)
{
    // Alpha of each pixel copied into its four 16-bit lanes.
    const __m128i spread_lo = _mm_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    // The same for the upper two pixels, whose alpha bytes are at 11 and 15. An index of -1 writes
    // 0, which clears the high byte of each lane.
    const __m128i spread_hi = _mm_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
    // Shadow byte i moved to the alpha byte of pixel i.
    const __m128i to_alpha = _mm_setr_epi8(-1, -1, -1, 0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, 3);
    const __m128i alpha_mask = _mm_set1_epi32(static_cast<int>(0xff000000u));
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i* p = reinterpret_cast<__m128i*>(pixels + i);
        const __m128i px = _mm_loadu_si128(p);
        const __m128i lo = _mm_unpacklo_epi8(px, zero);
        const __m128i hi = _mm_unpackhi_epi8(px, zero);
        // A product is at most 255 * 255 = 65025, so its low 16 bits hold all of it and it stays
        // within the range of div255.
        const __m128i lo_scaled = div255(_mm_mullo_epi16(lo, _mm_shuffle_epi8(px, spread_lo)));
        const __m128i hi_scaled = div255(_mm_mullo_epi16(hi, _mm_shuffle_epi8(px, spread_hi)));
        // The alpha lanes were multiplied by themselves along with the colours; that value is
        // useless and is masked out here, to be replaced below.
        const __m128i colours = _mm_andnot_si128(alpha_mask, _mm_packus_epi16(lo_scaled, hi_scaled));
        int32_t four;
        // Copies just the four shadow bytes of this step; a full 16-byte load could read past the
        // end of s.
        std::copy(s + i, s + i + 4, reinterpret_cast<uint8_t*>(&four));
        const __m128i shadow = _mm_shuffle_epi8(_mm_cvtsi32_si128(four), to_alpha);
        // All colour bytes are 0 in both operands, so only alpha changes. The addition saturates:
        // 200 + 100 gives 255 and nothing carries over.
        const __m128i alpha = _mm_adds_epu8(_mm_and_si128(px, alpha_mask), shadow);
        _mm_storeu_si128(p, _mm_or_si128(colours, alpha));
    }
    // The last one to three pixels, or all of them when n is below 4.
    for (; i < n; ++i) {
        const uint32_t q = pixels[i];
        const uint32_t a = q >> 24;
        const uint32_t b = (q & 0xff) * a / 255;
        const uint32_t g = ((q >> 8) & 0xff) * a / 255;
        const uint32_t r = ((q >> 16) & 0xff) * a / 255;
        const uint32_t na = std::min<uint32_t>(a + s[i], 255);
        pixels[i] = b | (g << 8) | (r << 16) | (na << 24);
    }
}

// Every byte is judged by itself, so the result is the same however the plane is cut into runs.
void threshold(uint8_t* k, size_t n)
{
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i* p = reinterpret_cast<__m128i*>(k + i);
        // 0 stays 0 (equal to zero gives all ones, inverted gives 0); the rest 255.
        const __m128i is_zero = _mm_cmpeq_epi8(_mm_loadu_si128(p), zero);
        _mm_storeu_si128(p, _mm_andnot_si128(is_zero, _mm_set1_epi8(-1)));
    }
    for (; i < n; ++i)
        k[i] = k[i] ? 255 : 0;
}

} // namespace

// Returns one shared constant table, created on the first call; its entries must stay in the field
// order of the struct.
const shadow_artificial_bodies& shadow_artificial_bodies_sse2()
{
    static const shadow_artificial_bodies bodies{copy_alpha, strength, combine, apply, threshold};
    return bodies;
}

} // namespace kiv
