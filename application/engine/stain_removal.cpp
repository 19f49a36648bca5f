/*
 * Finds small connected groups in a key mask and merges the verdicts of two such searches into one
 * layer. A search scans its area for unvisited pixels and grows a group from each one that does
 * not block; the marker image serves as visited record, group membership and result at once. The
 * verdicts for holes and dust are then added around the neutral value, either over a whole buffer
 * or over a band of rows with the changed rectangle reported.
 */
#include "engine/stain_removal.h"
#include <algorithm>
#include <cstring>
#include <deque>
#include <emmintrin.h>

namespace {

// State of one search. The methods are const but write through the markers pointer.
struct search {
    const stain_source& src;
    uint8_t* markers;
    stain_kind kind;
    int W, H;

    std::ptrdiff_t at(int x, int y) const { return static_cast<std::ptrdiff_t>(y) * W + x; }

    bool blocking(std::ptrdiff_t i) const
    {
        // With a neutral brush the sum is K + 254. For holes only K = 255 blocks (509), as K = 254
        // gives 508; for dust only K = 0 blocks (254), as K = 1 gives 255. A missing brush layer
        // reads as neutral.
        const int v = src.key_mask[i] + 2 * (src.brush ? src.brush[i] : 127);
        return kind == stain_kind::holes ? v > 508 : v < 255;
    }

    // The neighbour of a run in the row above or below (step of the scan-line fill).
    void neighbour(int x, int y, bool& flag, std::deque<QPoint>& work) const
    {
        const std::ptrdiff_t i = at(x, y);
        if (markers[i] != stain_unvisited)
            return;
        if (blocking(i)) {
            flag = false;
            return;
        }
        // Only the first open pixel of a neighbouring run is queued; the raised flag holds back
        // those after it until a blocking pixel lowers it.
        if (!flag)
            work.emplace_back(x, y);
        flag = true;
    }

    struct group {
        long long count = 0;
        int left, right, top, bottom; // where its pixels lie
    };

    // One pixel of a run; false ends the run.
    bool step(int x, int y, bool& above, bool& below, group& g, std::deque<QPoint>& work) const
    {
        const std::ptrdiff_t i = at(x, y);
        if (markers[i] != stain_unvisited)
            return false;
        if (blocking(i)) {
            markers[i] = stain_neutral;
            return false;
        }
        if (y > 0)
            neighbour(x, y - 1, above, work);
        if (y + 1 < H)
            neighbour(x, y + 1, below, work);
        // Marking the pixel at once keeps it from being counted again when another queued entry
        // reaches it.
        markers[i] = 128;
        ++g.count;
        g.left = std::min(g.left, x);
        g.right = std::max(g.right, x);
        return true;
    }

    // Grows the group from one open pixel, then settles its verdict. The group may spread beyond
    // the searched area, up to the image's edges, so its full size decides.
    void grow(int x, int y, int size)
    {
        std::deque<QPoint> work;
        work.emplace_back(x, y);
        group g{0, x, x, y, y};
        while (!work.empty()) {
            const QPoint p = work.front();
            work.pop_front();
            const int y0 = p.y();
            g.top = std::min(g.top, y0);
            g.bottom = std::max(g.bottom, y0);
            bool above = false, below = false;
            // The work is done in the condition: step marks the pixel and returns false where the
            // run ends.
            for (int xr = p.x(); xr < W && step(xr, y0, above, below, g, work); ++xr) {
            }
            above = below = false;
            for (int xl = p.x() - 1; xl >= 0 && step(xl, y0, above, below, g, work); --xl) {
            }
        }
        // The group's markers are the only 128s, all within its box.
        const uint8_t small = kind == stain_kind::holes ? 255 : 0;
        // With size 5 a group of 4 pixels is small and one of 5 is not; a size of 1 or less
        // removes nothing, as a group has at least one pixel.
        const uint8_t value = g.count < size ? small : stain_neutral;
        // Replaces every 128 before the next group starts, which would otherwise mix with this
        // one.
        for (int yy = g.top; yy <= g.bottom; ++yy) {
            uint8_t* row = markers + at(0, yy);
            for (int xx = g.left; xx <= g.right; ++xx)
                if (row[xx] == 128)
                    row[xx] = value;
        }
    }
};

} // namespace

