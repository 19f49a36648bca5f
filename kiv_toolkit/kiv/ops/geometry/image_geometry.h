#pragma once
// Geometry members of kiv::image_unified (declared with the class): fill,
// translated, scaled_fast, scaled_and_translated_fast, scaled_bilinear,
// rotated and cropped. They are defined in image_geometry.cpp for these
// storage types:
//   fill, translated, rotated:        all five;
//   scaled_fast, scaled_and_translated_fast, scaled_bilinear:
//                                      image_simple<1>, image_simple<4>, image_crossbreed, image_freeimage;
//   cropped:                          image_simple<1> (image_geometry.cpp); image_crossbreed and
//                                      32-bit image_freeimage with a pixel_argb fill (image_crop.cpp).
// FreeImage images: fill, translated and rotated need 32-bit bitmaps, the
// scalers 8- or 32-bit ones; other depths are refused on the caller's thread
// (kiv::exception, or the assertion report for scaled_bilinear) before any
// pixel is touched.
#include "kiv/image/image_unified.h"
#include <string>

namespace kiv {

// Appends the decimal text of value ("-" first when negative).
void append_decimal(std::string& text, int value);

} // namespace kiv
