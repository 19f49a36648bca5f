#pragma once
// Running window sums of 32 byte lanes for run_window and columns_in_groups,
// each byte widened to its own 32-bit lane (4 x 8). For the AVX2 units only;
// the baseline units have window_sum_sse2.h. Unnamed namespace: every unit
// keeps its own copy, compiled with that unit's instruction set.
#include "kiv/simd/byte_plane.h"
#include <immintrin.h>
#include <cstddef>
#include <cstring>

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

// The 32 byte lanes at p - r * bpp, ..., p + r * bpp summed, as window_sum_avx2 lanes.
template <class Acc>
inline void sum_window_avx2(Acc& a, const unsigned char* p, int r, int bpp)
{
    __m256i lo = _mm256_setzero_si256(), hi = _mm256_setzero_si256();
    for (int k = -r; k <= r; ++k) {
        const unsigned char* q = p + static_cast<std::ptrdiff_t>(k) * bpp;
        lo = _mm256_add_epi16(lo, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q))));
        hi = _mm256_add_epi16(hi, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16))));
    }
    a.s[0] = _mm256_cvtepu16_epi32(_mm256_castsi256_si128(lo));
    a.s[1] = _mm256_cvtepu16_epi32(_mm256_extracti128_si256(lo, 1));
    a.s[2] = _mm256_cvtepu16_epi32(_mm256_castsi256_si128(hi));
    a.s[3] = _mm256_cvtepu16_epi32(_mm256_extracti128_si256(hi, 1));
}

// Small windows along rows without running sums or transposes: every group
// of 32 bytes adds the 32-byte runs at the 2r + 1 pixel offsets of its window
// in 16-bit lanes (exact while (2r + 1) * 255 fits, r <= 128) and hands the
// sums to `op`'s emit in its own lane order. Groups whose window reaches past
// an end of the row read a copy of their bytes with the end pixel repeated.
// For byte-lane ops of window_sum_avx2<> (each byte its own lane).
template <class Op>
inline void direct_row_sums_avx2(const Op& op, const byte_plane& src, const byte_plane& dst, int r, int y1, int y2,
                                  int bpp)
{
    const int row_bytes = src.width * bpp;
    const int margin = r * bpp;
    unsigned char* edge = thread_line_scratch(static_cast<size_t>(32 + 2 * margin));
    alignas(32) unsigned char last[32];
    for (int y = y1; y <= y2; ++y) {
        const unsigned char* s = src.row(y);
        unsigned char* d = dst.row(y);
        for (int o = 0; o < row_bytes; o += 32) {
            typename Op::acc a;
            const unsigned char* centre = s + o;
            if (o < margin || o + 32 + margin > row_bytes) {
                for (int j = 0; j < 32 + 2 * margin; ++j) {
                    const int b = o - margin + j;
                    edge[j] = b < 0 ? s[(b % bpp + bpp) % bpp] : b >= row_bytes ? s[row_bytes - bpp + (b - row_bytes) % bpp] : s[b];
                }
                centre = edge + margin;
            }
            sum_window_avx2(a, centre, r, bpp);
            if (o + 32 <= row_bytes) {
                op.emit(a, centre, d + o);
            } else {
                op.emit(a, centre, last);
                std::memcpy(d + o, last, static_cast<size_t>(row_bytes - o));
            }
        }
    }
}

} // namespace
} // namespace kiv
