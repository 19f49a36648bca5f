#pragma once
// The ICC table: for every 24-bit colour, the photo's colour transform of it,
// so the pixel passes convert a colour with one read.
#include "engine/lut_words.h"
#include "kiv/image/image_unified.h"

namespace kiv {

using icc_lut_image = image_unified<image_simple<4, unsigned char>>;

// 4096 x 4097 pixels: 2^24 words indexed by 0xRRGGBB and one spare row.
icc_lut_image make_icc_lut();

// Writes the identity 0xFF000000 | i into the first 2^24 pixels on all
// workers; the rest of the image is left as it is. Throws kiv::exception when
// the image holds fewer than 2^24 pixels.
void neutral_icc_lut(icc_lut_image& table);

// The identity, then the transform (a Little CMS transform between 8-bit BGRA
// pixels; may be null) applied to the 2^24 words on all workers, so word i
// holds the transformed colour i with alpha 255. Without a transform, or with
// one of another pixel layout, the table stays the identity and a line goes to
// standard error.
void update_icc_lut(icc_lut_image& table, void* transform);

} // namespace kiv
