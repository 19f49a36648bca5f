/*
 * Filters rows of PNG samples and chooses the filter for each row. Each filter subtracts a
 * prediction made from neighbouring bytes, 16 bytes at a time and then singly for the tail, with
 * the same result either way. The adaptive function runs all five types, scores each result and
 * keeps the cheapest. Predictions use unfiltered bytes, so the output must not overlap the current
 * or the previous row. Nothing is kept between calls; the caller supplies the buffers.
 */
#include "kiv/io/png_filters.h"
#include <cstdlib>
#include <cstring>
#include <smmintrin.h>

namespace kiv::png_filters {

namespace {

inline __m128i load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// The 16 bytes left of p by bpp bytes; the first pixel has zeros there.
inline __m128i left_of(const std::uint8_t* row, std::size_t i, std::size_t bpp)
{
    // Blocks advance by 16, so with bpp from 1 to 16 only the first block takes the path below.
    if (i >= bpp)
        return load(row + i - bpp);
    // A direct load would start before the row. With bpp 3 the block is three zeros followed by
    // the row's first 13 bytes.
    alignas(16) std::uint8_t t[16] = {};
    std::memcpy(t + bpp, row, 16 - bpp);
    return _mm_load_si128(reinterpret_cast<const __m128i*>(t));
}

inline std::uint8_t paeth(int a, int b, int c)
{
    // For a = 10, b = 20, c = 12 the estimate is 18, the distances are 8, 2 and 6, and b is
    // chosen.
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// The Paeth predictor of 8 bytes widened to 16 bits: a if |b - c| is
// smallest, else b if |a - c| <= |a + b - 2c|, else c (ties as the scalar form).
inline __m128i paeth8(__m128i a, __m128i b, __m128i c)
{
    // The estimate a + b - c cancels out of the distances: |p - a| is |b - c|, and |p - b| is |a -
    // c|. The third can reach 510, hence the 16-bit lanes.
    const __m128i pa = _mm_abs_epi16(_mm_sub_epi16(b, c));
    const __m128i pb = _mm_abs_epi16(_mm_sub_epi16(a, c));
    const __m128i pc = _mm_abs_epi16(_mm_sub_epi16(_mm_add_epi16(a, b), _mm_add_epi16(c, c)));
    // Strict comparisons keep a on a tie, and b before c, as the scalar form does.
    const __m128i not_a = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i b_or_c = _mm_blendv_epi8(b, c, _mm_cmpgt_epi16(pb, pc));
    return _mm_blendv_epi8(a, b_or_c, not_a);
}

} // namespace

void filter_row(int type, const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, std::size_t bpp,
                std::uint8_t* out)
{
    std::size_t i = 0;
    const __m128i zero = _mm_setzero_si128();
    // Types 0 to 3 have their own case; any other value is filtered as Paeth.
    switch (type) {
    case 0: std::memcpy(out, cur, n); return;
    case 1:
        // Only whole blocks inside the row are loaded, so nothing past n is read. Differences wrap
        // modulo 256: 3 - 5 is stored as 254.
        for (; i + 16 <= n; i += 16)
            store(out + i, _mm_sub_epi8(load(cur + i), left_of(cur, i, bpp)));
        // The test on i still matters here, as a row under 16 bytes is filtered wholly by this
        // loop.
        for (; i < n; ++i)
            out[i] = std::uint8_t(cur[i] - (i >= bpp ? cur[i - bpp] : 0));
        return;
    case 2:
        for (; i + 16 <= n; i += 16)
            store(out + i, _mm_sub_epi8(load(cur + i), load(prev + i)));
        for (; i < n; ++i)
            out[i] = std::uint8_t(cur[i] - prev[i]);
        return;
    case 3:
        for (; i + 16 <= n; i += 16) {
            // floor((a + b) / 2) = avg_epu8 rounding up, less the odd bit.
            const __m128i a = left_of(cur, i, bpp), b = load(prev + i);
            // For 4 and 7 the rounded average is 6 and the lowest bits differ, so 1 is taken off
            // to give 5.
            const __m128i odd = _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1));
            store(out + i, _mm_sub_epi8(load(cur + i), _mm_sub_epi8(_mm_avg_epu8(a, b), odd)));
        }
        // The sum is formed as int, as two bytes can add up to 510 and must not wrap before
        // halving.
        for (; i < n; ++i)
            out[i] = std::uint8_t(cur[i] - ((int(i >= bpp ? cur[i - bpp] : 0) + int(prev[i])) >> 1));
        return;
    default:
        for (; i + 16 <= n; i += 16) {
            const __m128i a = left_of(cur, i, bpp), b = load(prev + i), c = left_of(prev, i, bpp);
            const __m128i lo = paeth8(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
            const __m128i hi = paeth8(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
            // The predictors are all within 0 to 255, so packing with saturation changes none, and
            // it puts the two halves back in byte order.
            store(out + i, _mm_sub_epi8(load(cur + i), _mm_packus_epi16(lo, hi)));
        }
        for (; i < n; ++i) {
            const int a = i >= bpp ? cur[i - bpp] : 0;
            const int c = i >= bpp ? prev[i - bpp] : 0;
            out[i] = std::uint8_t(cur[i] - paeth(a, prev[i], c));
        }
        return;
    }
}

// Adds up the bytes' distances from zero, read as signed, so 2 and 254 both cost 2. A low sum
// suggests a row that compresses well.
std::uint64_t row_cost(const std::uint8_t* row, std::size_t n)
{
    std::size_t i = 0;
    __m128i sums = _mm_setzero_si128();
    // The absolute value of -128 stays 0x80, which the unsigned sum takes as 128, just as the
    // scalar tail does.
    for (; i + 16 <= n; i += 16)
        sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_abs_epi8(load(row + i)), _mm_setzero_si128()));
    std::uint64_t sum = static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
                        static_cast<std::uint64_t>(_mm_extract_epi64(sums, 1));
    for (; i < n; ++i)
        sum += static_cast<std::uint64_t>(std::abs(static_cast<int>(static_cast<std::int8_t>(row[i]))));
    return sum;
}

// Needs n + 1 bytes in out, n in trial and a readable prev of n bytes; for a picture's first row
// PNG takes the row above as zeros.
void filter_row_adaptive(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, std::size_t bpp,
                         std::uint8_t* out, std::uint8_t* trial)
{
    filter_row(0, cur, prev, n, bpp, out + 1);
    int best = 0;
    std::uint64_t best_cost = row_cost(out + 1, n);
    for (int type = 1; type <= 4; ++type) {
        filter_row(type, cur, prev, n, bpp, trial);
        const std::uint64_t cost = row_cost(trial, n);
        // On equal cost the lower type stays, so a row of zeros under a row of zeros keeps type 0.
        if (cost < best_cost) {
            best_cost = cost;
            best = type;
            std::memcpy(out + 1, trial, n);
        }
    }
    // PNG puts the filter type ahead of the row's data, which is why the filtered bytes start at
    // out + 1.
    out[0] = static_cast<std::uint8_t>(best);
}

} // namespace kiv::png_filters
