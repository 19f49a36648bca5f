// AVX2 band work of the artificial shadow. The aligned middle of a run is done
// 32 bytes (or 8 pixels) per step with non-temporal stores; the head up to the
// first 32-byte boundary and the tail are done one by one with the same
// arithmetic. Only local helpers are used here: no inline function of a shared
// header may be compiled with AVX2 and then picked for the baseline build.
#include "kiv/ops/shadow/shadow_artificial_bodies.h"
#include <immintrin.h>

namespace kiv {

namespace {

// Counts the elements before the first 32-byte boundary, at most n, so that the aligned loads and
// streaming stores that follow start on such a boundary. With 4-byte pixels at an address 20 past
// a boundary this is (32 - 20) / 4 = 3.
inline size_t head_length(const void* p, size_t element, size_t n)
{
    const size_t misalign = reinterpret_cast<uintptr_t>(p) & 31;
    size_t head = misalign == 0 ? 0 : (32 - misalign) / element;
    // Steps of one element can only reach a boundary if the gap is a multiple of the element size;
    // a gap of 30 bytes with 4-byte pixels is not.
    if ((32 - misalign) % element != 0)
        head = n; // never on a boundary: all one by one
    return head < n ? head : n;
}

// Round to nearest, ties to even, as the vector conversion does.
inline int round_even(float v)
{
    return _mm_cvtss_si32(_mm_set_ss(v));
}

// Must match one lane of the vector loop in strength, so that a byte gets the same value in head,
// middle or tail. For example 103 at 0.5 gives 51.5 and becomes 52, while 101 gives 50.5 and
// becomes 50.
inline uint8_t strength_one(uint8_t s, float a)
{
    float v = static_cast<float>(s) * a;
    if (v > 255.f)
        v = 255.f;
    return static_cast<uint8_t>(round_even(v));
}

// One pixel with the arithmetic of the loop in apply: the colours use the alpha from before the
// shadow is added. A colour of 201 at alpha 128 gives 100.89 and becomes 101; a pixel of alpha 0
// turns black with the shadow byte as its alpha.
inline uint32_t apply_one(uint32_t p, uint8_t s)
{
    const uint32_t a = p >> 24;
    // Alpha is multiplied by the reciprocal first and the colour afterwards, in the same order as
    // the vector code; another order could round differently in float.
    const float f = static_cast<float>(static_cast<int>(a)) * (1.f / 255.f);
    const uint32_t b = static_cast<uint32_t>(round_even(static_cast<float>(static_cast<int>(p & 0xff)) * f));
    const uint32_t g = static_cast<uint32_t>(round_even(static_cast<float>(static_cast<int>((p >> 8) & 0xff)) * f));
    const uint32_t r = static_cast<uint32_t>(round_even(static_cast<float>(static_cast<int>((p >> 16) & 0xff)) * f));
    // The sum can reach 510, so it is capped before the shift: 200 + 100 would otherwise lose its
    // top bit and leave 44.
    uint32_t na = a + s;
    if (na > 255)
        na = 255;
    return b | (g << 8) | (r << 16) | (na << 24);
}

void copy_alpha(const uint32_t* pixels, uint8_t* s, size_t n)
{
    // After the packs the 32-bit groups hold pixels 0-3, 8-11, 16-19, 24-27, then 4-7, 12-15,
    // 20-23, 28-31; taking groups 0, 4, 1, 5 and so on restores the pixel order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i* p = reinterpret_cast<const __m256i*>(pixels + i);
        const __m256i a0 = _mm256_srli_epi32(_mm256_loadu_si256(p + 0), 24);
        const __m256i a1 = _mm256_srli_epi32(_mm256_loadu_si256(p + 1), 24);
        const __m256i a2 = _mm256_srli_epi32(_mm256_loadu_si256(p + 2), 24);
        const __m256i a3 = _mm256_srli_epi32(_mm256_loadu_si256(p + 3), 24);
        // The packs work per 128-bit lane; the permute puts the groups of four back in order.
        const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(a0, a1), _mm256_packus_epi32(a2, a3));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(s + i), _mm256_permutevar8x32_epi32(bytes, order));
    }
    for (; i < n; ++i)
        s[i] = static_cast<uint8_t>(pixels[i] >> 24);
}

