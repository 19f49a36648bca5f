#pragma once
// The alpha stretch (kiv/ops/mask/alpha_stretch.h) as window ops for
// run_window, columns_in_groups and stream_window_columns: one pixel at a time,
// and 4 pixels (16 byte lanes) at a time. For the baseline units only; the
// AVX2 units have alpha_stretch_avx2.h. Unnamed namespace: every unit keeps its
// own copy, compiled with that unit's instruction set.
//   CopyTransparent: a pixel whose alpha in the source is 0 is written as it
//     is; otherwise the destination pixel is left alone.
//   Nearest: the stretched alpha is rounded to nearest, ties to even;
//     otherwise truncated toward zero.
#include "kiv/ops/mask/alpha_stretch.h"
#include <immintrin.h>
#include <algorithm>
#include <cstdint>

namespace kiv {
namespace {

template <bool CopyTransparent, bool Nearest>
struct alpha_stretch_scalar {
    struct acc {
        int32_t s;
    };
    alpha_stretch_factors c;
    void zero(acc& a) const { a.s = 0; }
    void add(acc& a, const unsigned char* p) const { a.s += p[3]; }
    void sub(acc& a, const unsigned char* p) const { a.s -= p[3]; }
    void add_times(acc& a, const unsigned char* p, int k) const { a.s += p[3] * k; }
    void emit(const acc& a, const unsigned char* centre, unsigned char* out) const
    {
        if (centre[3] == 0) {
            if (CopyTransparent)
                std::copy(centre, centre + 4, out);
            return;
        }
        const float q = static_cast<float>(a.s - c.d) * c.k;
        const int v = Nearest ? _mm_cvtss_si32(_mm_set_ss(q)) : static_cast<int>(q);
        std::copy(centre, centre + 3, out);
        out[3] = static_cast<unsigned char>(std::min(std::max(v, 0), 255));
    }
};

template <bool CopyTransparent, bool Nearest>
struct alpha_stretch_sse {
    struct acc {
        __m128i s;
    };
    __m128 k;
    __m128i d;
    explicit alpha_stretch_sse(const alpha_stretch_factors& c) : k(_mm_set1_ps(c.k)), d(_mm_set1_epi32(c.d)) {}
    static __m128i alpha(const unsigned char* p)
    {
        return _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), 24);
    }
    void zero(acc& a) const { a.s = _mm_setzero_si128(); }
    void add(acc& a, const unsigned char* p) const { a.s = _mm_add_epi32(a.s, alpha(p)); }
    void sub(acc& a, const unsigned char* p) const { a.s = _mm_sub_epi32(a.s, alpha(p)); }
    void add_times(acc& a, const unsigned char* p, int n) const
    {
        a.s = _mm_add_epi32(a.s, _mm_mullo_epi32(alpha(p), _mm_set1_epi32(n)));
    }
    void emit(const acc& a, const unsigned char* centre, unsigned char* out) const
    {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(centre));
        const __m128 q = _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(a.s, d)), k);
        __m128i v = Nearest ? _mm_cvtps_epi32(q) : _mm_cvttps_epi32(q);
        v = _mm_min_epi32(_mm_max_epi32(v, _mm_setzero_si128()), _mm_set1_epi32(255));
        const __m128i value = _mm_or_si128(_mm_and_si128(c, _mm_set1_epi32(0x00FFFFFF)), _mm_slli_epi32(v, 24));
        const __m128i transparent = _mm_cmpeq_epi32(_mm_srli_epi32(c, 24), _mm_setzero_si128());
        __m128i* o = reinterpret_cast<__m128i*>(out);
        _mm_storeu_si128(o, _mm_blendv_epi8(value, CopyTransparent ? c : _mm_loadu_si128(o), transparent));
    }
};

} // namespace
} // namespace kiv
