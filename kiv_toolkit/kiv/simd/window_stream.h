#pragma once
// The columns pass of the one-pass mask kernels (kiv/simd/fused_rows_columns.h):
// the same window ops as columns_in_groups, carried down a band of rows whose
// rows pass results arrive from a ring. Unnamed namespace: every kernel unit
// keeps its own copy, compiled with that unit's instruction set.
#include "kiv/simd/fused_rows_columns.h"
#include <algorithm>
#include <cstring>
#include <vector>

namespace kiv {
namespace {

// The window op `op` (see run_window) over groups of L bytes across the whole
// row; the last, partial group runs on a copy of its bytes, since the ring
// rows have room past their ends and the image rows have not.
template <int L, class Op>
inline void stream_window_columns(const Op& op, band_rows& h, const byte_plane& image, int r)
{
    const int n = image.height;
    const int full = h.row_bytes / L;
    const int tail = h.row_bytes - full * L;
    const int groups = full + (tail ? 1 : 0);
    std::vector<typename Op::acc> acc(static_cast<size_t>(groups));

    // The window of the band's first row less its last row: rows
    // first - r .. first + r - 1, those beyond the image repeating its end rows.
    const int y1 = h.first;
    const int below = std::max(0, r - y1);
    const int lo = std::max(0, y1 - r), hi = std::min(n - 1, y1 + r - 1);
    const int above = std::max(0, y1 + r - 1 - (n - 1));
    h.compute_through(hi);
    for (int g = 0; g < groups; ++g) {
        op.zero(acc[static_cast<size_t>(g)]);
        if (below)
            op.add_times(acc[static_cast<size_t>(g)], h.at(0) + static_cast<std::ptrdiff_t>(g) * L, below);
    }
    for (int k = lo; k <= hi; ++k) {
        const unsigned char* p = h.at(k);
        for (int g = 0; g < groups; ++g)
            op.add(acc[static_cast<size_t>(g)], p + static_cast<std::ptrdiff_t>(g) * L);
    }
    if (above)
        for (int g = 0; g < groups; ++g)
            op.add_times(acc[static_cast<size_t>(g)], h.at(n - 1) + static_cast<std::ptrdiff_t>(g) * L, above);

    alignas(32) unsigned char last[L];
    for (int y = y1; y <= h.last; ++y) {
        const int in = std::min(y + r, n - 1);
        h.compute_through(in);
        const unsigned char* entering = h.at(in);
        const unsigned char* centre = h.at(y);
        const unsigned char* leaving = h.at(std::max(y - r, 0));
        unsigned char* d = image.row(y);
        for (int g = 0; g < full; ++g) {
            const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(g) * L;
            typename Op::acc& a = acc[static_cast<size_t>(g)];
            op.add(a, entering + o);
            op.emit(a, centre + o, d + o);
            op.sub(a, leaving + o);
        }
        if (tail) {
            const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(full) * L;
            typename Op::acc& a = acc[static_cast<size_t>(full)];
            std::memcpy(last, d + o, static_cast<size_t>(tail));
            op.add(a, entering + o);
            op.emit(a, centre + o, last);
            op.sub(a, leaving + o);
            std::memcpy(d + o, last, static_cast<size_t>(tail));
        }
    }
}

// A row of the window (a type of this unit's own, so that the vector of them
// is not an instance other units share).
struct window_row {
    const unsigned char* p;
};

// The direct small-window clear of the shrink from transparency (see
// direct_columns_clear) on a band: image bytes become 0 where the column
// window of the 0 / 255 rows pass results holds a 0.
template <class Ops>
inline void stream_direct_clear(band_rows& h, const byte_plane& image, int r)
{
    constexpr int width = Ops::width;
    const int n = image.height;
    const int full = h.row_bytes / width;
    const int tail = h.row_bytes - full * width;
    alignas(32) unsigned char last[width];
    std::vector<window_row> window(static_cast<size_t>(2 * r + 1));
    for (int y = h.first; y <= h.last; ++y) {
        const int first = std::max(y - r, 0), final = std::min(y + r, n - 1);
        h.compute_through(final);
        const int count = final - first + 1;
        for (int k = 0; k < count; ++k)
            window[static_cast<size_t>(k)].p = h.at(first + k);
        unsigned char* t = image.row(y);
        auto clear = [&](std::ptrdiff_t o, unsigned char* out) {
            auto m = Ops::load(window[0].p + o);
            for (int k = 1; k < count; ++k)
                m = Ops::and_(m, Ops::load(window[static_cast<size_t>(k)].p + o));
            Ops::store(out, Ops::and_(Ops::load(out), m));
        };
        for (int g = 0; g < full; ++g)
            clear(static_cast<std::ptrdiff_t>(g) * width, t + static_cast<std::ptrdiff_t>(g) * width);
        if (tail) {
            const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(full) * width;
            std::memcpy(last, t + o, static_cast<size_t>(tail));
            clear(o, last);
            std::memcpy(t + o, last, static_cast<size_t>(tail));
        }
    }
}

} // namespace
} // namespace kiv
