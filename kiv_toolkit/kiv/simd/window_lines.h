#pragma once
// The running-window loop shared by the mask kernels, and the SSE building
// blocks that carry it along whole rows. Everything sits in an unnamed namespace:
// each kernel unit keeps its own copy, compiled with that unit's instruction set.
#include "kiv/simd/byte_plane.h"
#include <immintrin.h>
#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <vector>

namespace kiv {
namespace {

// Runs a window of 2r + 1 positions along n positions of a line; position k is
// at src + k * src_step (and dst + k * dst_step). Positions outside the line
// repeat its end positions. `Op` holds the lanes: it accumulates what enters the
// window, drops what leaves it and writes the result of each position.
//   zero(acc), add(acc, p), sub(acc, p), add_times(acc, p, k), emit(acc, centre, out)
// The first window is formed in closed form, so its cost is min(r, n) steps.
template <class Op>
inline void run_window(const Op& op, const unsigned char* src, std::ptrdiff_t src_step, unsigned char* dst,
                       std::ptrdiff_t dst_step, int n, int r)
{
    typename Op::acc a;
    op.zero(a);
    op.add_times(a, src, r); // positions -r .. -1 repeat position 0
    const int inside = std::min(r, n);
    for (int k = 0; k < inside; ++k)
        op.add(a, src + k * src_step);
    if (r > n)
        op.add_times(a, src + static_cast<std::ptrdiff_t>(n - 1) * src_step, r - n);
    const std::ptrdiff_t last = n - 1;
    for (int i = 0; i < n; ++i) {
        const std::ptrdiff_t in = std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(i) + r, last);
        op.add(a, src + in * src_step);
        op.emit(a, src + static_cast<std::ptrdiff_t>(i) * src_step, dst + static_cast<std::ptrdiff_t>(i) * dst_step);
        const std::ptrdiff_t out = std::max<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(i) - r, 0);
        op.sub(a, src + out * src_step);
    }
}

inline void transpose_4x4_u32(__m128i* v)
{
    const __m128i t0 = _mm_unpacklo_epi32(v[0], v[1]);
    const __m128i t1 = _mm_unpacklo_epi32(v[2], v[3]);
    const __m128i t2 = _mm_unpackhi_epi32(v[0], v[1]);
    const __m128i t3 = _mm_unpackhi_epi32(v[2], v[3]);
    v[0] = _mm_unpacklo_epi64(t0, t1);
    v[1] = _mm_unpackhi_epi64(t0, t1);
    v[2] = _mm_unpacklo_epi64(t2, t3);
    v[3] = _mm_unpackhi_epi64(t2, t3);
}

// Four rounds of interleaving rows k and k + 8 rotate the 8-bit (row, column)
// index by one bit each; after four the rows and columns have swapped. Written
// out so that the vectors stay in registers. V is __m128i (one 16 x 16 tile) or
// __m256i (two tiles side by side, one per 128-bit half).
template <class V, class Lo, class Hi>
inline void transpose_16x16_rounds(V* v, Lo lo, Hi hi)
{
    for (int round = 0; round < 4; ++round) {
        const V t0 = lo(v[0], v[8]), t1 = hi(v[0], v[8]);
        const V t2 = lo(v[1], v[9]), t3 = hi(v[1], v[9]);
        const V t4 = lo(v[2], v[10]), t5 = hi(v[2], v[10]);
        const V t6 = lo(v[3], v[11]), t7 = hi(v[3], v[11]);
        const V t8 = lo(v[4], v[12]), t9 = hi(v[4], v[12]);
        const V t10 = lo(v[5], v[13]), t11 = hi(v[5], v[13]);
        const V t12 = lo(v[6], v[14]), t13 = hi(v[6], v[14]);
        const V t14 = lo(v[7], v[15]), t15 = hi(v[7], v[15]);
        v[0] = t0, v[1] = t1, v[2] = t2, v[3] = t3, v[4] = t4, v[5] = t5, v[6] = t6, v[7] = t7;
        v[8] = t8, v[9] = t9, v[10] = t10, v[11] = t11, v[12] = t12, v[13] = t13, v[14] = t14, v[15] = t15;
    }
}

