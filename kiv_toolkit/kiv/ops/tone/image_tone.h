#pragma once
// Tone operations that the loaders apply to linear camera RAW pictures.
//
// Member entries:
//  - image_unified<Impl>::gamma(float g): every colour channel v becomes
//    round((v / M)^g * M) through a table (M = 255, or 65535 for 16-bit
//    channels); alpha is kept. 1, 4 and 8 bytes per pixel; other layouts print
//    a line and change nothing.
//  - image_unified<Impl>::adjust_black_white(float percent): finds the black
//    and white levels at which about percent % of the pixels clip, from the
//    histogram of the colour-channel sums, and stretches the colour channels
//    between them; alpha is kept. 4 and 8 bytes per pixel; other layouts print
//    a line and change nothing.
// Both report their stages through a printing profiling timer.
#include "kiv/image/image_unified.h"
#include <array>
#include <cstdint>
#include <vector>

namespace kiv {

namespace tone {

// The tables and levels the pixel passes use, exposed for tests.
std::array<std::uint8_t, 256> gamma_table_8(float g);
std::vector<std::uint16_t> gamma_table_16(float g);

struct black_white_levels {
    float black = 0.0f;
    float white = 0.0f;
    float scale = 0.0f;
};
// From a histogram of channel sums (765 or 196605 bins), the pixel count and
// the percentage; full is 255 or 65535.
black_white_levels levels_from_histogram(const std::vector<std::uint32_t>& histogram, std::int64_t pixel_count,
                                         float percent, int full);

} // namespace tone

template <>
void image_unified<image_simple<1, unsigned char>>::gamma(float g);
template <>
void image_unified<image_simple<3, unsigned char>>::gamma(float g);
template <>
void image_unified<image_simple<4, unsigned char>>::gamma(float g);
template <>
void image_unified<image_freeimage>::gamma(float g);
template <>
void image_unified<image_crossbreed>::gamma(float g);

template <>
void image_unified<image_simple<1, unsigned char>>::adjust_black_white(float percent);
template <>
void image_unified<image_simple<3, unsigned char>>::adjust_black_white(float percent);
template <>
void image_unified<image_simple<4, unsigned char>>::adjust_black_white(float percent);
template <>
void image_unified<image_freeimage>::adjust_black_white(float percent);
template <>
void image_unified<image_crossbreed>::adjust_black_white(float percent);

} // namespace kiv