void strength(uint8_t* s, size_t n, float a)
{
    // The loop below uses aligned loads and streaming stores on s, which fault off a 32-byte
    // boundary, so the bytes before it are done singly.
    const size_t head = head_length(s, 1, n);
    for (size_t i = 0; i < head; ++i)
        s[i] = strength_one(s[i], a);
    const __m256 factor = _mm256_set1_ps(a);
    // Without this cap 255 * 256 = 65280 would pass the first pack, read as negative in the second
    // and come out as 0 instead of 255.
    const __m256 top = _mm256_set1_ps(255.f);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    size_t i = head;
    for (; i + 32 <= n; i += 32) {
        __m256i* p = reinterpret_cast<__m256i*>(s + i);
        const __m256i v = _mm256_load_si256(p);
        const __m128i lo = _mm256_castsi256_si128(v);
        const __m128i hi = _mm256_extracti128_si256(v, 1);
        // Limited to 255 before the conversion: the 16-bit pack saturates as signed.
        auto scaled = [&](__m128i eight) {
            const __m256 v = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(eight)), factor);
            return _mm256_cvtps_epi32(_mm256_min_ps(v, top));
        };
        // The widening reads only the low eight bytes of its argument, so the upper eight of each
        // half are shifted down first.
        const __m256i q0 = scaled(lo), q1 = scaled(_mm_srli_si128(lo, 8));
        const __m256i q2 = scaled(hi), q3 = scaled(_mm_srli_si128(hi, 8));
        const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(q0, q1), _mm256_packus_epi32(q2, q3));
        _mm256_stream_si256(p, _mm256_permutevar8x32_epi32(bytes, order));
    }
    for (; i < n; ++i)
        s[i] = strength_one(s[i], a);
    // Streaming stores are weakly ordered; the fence puts them before any later store, such as one
    // that tells another thread this run is done.
    _mm_sfence();
}

// Only s is brought to a boundary. k may then lie at any offset, hence its unaligned load. The
// saturating subtraction matches the comparison in the head and tail: 90 - 120 gives 0.
void combine(uint8_t* s, const uint8_t* k, size_t n)
{
    const size_t head = head_length(s, 1, n);
    for (size_t i = 0; i < head; ++i)
        s[i] = k[i] < s[i] ? static_cast<uint8_t>(s[i] - k[i]) : 0;
    size_t i = head;
    for (; i + 32 <= n; i += 32) {
        __m256i* p = reinterpret_cast<__m256i*>(s + i);
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k + i));
        _mm256_stream_si256(p, _mm256_subs_epu8(_mm256_load_si256(p), m));
    }
    for (; i < n; ++i)
        s[i] = k[i] < s[i] ? static_cast<uint8_t>(s[i] - k[i]) : 0;
    _mm_sfence();
}

// The head is counted on the pixels, since they are the ones streamed; s is indexed alongside and
// may have any alignment.
void apply(uint32_t* pixels, const uint8_t* s, size_t n)
{
    const size_t head = head_length(pixels, 4, n);
    for (size_t i = 0; i < head; ++i)
        pixels[i] = apply_one(pixels[i], s[i]);
    const __m256i low_byte = _mm256_set1_epi32(0xff);
    const __m256i top = _mm256_set1_epi32(255);
    const __m256 reciprocal = _mm256_set1_ps(1.f / 255.f);
    size_t i = head;
    for (; i + 8 <= n; i += 8) {
        __m256i* p = reinterpret_cast<__m256i*>(pixels + i);
        const __m256i px = _mm256_load_si256(p);
        const __m256i a = _mm256_srli_epi32(px, 24);
        // The same two multiplications as in apply_one. At alpha 255 the factor leaves every
        // colour byte as it was after rounding.
        const __m256 f = _mm256_mul_ps(_mm256_cvtepi32_ps(a), reciprocal);
        const __m256i b = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(px, low_byte)), f));
        const __m256i g = _mm256_cvtps_epi32(
            _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(px, 8), low_byte)), f));
        const __m256i r = _mm256_cvtps_epi32(
            _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(px, 16), low_byte)), f));
        // Reads exactly eight shadow bytes, one for each pixel of the step, so nothing past s + n
        // is touched.
        const __m256i shadow =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + i)));
        const __m256i na = _mm256_min_epu32(_mm256_add_epi32(a, shadow), top);
        // Each channel is at most 255 here, so the shifted values do not overlap and can simply be
        // joined with OR.
        const __m256i out = _mm256_or_si256(
            _mm256_or_si256(b, _mm256_slli_epi32(g, 8)),
            _mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_slli_epi32(na, 24)));
        _mm256_stream_si256(p, out);
    }
    for (; i < n; ++i)
        pixels[i] = apply_one(pixels[i], s[i]);
    _mm_sfence();
}

// Uses unaligned loads and ordinary stores, so it needs neither a head nor a fence. Any non-zero
// byte, even 1, becomes 255.
void threshold(uint8_t* k, size_t n)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi8(-1);
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i* p = reinterpret_cast<__m256i*>(k + i);
        const __m256i is_zero = _mm256_cmpeq_epi8(_mm256_loadu_si256(p), zero);
        _mm256_storeu_si256(p, _mm256_andnot_si256(is_zero, ones));
    }
    for (; i < n; ++i)
        k[i] = k[i] ? 255 : 0;
}

} // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. The entries follow the field order of the struct; their signatures all differ, so a
// swapped pair does not compile.
const shadow_artificial_bodies& shadow_artificial_bodies_avx2()
{
    static const shadow_artificial_bodies bodies{copy_alpha, strength, combine, apply, threshold};
    return bodies;
}

} // namespace kiv