void stain_search(const stain_source& source, uint8_t* markers, QRect area, int size, stain_kind kind)
{
    const size_t count = static_cast<size_t>(source.width) * static_cast<size_t>(source.height);
    if (count == 0 || !markers || !source.key_mask)
        return;
    // The whole image is reset, not just the area, because groups can grow out of it.
    std::memset(markers, stain_unvisited, count);
    area = area.intersected(QRect(0, 0, source.width, source.height));
    search s{source, markers, kind, source.width, source.height};
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const std::ptrdiff_t i = s.at(x, y);
            if (markers[i] != stain_unvisited)
                continue;
            if (s.blocking(i))
                markers[i] = stain_neutral;
            else
                s.grow(x, y, size);
        }
    }
}

void combine_stain_verdicts(uint8_t* stain, const uint8_t* dust, size_t count)
{
    const __m128i unvisited = _mm_set1_epi8(static_cast<char>(stain_unvisited));
    const __m128i neutral = _mm_set1_epi8(static_cast<char>(stain_neutral));
    const __m128i zero = _mm_setzero_si128();
    const __m128i k127 = _mm_set1_epi16(127);
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stain + i));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dust + i));
        // Unvisited markers become neutral first; left at 129, each would raise the sum by 2.
        h = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(h, unvisited), neutral), _mm_andnot_si128(_mm_cmpeq_epi8(h, unvisited), h));
        d = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(d, unvisited), neutral), _mm_andnot_si128(_mm_cmpeq_epi8(d, unvisited), d));
        // Widened to 16 bits, as the sum runs from -127 to 383; the saturating pack below then
        // clamps it to 0 to 255. A hole verdict of 255 with neutral dust stays 255, neutral with
        // dust 0 gives 0, and 255 with 0 gives 128.
        const __m128i lo = _mm_sub_epi16(_mm_add_epi16(_mm_unpacklo_epi8(h, zero), _mm_unpacklo_epi8(d, zero)), k127);
        const __m128i hi = _mm_sub_epi16(_mm_add_epi16(_mm_unpackhi_epi8(h, zero), _mm_unpackhi_epi8(d, zero)), k127);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(stain + i), _mm_packus_epi16(lo, hi));
    }
    // The last count % 16 bytes, by the same rule.
    for (; i < count; ++i) {
        const int h = stain[i] == stain_unvisited ? stain_neutral : stain[i];
        const int d = dust[i] == stain_unvisited ? stain_neutral : dust[i];
        const int v = h + d - stain_neutral;
        stain[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

QRect combine_stain_verdicts_over(uint8_t* stain, const uint8_t* holes, const uint8_t* dust, int width, int first_row,
                                  int rows)
{
    // In pieces through a buffer on the stack: bands run on the workers,
    // where nothing may throw.
    constexpr int piece = 4096;
    uint8_t fresh[piece];
    int left = width, right = -1, top = -1, bottom = -1;
    for (int y = first_row; y < first_row + rows; ++y) {
        const size_t row_at = static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x0 = 0; x0 < width; x0 += piece) {
            const int n = std::min(piece, width - x0);
            const size_t at = row_at + static_cast<size_t>(x0);
            std::memcpy(fresh, holes + at, static_cast<size_t>(n));
            combine_stain_verdicts(fresh, dust + at, static_cast<size_t>(n));
            uint8_t* old = stain + at;
            // An unchanged piece is neither written nor counted in the rectangle. Past this test
            // some byte differs, so the two loops below need no bounds check.
            if (std::memcmp(old, fresh, static_cast<size_t>(n)) == 0)
                continue;
            int first = 0, last = n - 1;
            while (old[first] == fresh[first])
                ++first;
            while (old[last] == fresh[last])
                --last;
            left = std::min(left, x0 + first);
            right = std::max(right, x0 + last);
            // Rows come in ascending order, so the first change sets the top and the latest one
            // the bottom.
            if (top < 0)
                top = y;
            bottom = y;
            std::memcpy(old, fresh, static_cast<size_t>(n));
        }
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}
