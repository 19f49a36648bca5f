// Area-average reduction, 4 float lanes at a time. Every lane runs the very
// operations of the scalar reference (area_reduce_reference.cpp) in the same
// order, single precision, no fused multiply-add, so the bytes are the same.
#include "kiv/ops/geometry/geometry_kernels.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <smmintrin.h>
#include <vector>

namespace kiv::geometry {

namespace {

// std::round (half away from zero), then limited to 0..255, as the reference:
// trunc(v) plus one where the dropped fraction is at least a half.
inline __m128i round_mean4(__m128 v)
{
    const __m128 t = _mm_round_ps(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m128 up = _mm_and_ps(_mm_cmpge_ps(_mm_sub_ps(v, t), _mm_set1_ps(0.5f)), _mm_set1_ps(1.0f));
    const __m128 r = _mm_min_ps(_mm_max_ps(_mm_add_ps(t, up), _mm_setzero_ps()), _mm_set1_ps(255.0f));
    return _mm_cvttps_epi32(r);
}

inline unsigned char round_mean(float v)
{
    const float r = std::round(v);
    return static_cast<unsigned char>(r <= 0.0f ? 0.0f : (r >= 255.0f ? 255.0f : r));
}

inline __m128 bytes4(const unsigned char* p)
{
    int v;
    std::memcpy(&v, p, 4);
    return _mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(v)));
}

// The reference's walk over one line (source_count samples into
// target_count), with the sample arithmetic left to `lanes`:
//   add(k), add_part(k, part), finish(j, scale), start_rest(k, rest), clear().
template <class Lanes>
void walk_line(std::int64_t source_count, std::int64_t target_count, Lanes& lanes)
{
    const std::int64_t n = target_count, c = source_count;
    const float n_f = static_cast<float>(n);
    const float scale = static_cast<float>(target_count) / static_cast<float>(source_count);
    std::int64_t k = 0, need = c;
    lanes.clear();
    for (std::int64_t j = 0; j < n; ++j) {
        while (need >= n) {
            lanes.add(k);
            need -= n;
            ++k;
        }
        if (need > 0) {
            lanes.add_part(k, static_cast<float>(need) / n_f);
            need -= n;
        }
        lanes.finish(j, scale);
        if (need < 0) {
            lanes.start_rest(k, static_cast<float>(-need) / n_f);
            ++k;
        } else {
            lanes.clear();
        }
        need += c;
    }
}

// 4-byte pixels along a row: one pixel per vector.
struct row_pixels4 {
    const unsigned char* s;
    unsigned char* d;
    int last;
    __m128 acc = _mm_setzero_ps();
    __m128 at(std::int64_t k) const { return bytes4(s + static_cast<size_t>(std::min<std::int64_t>(k, last)) * 4); }
    void clear() { acc = _mm_setzero_ps(); }
    void add(std::int64_t k) { acc = _mm_add_ps(acc, at(k)); }
    void add_part(std::int64_t k, float part) { acc = _mm_add_ps(acc, _mm_mul_ps(at(k), _mm_set1_ps(part))); }
    void start_rest(std::int64_t k, float rest) { acc = _mm_mul_ps(at(k), _mm_set1_ps(rest)); }
    void finish(std::int64_t j, float scale)
    {
        acc = _mm_mul_ps(acc, _mm_set1_ps(scale));
        const __m128i q = round_mean4(acc);
        const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(q, q), _mm_setzero_si128()));
        std::memcpy(d + static_cast<size_t>(j) * 4, &packed, 4);
    }
};

// 1-byte pixels along four rows at once: one row per lane.
struct row_quads1 {
    const unsigned char* s[4];
    unsigned char* d[4];
    int last;
    __m128 acc = _mm_setzero_ps();
    __m128 at(std::int64_t k) const
    {
        const size_t i = static_cast<size_t>(std::min<std::int64_t>(k, last));
        return _mm_setr_ps(s[0][i], s[1][i], s[2][i], s[3][i]);
    }
    void clear() { acc = _mm_setzero_ps(); }
    void add(std::int64_t k) { acc = _mm_add_ps(acc, at(k)); }
    void add_part(std::int64_t k, float part) { acc = _mm_add_ps(acc, _mm_mul_ps(at(k), _mm_set1_ps(part))); }
    void start_rest(std::int64_t k, float rest) { acc = _mm_mul_ps(at(k), _mm_set1_ps(rest)); }
    void finish(std::int64_t j, float scale)
    {
        acc = _mm_mul_ps(acc, _mm_set1_ps(scale));
        alignas(16) int q[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(q), round_mean4(acc));
        for (int i = 0; i < 4; ++i)
            d[i][j] = static_cast<unsigned char>(q[i]);
    }
};

