#pragma once
// Running window sums of 32 byte lanes for run_window and columns_in_groups,
// each byte widened to its own 32-bit lane (4 x 8). For the AVX2 units only;
// the baseline units have window_sum_sse2.h. Unnamed namespace: every unit
// keeps its own copy, compiled with that unit's instruction set.
#include <immintrin.h>

namespace kiv {
namespace {

// What a byte adds to its lane: its value.
struct byte_values_avx2 {
    static void widen(const unsigned char* p, __m256i* w)
    {
        for (int i = 0; i < 4; ++i)
            w[i] = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 8 * i)));
    }
};

// Lanes::widen(p, w) gives the 4 x 8 lane values of the 32 bytes at p.
template <class Lanes = byte_values_avx2>
struct window_sum_avx2 {
    struct acc {
        __m256i s[4];
    };
    void zero(acc& a) const
    {
        for (auto& s : a.s)
            s = _mm256_setzero_si256();
    }
    void add(acc& a, const unsigned char* p) const
    {
        __m256i w[4];
        Lanes::widen(p, w);
        for (int i = 0; i < 4; ++i)
            a.s[i] = _mm256_add_epi32(a.s[i], w[i]);
    }
    void sub(acc& a, const unsigned char* p) const
    {
        __m256i w[4];
        Lanes::widen(p, w);
        for (int i = 0; i < 4; ++i)
            a.s[i] = _mm256_sub_epi32(a.s[i], w[i]);
    }
    void add_times(acc& a, const unsigned char* p, int k) const
    {
        __m256i w[4];
        Lanes::widen(p, w);
        const __m256i kk = _mm256_set1_epi32(k);
        for (int i = 0; i < 4; ++i)
            a.s[i] = _mm256_add_epi32(a.s[i], _mm256_mullo_epi32(w[i], kk));
    }
};

} // namespace
} // namespace kiv
