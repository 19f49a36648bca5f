#pragma once
// PNG row filters for the encoder, 16 bytes at a time. Encoding has no serial
// dependence (every filter reads only unfiltered bytes), so whole rows are
// vector work.
#include <cstddef>
#include <cstdint>

namespace kiv::png_filters {

// Writes filter `type` (0 None, 1 Sub, 2 Up, 3 Average, 4 Paeth) of the n
// bytes of cur into out; prev is the row above (zeros for the first row),
// bpp the bytes per pixel (3 or 4).
void filter_row(int type, const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, std::size_t bpp,
                std::uint8_t* out);

// The usual heuristic: the sum of the filtered bytes read as signed values
// (their magnitudes); the smallest tends to compress best.
std::uint64_t row_cost(const std::uint8_t* row, std::size_t n);

// Picks the filter of smallest cost for the row and writes the filter byte
// and the filtered row to out[0], out[1..n]; trial holds n scratch bytes.
void filter_row_adaptive(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, std::size_t bpp,
                         std::uint8_t* out, std::uint8_t* trial);

} // namespace kiv::png_filters
