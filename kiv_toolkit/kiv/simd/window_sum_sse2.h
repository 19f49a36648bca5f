#pragma once
// Running window sums of 16 byte lanes for run_window and columns_in_groups,
// each byte widened to its own 32-bit lane (4 x 4). For the baseline units
// only; the AVX2 units have window_sum_avx2.h. Unnamed namespace: every unit
// keeps its own copy, compiled with that unit's instruction set.
#include "kiv/simd/byte_plane.h"
#include <immintrin.h>
#include <cstddef>
#include <cstring>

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

// The 16 byte lanes at p - r * bpp, ..., p + r * bpp summed, as window_sum_sse2 lanes.
template <class Acc>
inline void sum_window_sse2(Acc& a, const unsigned char* p, int r, int bpp)
{
    __m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
    for (int k = -r; k <= r; ++k) {
        const unsigned char* q = p + static_cast<std::ptrdiff_t>(k) * bpp;
        lo = _mm_add_epi16(lo, _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q))));
        hi = _mm_add_epi16(hi, _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + 8))));
    }
    a.s[0] = _mm_cvtepu16_epi32(lo);
    a.s[1] = _mm_cvtepu16_epi32(_mm_srli_si128(lo, 8));
    a.s[2] = _mm_cvtepu16_epi32(hi);
    a.s[3] = _mm_cvtepu16_epi32(_mm_srli_si128(hi, 8));
}

// Small windows along rows without running sums or transposes: every group
// of 16 bytes adds the 16-byte runs at the 2r + 1 pixel offsets of its window
// in 16-bit lanes (exact while (2r + 1) * 255 fits, r <= 128) and hands the
// sums to `op`'s emit in its own lane order. Groups whose window reaches past
// an end of the row read a copy of their bytes with the end pixel repeated.
// For byte-lane ops of window_sum_sse2<> (each byte its own lane).
template <class Op>
inline void direct_row_sums_sse2(const Op& op, const byte_plane& src, const byte_plane& dst, int r, int y1, int y2,
                                  int bpp)
{
    const int row_bytes = src.width * bpp;
    const int margin = r * bpp;
    unsigned char* edge = thread_line_scratch(static_cast<size_t>(16 + 2 * margin));
    alignas(32) unsigned char last[16];
    for (int y = y1; y <= y2; ++y) {
        const unsigned char* s = src.row(y);
        unsigned char* d = dst.row(y);
        for (int o = 0; o < row_bytes; o += 16) {
            typename Op::acc a;
            const unsigned char* centre = s + o;
            if (o < margin || o + 16 + margin > row_bytes) {
                for (int j = 0; j < 16 + 2 * margin; ++j) {
                    const int b = o - margin + j;
                    edge[j] = b < 0 ? s[(b % bpp + bpp) % bpp] : b >= row_bytes ? s[row_bytes - bpp + (b - row_bytes) % bpp] : s[b];
                }
                centre = edge + margin;
            }
            sum_window_sse2(a, centre, r, bpp);
            if (o + 16 <= row_bytes) {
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
