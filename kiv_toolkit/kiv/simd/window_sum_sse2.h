#pragma once
// Running window sums of 16 byte lanes for run_window and columns_in_groups,
// each byte widened to its own 32-bit lane (4 x 4). For the baseline units
// only; the AVX2 units have window_sum_avx2.h. Unnamed namespace: every unit
// keeps its own copy, compiled with that unit's instruction set.
#include <immintrin.h>

namespace kiv {
namespace {

// What a byte adds to its lane: its value.
struct byte_values_sse2 {
    static void widen(const unsigned char* p, __m128i* w)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        w[0] = _mm_cvtepu8_epi32(v);
        w[1] = _mm_cvtepu8_epi32(_mm_srli_si128(v, 4));
        w[2] = _mm_cvtepu8_epi32(_mm_srli_si128(v, 8));
        w[3] = _mm_cvtepu8_epi32(_mm_srli_si128(v, 12));
    }
};

// Lanes::widen(p, w) gives the 4 x 4 lane values of the 16 bytes at p.
template <class Lanes = byte_values_sse2>
struct window_sum_sse2 {
    struct acc {
        __m128i s[4];
    };
    void zero(acc& a) const
    {
        for (auto& s : a.s)
            s = _mm_setzero_si128();
    }
    void add(acc& a, const unsigned char* p) const
    {
        __m128i w[4];
        Lanes::widen(p, w);
        for (int i = 0; i < 4; ++i)
            a.s[i] = _mm_add_epi32(a.s[i], w[i]);
    }
    void sub(acc& a, const unsigned char* p) const
    {
        __m128i w[4];
        Lanes::widen(p, w);
        for (int i = 0; i < 4; ++i)
            a.s[i] = _mm_sub_epi32(a.s[i], w[i]);
    }
    void add_times(acc& a, const unsigned char* p, int k) const
    {
        __m128i w[4];
        Lanes::widen(p, w);
        const __m128i kk = _mm_set1_epi32(k);
        for (int i = 0; i < 4; ++i)
            a.s[i] = _mm_add_epi32(a.s[i], _mm_mullo_epi32(w[i], kk));
    }
};

} // namespace
} // namespace kiv