inline void transpose_16x16_u8(__m128i* v)
{
    transpose_16x16_rounds(
        v, [](__m128i a, __m128i b) { return _mm_unpacklo_epi8(a, b); },
        [](__m128i a, __m128i b) { return _mm_unpackhi_epi8(a, b); });
}

// A tile is 16 bytes wide and 16 / BPP rows high: 16 x 16 bytes, or 4 x 4 pixels.
template <int BPP>
inline void transpose_tile(__m128i* v)
{
    if (BPP == 1)
        transpose_16x16_u8(v);
    else
        transpose_4x4_u32(v);
}

#ifdef __AVX2__
// Two tiles at once, one in each 128-bit half (the unpacks work per half).
template <int BPP>
inline void transpose_tile_pair(__m256i* v)
{
    if (BPP == 1) {
        transpose_16x16_rounds(
            v, [](__m256i a, __m256i b) { return _mm256_unpacklo_epi8(a, b); },
            [](__m256i a, __m256i b) { return _mm256_unpackhi_epi8(a, b); });
    } else {
        const __m256i t0 = _mm256_unpacklo_epi32(v[0], v[1]);
        const __m256i t1 = _mm256_unpacklo_epi32(v[2], v[3]);
        const __m256i t2 = _mm256_unpackhi_epi32(v[0], v[1]);
        const __m256i t3 = _mm256_unpackhi_epi32(v[2], v[3]);
        v[0] = _mm256_unpacklo_epi64(t0, t1);
        v[1] = _mm256_unpackhi_epi64(t0, t1);
        v[2] = _mm256_unpacklo_epi64(t2, t3);
        v[3] = _mm256_unpackhi_epi64(t2, t3);
    }
}
#endif

// Carries a window op of L byte lanes along whole rows: each block of L / BPP
// rows is transposed into a scratch line whose position x holds pixel x of
// every row of the block side by side, run like a group of columns, and
// transposed back. Returns the first row of the band it left for the caller
// (fewer rows than a block).
template <int L, int BPP, class Line>
inline int rows_by_transposing(const byte_plane& src, const byte_plane& dst, int y1, int y2, const Line& line)
{
    constexpr int rows_per_tile = 16 / BPP;
    constexpr int rows_per_block = L / BPP;
    constexpr int tiles = L / 16;
    const int w = src.width;
    int y = y1;
    if (y2 - y1 + 1 < rows_per_block || w <= 0)
        return y;
    unsigned char* in = thread_line_scratch(static_cast<size_t>(w) * L * 2);
    unsigned char* out = in + static_cast<size_t>(w) * L;
    const int whole = w - w % rows_per_tile; // pixels covered by whole tiles

    for (; y + rows_per_block - 1 <= y2; y += rows_per_block) {
#ifdef __AVX2__
        if (L == 32) {
            // Both tiles of the block in one pass: rows of the first tile in the
            // low halves, rows of the second in the high halves.
            for (int x = 0; x < whole; x += rows_per_tile) {
                __m256i v[16];
                for (int j = 0; j < rows_per_tile; ++j)
                    v[j] = _mm256_loadu2_m128i(
                        reinterpret_cast<const __m128i*>(src.row(y + rows_per_tile + j) + static_cast<std::ptrdiff_t>(x) * BPP),
                        reinterpret_cast<const __m128i*>(src.row(y + j) + static_cast<std::ptrdiff_t>(x) * BPP));
                transpose_tile_pair<BPP>(v);
                for (int i = 0; i < rows_per_tile; ++i)
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(in + static_cast<size_t>(x + i) * L), v[i]);
            }
            for (int t = 0; t < tiles; ++t)
                for (int x = whole; x < w; ++x)
                    for (int j = 0; j < rows_per_tile; ++j)
                        std::memcpy(in + static_cast<size_t>(x) * L + t * 16 + j * BPP,
                                    src.row(y + t * rows_per_tile + j) + static_cast<std::ptrdiff_t>(x) * BPP, BPP);
            line(in, L, out, L, w);
            for (int x = 0; x < whole; x += rows_per_tile) {
                __m256i v[16];
                for (int i = 0; i < rows_per_tile; ++i)
                    v[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + static_cast<size_t>(x + i) * L));
                transpose_tile_pair<BPP>(v);
                for (int j = 0; j < rows_per_tile; ++j)
                    _mm256_storeu2_m128i(
                        reinterpret_cast<__m128i*>(dst.row(y + rows_per_tile + j) + static_cast<std::ptrdiff_t>(x) * BPP),
                        reinterpret_cast<__m128i*>(dst.row(y + j) + static_cast<std::ptrdiff_t>(x) * BPP), v[j]);
            }
            for (int t = 0; t < tiles; ++t)
                for (int x = whole; x < w; ++x)
                    for (int j = 0; j < rows_per_tile; ++j)
                        std::memcpy(dst.row(y + t * rows_per_tile + j) + static_cast<std::ptrdiff_t>(x) * BPP,
                                    out + static_cast<size_t>(x) * L + t * 16 + j * BPP, BPP);
            continue;
        }
