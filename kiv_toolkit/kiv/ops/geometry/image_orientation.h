#pragma once
// Turning or mirroring an image in place so that it stands upright.
//
// Member entry: image_unified<Impl>::correct_orientation(int t), t from 2 to 8
// (any other value changes nothing); with w x h the size before:
//   2 mirror left to right        T(x, y) = S(w-1-x, y)
//   3 turn 180 degrees            T(x, y) = S(w-1-x, h-1-y)
//   4 mirror top to bottom        T(x, y) = S(x, h-1-y)
//   5 transpose         (h x w)   T(x, y) = S(y, x)
//   6 turn 90 degrees counter-clockwise (h x w)   T(x, y) = S(w-1-y, x)
//   7 transverse        (h x w)   T(x, y) = S(w-1-y, h-1-x)
//   8 turn 90 degrees clockwise   (h x w)   T(x, y) = S(y, h-1-x)
// 6 and 8 are not the EXIF numbers of those turns: the loader maps the tag's
// text ("Rotate 270 CW" -> 6, "Rotate 90 CW" -> 8).
//
// Pixels are copied whole, at the image's own depth (FreeImage images of 8 to
// 128 bits per pixel alike). The tag map, the file-kind flags and a FreeImage
// image's ICC profile and transforms stay as they were. A new image that
// cannot be allocated throws std::bad_alloc (the crossbreed shows the
// out-of-memory box instead); the image is then unchanged.
#include "kiv/image/image_unified.h"

namespace kiv {

template <>
void image_unified<image_simple<1, unsigned char>>::correct_orientation(int orientation);
template <>
void image_unified<image_simple<3, unsigned char>>::correct_orientation(int orientation);
template <>
void image_unified<image_simple<4, unsigned char>>::correct_orientation(int orientation);
template <>
void image_unified<image_freeimage>::correct_orientation(int orientation);
template <>
void image_unified<image_crossbreed>::correct_orientation(int orientation);

} // namespace kiv