// One scalar lane (rows left over from the groups of four).
struct row_single1 {
    const unsigned char* s;
    unsigned char* d;
    int last;
    float acc = 0.0f;
    float at(std::int64_t k) const { return s[std::min<std::int64_t>(k, last)]; }
    void clear() { acc = 0.0f; }
    void add(std::int64_t k) { acc += at(k); }
    void add_part(std::int64_t k, float part) { acc += at(k) * part; }
    void start_rest(std::int64_t k, float rest) { acc = at(k) * rest; }
    void finish(std::int64_t j, float scale)
    {
        acc *= scale;
        d[j] = round_mean(acc);
    }
};

// Down the columns: every byte of a band of mid rows is a lane, whole row
// segments at a time (rows are read as contiguous runs).
struct column_segment {
    const byte_plane& mid;
    const byte_plane& dst;
    std::ptrdiff_t b1;
    int count; // bytes in the segment
    float* acc;
    const unsigned char* row(std::int64_t k) const
    {
        return mid.row(static_cast<int>(std::min<std::int64_t>(k, mid.height - 1))) + b1;
    }
    void clear() { std::fill(acc, acc + count, 0.0f); }
    template <class F4, class F1>
    void each(F4&& f4, F1&& f1)
    {
        int i = 0;
        for (; i + 4 <= count; i += 4)
            f4(i);
        for (; i < count; ++i)
            f1(i);
    }
    void add(std::int64_t k)
    {
        const unsigned char* p = row(k);
        each([&](int i) { _mm_storeu_ps(acc + i, _mm_add_ps(_mm_loadu_ps(acc + i), bytes4(p + i))); },
             [&](int i) { acc[i] += static_cast<float>(p[i]); });
    }
    void add_part(std::int64_t k, float part)
    {
        const unsigned char* p = row(k);
        const __m128 w = _mm_set1_ps(part);
        each([&](int i) { _mm_storeu_ps(acc + i, _mm_add_ps(_mm_loadu_ps(acc + i), _mm_mul_ps(bytes4(p + i), w))); },
             [&](int i) { acc[i] += static_cast<float>(p[i]) * part; });
    }
    void start_rest(std::int64_t k, float rest)
    {
        const unsigned char* p = row(k);
        const __m128 w = _mm_set1_ps(rest);
        each([&](int i) { _mm_storeu_ps(acc + i, _mm_mul_ps(bytes4(p + i), w)); },
             [&](int i) { acc[i] = static_cast<float>(p[i]) * rest; });
    }
    void finish(std::int64_t j, float scale)
    {
        unsigned char* d = dst.row(static_cast<int>(j)) + b1;
        const __m128 s = _mm_set1_ps(scale);
        each(
            [&](int i) {
                const __m128 v = _mm_mul_ps(_mm_loadu_ps(acc + i), s);
                _mm_storeu_ps(acc + i, v);
                const __m128i q = round_mean4(v);
                const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(q, q), _mm_setzero_si128()));
                std::memcpy(d + i, &packed, 4);
            },
            [&](int i) {
                acc[i] *= scale;
                d[i] = round_mean(acc[i]);
            });
    }
};

} // namespace

void shrink_rows(const byte_plane& src, const byte_plane& mid, int bpp, int first, int last)
{
    if (src.width <= 0 || mid.width <= 0)
        return;
    const int end = src.width - 1;
    if (bpp == 4) {
        for (int y = first; y <= last; ++y) {
            row_pixels4 lanes{src.row(y), mid.row(y), end};
            walk_line(src.width, mid.width, lanes);
        }
    } else if (bpp == 1) {
        int y = first;
        for (; y + 3 <= last; y += 4) {
            row_quads1 lanes{{src.row(y), src.row(y + 1), src.row(y + 2), src.row(y + 3)},
                             {mid.row(y), mid.row(y + 1), mid.row(y + 2), mid.row(y + 3)},
                             end};
            walk_line(src.width, mid.width, lanes);
        }
        for (; y <= last; ++y) {
            row_single1 lane{src.row(y), mid.row(y), end};
            walk_line(src.width, mid.width, lane);
        }
    }
}

void shrink_columns(const byte_plane& mid, const byte_plane& dst, int bpp, int first, int last)
{
    if (mid.height <= 0 || dst.height <= 0 || (bpp != 1 && bpp != 4) || last < first)
        return;
    // Segments of at most 4 KiB keep the sums in the first-level cache.
    constexpr int segment = 4096;
    const std::ptrdiff_t b_first = static_cast<std::ptrdiff_t>(first) * bpp;
    const std::ptrdiff_t b_end = static_cast<std::ptrdiff_t>(last + 1) * bpp;
    std::vector<float> acc(static_cast<size_t>(std::min<std::ptrdiff_t>(segment, b_end - b_first)));
    for (std::ptrdiff_t b = b_first; b < b_end; b += segment) {
        column_segment lanes{mid, dst, b, static_cast<int>(std::min<std::ptrdiff_t>(segment, b_end - b)), acc.data()};
        walk_line(mid.height, dst.height, lanes);
    }
}

} // namespace kiv::geometry
