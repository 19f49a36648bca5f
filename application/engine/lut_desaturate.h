#pragma once
// The key desaturation tables: one fixed colour look per key colour that
// turns key-coloured areas grey, kept as a 17-point lattice of ARGB words and
// expanded into one word per 24-bit colour when the key colour changes.
#include "kiv/base/scratch_block.h"
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kiv {

// 17 x 17 x 17 words 0xAARRGGBB: point (ri, gi, bi), each 0..16, at
// ri * 289 + gi * 17 + bi, standing for the colour (16 ri, 16 gi, 16 bi)
// with 256 as the top of the range.
using lut_lattice_17 = std::vector<uint32_t>;
constexpr size_t lut_lattice_17_size = 17 * 17 * 17;

// The resources of the three lattices.
extern const char* const desaturate_red_path;   // ":/images/LUT_desaturate_red.3dl"
extern const char* const desaturate_green_path; // ":/images/LUT_desaturate_green.3dl"
extern const char* const desaturate_blue_path;  // ":/images/LUT_desaturate_blue.3dl"

// Reads a ".3dl" file and samples it at the 17 x 17 x 17 lattice points
// (a 17-point file is taken as it is), packed to bytes. Throws kiv::exception
// like load_3dl_lut; `lattice` is then unchanged.
void load_3dl_lut_17(lut_lattice_17& lattice, const QString& path);

// The word for the 8-bit colour (r, g, b): values above 246 are looked up one
// step higher (255 reaches the top point), lattice points are returned as
// they are, other colours are interpolated per byte in 1/256 steps, along
// blue, then red, then green. `lattice` holds 4913 words.
uint32_t lookup_lut_17(const lut_lattice_17& lattice, int r, int g, int b);

// The lattice of a key colour (1 red, 2 green, any other value blue).
const lut_lattice_17& desaturation_lattice(int key_color, const lut_lattice_17& red, const lut_lattice_17& green,
                                           const lut_lattice_17& blue);

// The 2^24-word desaturation table, in huge pages: the composite pass reads it
// at random.
using desaturation_words = std::vector<int, huge_page_allocator<int>>;

// Fills `table` with 2^24 words, word i = lookup_lut_17 of the colour
// i = 0xRRGGBB, on all workers. Throws kiv::exception, before touching
// `table`, when the lattice does not hold 4913 words.
void build_desaturation_table(const lut_lattice_17& lattice, desaturation_words& table);

} // namespace kiv