#endif
        for (int t = 0; t < tiles; ++t) {
            const int ty = y + t * rows_per_tile;
            for (int x = 0; x < whole; x += rows_per_tile) {
                __m128i v[16];
                for (int j = 0; j < rows_per_tile; ++j)
                    v[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src.row(ty + j) + static_cast<std::ptrdiff_t>(x) * BPP));
                transpose_tile<BPP>(v);
                for (int i = 0; i < rows_per_tile; ++i)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(in + static_cast<size_t>(x + i) * L + t * 16), v[i]);
            }
            for (int x = whole; x < w; ++x)
                for (int j = 0; j < rows_per_tile; ++j)
                    std::memcpy(in + static_cast<size_t>(x) * L + t * 16 + j * BPP,
                                src.row(ty + j) + static_cast<std::ptrdiff_t>(x) * BPP, BPP);
        }
        line(in, L, out, L, w);
        for (int t = 0; t < tiles; ++t) {
            const int ty = y + t * rows_per_tile;
            for (int x = 0; x < whole; x += rows_per_tile) {
                __m128i v[16];
                for (int i = 0; i < rows_per_tile; ++i)
                    v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + static_cast<size_t>(x + i) * L + t * 16));
                transpose_tile<BPP>(v);
                for (int j = 0; j < rows_per_tile; ++j)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst.row(ty + j) + static_cast<std::ptrdiff_t>(x) * BPP), v[j]);
            }
            for (int x = whole; x < w; ++x)
                for (int j = 0; j < rows_per_tile; ++j)
                    std::memcpy(dst.row(ty + j) + static_cast<std::ptrdiff_t>(x) * BPP,
                                out + static_cast<size_t>(x) * L + t * 16 + j * BPP, BPP);
        }
    }
    return y;
}

// Carries a window op of L byte lanes down groups of adjacent byte columns
// bx1 .. bx2, all groups together row by row: every row is read as one
// contiguous run (walking down one column at a time would touch a new page
// on every row). Returns the first byte column it left for the caller.
template <int L, class Op>
inline int columns_in_groups(const Op& op, const byte_plane& src, const byte_plane& dst, int bx1, int bx2, int r)
{
    const int groups = (bx2 - bx1 + 1) / L;
    const int n = src.height;
    if (groups <= 0 || n <= 0)
        return bx1;
    std::vector<typename Op::acc> acc(static_cast<size_t>(groups));
    auto at = [&](const byte_plane& p, int y, int g) { return p.row(y) + bx1 + static_cast<std::ptrdiff_t>(g) * L; };
    for (int g = 0; g < groups; ++g) {
        op.zero(acc[static_cast<size_t>(g)]);
        op.add_times(acc[static_cast<size_t>(g)], at(src, 0, g), r); // rows -r .. -1 repeat row 0
    }
    for (int k = 0; k < std::min(r, n); ++k)
        for (int g = 0; g < groups; ++g)
            op.add(acc[static_cast<size_t>(g)], at(src, k, g));
    if (r > n)
        for (int g = 0; g < groups; ++g)
            op.add_times(acc[static_cast<size_t>(g)], at(src, n - 1, g), r - n);
    for (int i = 0; i < n; ++i) {
        const int in = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(i) + r, n - 1));
        const int out = std::max(i - r, 0);
        for (int g = 0; g < groups; ++g) {
            typename Op::acc& a = acc[static_cast<size_t>(g)];
            op.add(a, at(src, in, g));
            op.emit(a, at(src, i, g), at(dst, i, g));
            op.sub(a, at(src, out, g));
        }
    }
    return bx1 + groups * L;
}

} // namespace
} // namespace kiv
