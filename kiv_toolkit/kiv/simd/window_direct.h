#pragma once
// Direct small windows for the 0 / 255 masks of the shrink from transparency:
// each output byte looks at its 2r + 1 neighbours along the row, or down the
// column, with plain byte minimums, V bytes at a time. Meant for small radii,
// where the running counts and their transposes cost more than the window.
// V is a vector type with the Ops below (SSE: 16 bytes, AVX2: 32 bytes).
// Unnamed namespace: each unit keeps its own copy in its instruction set.
#include "kiv/simd/byte_plane.h"
#include <algorithm>
#include <cstddef>

namespace kiv {
namespace {

// Ops: V load(p), store(p, v), min(a, b), and(a, b), clear_where_zero(v)
// (0xFF where v's byte is not 0, else 0); width is the vector's byte count.
template <class Ops>
inline void direct_rows_no_zero(const byte_plane& src, const byte_plane& dst, int r, int y1, int y2)
{
    constexpr int width = Ops::width;
    const int n = src.width;
    for (int y = y1; y <= y2; ++y) {
        const unsigned char* s = src.row(y);
        unsigned char* t = dst.row(y);
        auto scalar = [&](int x) {
            const int first = std::max(x - r, 0), last = std::min(x + r, n - 1);
            unsigned char m = 255;
            for (int k = first; k <= last; ++k)
                m = std::min(m, s[k]);
            t[x] = m == 0 ? 0 : 255;
        };
        // Vectors where the whole window lies inside the row.
        const int begin = std::min(r, n);
        const int end = n - r - width + 1; // vector starts below this keep their window inside
        int x = 0;
        for (; x < begin; ++x)
            scalar(x);
        for (; x < end; x += width) {
            auto m = Ops::load(s + x - r);
            for (int k = -r + 1; k <= r; ++k)
                m = Ops::min(m, Ops::load(s + x + k));
            Ops::store(t + x, Ops::clear_where_zero(m));
        }
        for (; x < n; ++x)
            scalar(x);
    }
}

// Byte columns x1..x2 of dst (an image) become 0 where the column window of
// src (0 / 255 bytes) holds a 0; other bytes stay.
template <class Ops>
inline void direct_columns_clear(const byte_plane& src, const byte_plane& dst, int r, int x1, int x2)
{
    constexpr int width = Ops::width;
    const int h = src.height;
    for (int y = 0; y < h; ++y) {
        const int first = std::max(y - r, 0), last = std::min(y + r, h - 1);
        unsigned char* t = dst.row(y);
        int x = x1;
        for (; x + width - 1 <= x2; x += width) {
            auto m = Ops::load(src.row(first) + x);
            for (int k = first + 1; k <= last; ++k)
                m = Ops::and_(m, Ops::load(src.row(k) + x));
            Ops::store(t + x, Ops::and_(Ops::load(t + x), m));
        }
        for (; x <= x2; ++x) {
            unsigned char m = 255;
            for (int k = first; k <= last; ++k)
                m &= src.row(k)[x];
            t[x] &= m;
        }
    }
}

} // namespace
} // namespace kiv
