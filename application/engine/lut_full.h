#pragma once
// Expansion of a colour look into its full table: one ARGB word per 24-bit
// colour, so a pixel pass looks a colour up with one read.
#include "engine/lut_rgba_variable.h"
#include "engine/lut_words.h"
#include <cstddef>
#include <functional>

namespace kiv {

// Rebuilds `full` (2^24 words, word i the look's result for the colour
// i = 0xRRGGBB) from `lut` on all workers. An edge-256 table with a full table
// is copied as it is. Throws kiv::exception, before touching `full`, for a
// table that cannot be expanded (edge below 2, too few entries), and
// std::bad_alloc when memory runs out.
void calc_lut_full(const lut_rgba_variable& lut, lut_words& full);

// Runs body(first, end) over the colour indices 0 .. 2^24 - 1 in bands on the
// strip driver's workers.
void for_each_color_band(const std::function<void(size_t first, size_t end)>& body);

} // namespace kiv
