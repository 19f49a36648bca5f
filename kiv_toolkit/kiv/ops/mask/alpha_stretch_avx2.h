/*
 * Holds eight 32-bit sums of alpha bytes, one for each pixel of a group, and turns each into a
 * stretched alpha while the colour comes from the centre pixel. The running sums live in the
 * caller's acc; the object itself carries only the two factors.
 */
#pragma once
// The alpha stretch of alpha_stretch_sse2.h, 8 pixels (32 byte lanes) at a
// time, for the AVX2 units only. Unnamed namespace: every unit keeps its own
// copy, compiled with that unit's instruction set.
#include "kiv/ops/mask/alpha_stretch.h"
#include <immintrin.h>
#include <cstdint>

namespace kiv {
namespace {

template <bool CopyTransparent, bool Nearest>
struct alpha_stretch_avx2 {
    struct acc {
        __m256i s;
    };
    __m256 k;
    __m256i d;
    explicit alpha_stretch_avx2(const alpha_stretch_factors& c) : k(_mm256_set1_ps(c.k)), d(_mm256_set1_epi32(c.d)) {}
    static __m256i alpha(const unsigned char* p)
    {
        return _mm256_srli_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), 24);
    }
    void zero(acc& a) const { a.s = _mm256_setzero_si256(); }
    void add(acc& a, const unsigned char* p) const { a.s = _mm256_add_epi32(a.s, alpha(p)); }
    void sub(acc& a, const unsigned char* p) const { a.s = _mm256_sub_epi32(a.s, alpha(p)); }
    void add_times(acc& a, const unsigned char* p, int n) const
    {
        a.s = _mm256_add_epi32(a.s, _mm256_mullo_epi32(alpha(p), _mm256_set1_epi32(n)));
    }
    void emit(const acc& a, const unsigned char* centre, unsigned char* out) const
    {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(centre));
        const __m256 q = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(a.s, d)), k);
        // With r = 1, d is 382 and k is 255 / 383: a sum of 510 gives 128 x k = 85.2, so 85, and a
        // sum of 765 gives 255.
        __m256i v = Nearest ? _mm256_cvtps_epi32(q) : _mm256_cvttps_epi32(q);
        // Limit before the shift by 24, which keeps only the low 8 bits: -1 would otherwise become
        // alpha 255.
        v = _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(255));
        const __m256i value =
            _mm256_or_si256(_mm256_and_si256(c, _mm256_set1_epi32(0x00FFFFFF)), _mm256_slli_epi32(v, 24));
        const __m256i transparent = _mm256_cmpeq_epi32(_mm256_srli_epi32(c, 24), _mm256_setzero_si256());
        __m256i* o = reinterpret_cast<__m256i*>(out);
        // Without CopyTransparent the old contents of out are loaded and stored back where the
        // centre is transparent, so out must already hold valid pixels.
        _mm256_storeu_si256(o, _mm256_blendv_epi8(value, CopyTransparent ? c : _mm256_loadu_si256(o), transparent));
    }
};

} // namespace
} // namespace kiv
