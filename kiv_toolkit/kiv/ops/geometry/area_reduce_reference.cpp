// Area-average reduction, plain scalar form: the vector form in
// area_reduce.cpp is compared against it byte for byte.
#include "kiv/ops/geometry/geometry_kernels.h"
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kiv::geometry {

namespace {

// Rounds half away from zero and keeps the value a byte.
inline unsigned char round_mean(float v)
{
    const float r = std::round(v);
    // The limits come before the cast because converting a float outside the range of unsigned
    // char is undefined.
    return static_cast<unsigned char>(r <= 0.0f ? 0.0f : (r >= 255.0f ? 255.0f : r));
}

// One line of the area average: count source samples of one line into
// target_count samples. read(k) gives the channels of source sample k
// (already limited to the line), write(j, acc) stores target sample j.
template <int C, class Read, class Write>
void average_line(std::int64_t source_count, std::int64_t target_count, Read&& read, Write&& write)
{
    const std::int64_t n = target_count, c = source_count;
    const float n_f = static_cast<float>(n);
    const float scale = static_cast<float>(target_count) / static_cast<float>(source_count);
    // need counts in units of 1/n of a source sample: a sample holds n units and a target sample
    // takes c. Integer counting keeps the boundaries exact along the whole line. For 5 samples
    // into 2, need starts at 5, takes samples 0 and 1 whole and is left with 1, so half of sample
    // 2 completes the first sum.
    std::int64_t k = 0, need = c;
    float acc[C] = {};
    float px[C];
    for (std::int64_t j = 0; j < n; ++j) {
        while (need >= n) {
            read(k, px);
            for (int ch = 0; ch < C; ++ch)
                acc[ch] += px[ch];
            need -= n;
            ++k;
        }
        if (need > 0) {
            const float part = static_cast<float>(need) / n_f;
            read(k, px);
            for (int ch = 0; ch < C; ++ch)
                acc[ch] += px[ch] * part;
            // need drops below zero here, and -need is what this target leaves unused of sample k.
            // k stays put because that remainder is read again below.
            need -= n;
        }
        // Scaling by n / c turns the weighted sum into a mean: for 5 into 2 the weights 1 + 1 +
        // 0.5 times 0.4 make 1.
        for (int ch = 0; ch < C; ++ch)
            acc[ch] *= scale;
        write(j, acc);
        if (need < 0) {
            const float rest = static_cast<float>(-need) / n_f;
            read(k, px);
            for (int ch = 0; ch < C; ++ch)
                acc[ch] = px[ch] * rest;
            ++k;
        } else {
            for (int ch = 0; ch < C; ++ch)
                acc[ch] = 0.0f;
        }
        // A negative need carries over, so the next target asks only for what the remainder did
        // not cover: -1 + 5 = 4 takes samples 3 and 4 whole and ends at 0.
        need += c;
    }
}

template <int C>
void shrink_rows_c(const byte_plane& src, const byte_plane& mid, int first, int last)
{
    const int sw = src.width;
    for (int y = first; y <= last; ++y) {
        const unsigned char* s = src.row(y);
        unsigned char* d = mid.row(y);
        average_line<C>(
            sw, mid.width,
            [&](std::int64_t k, float* px) {
                // The index is held at the last pixel, so no read passes the end of the row.
                const unsigned char* p = s + static_cast<size_t>(std::min<std::int64_t>(k, sw - 1)) * C;
                for (int ch = 0; ch < C; ++ch)
                    px[ch] = p[ch];
            },
            [&](std::int64_t j, const float* acc) {
                for (int ch = 0; ch < C; ++ch)
                    d[static_cast<size_t>(j) * C + ch] = round_mean(acc[ch]);
            });
    }
}

template <int C>
void shrink_columns_c(const byte_plane& mid, const byte_plane& dst, int first, int last)
{
    const int sh = mid.height;
    for (int x = first; x <= last; ++x) {
        const size_t column = static_cast<size_t>(x) * C;
        average_line<C>(
            sh, dst.height,
            [&](std::int64_t k, float* px) {
                const unsigned char* p = mid.row(static_cast<int>(std::min<std::int64_t>(k, sh - 1))) + column;
                for (int ch = 0; ch < C; ++ch)
                    px[ch] = p[ch];
            },
            [&](std::int64_t j, const float* acc) {
                unsigned char* p = dst.row(static_cast<int>(j)) + column;
                for (int ch = 0; ch < C; ++ch)
                    p[ch] = round_mean(acc[ch]);
            });
    }
}

} // namespace

void shrink_rows_reference(const byte_plane& src, const byte_plane& mid, int bpp, int first, int last)
{
    // average_line divides by the source count, so an empty source has to stop here.
    if (src.width <= 0 || mid.width <= 0)
        return;
    if (bpp == 1)
        shrink_rows_c<1>(src, mid, first, last);
    else if (bpp == 4)
        shrink_rows_c<4>(src, mid, first, last);
}

// Takes the mid plane as shrink_rows_reference leaves it, already rounded to bytes, so the row
// pass must first have filled columns first to last, both included, in every mid row. A bpp other
// than 1 or 4 writes nothing.
void shrink_columns_reference(const byte_plane& mid, const byte_plane& dst, int bpp, int first, int last)
{
    if (mid.height <= 0 || dst.height <= 0)
        return;
    if (bpp == 1)
        shrink_columns_c<1>(mid, dst, first, last);
    else if (bpp == 4)
        shrink_columns_c<4>(mid, dst, first, last);
}

} // namespace kiv::geometry
