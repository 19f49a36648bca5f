#pragma once
// Tent-kernel blur on the calling thread: each channel (byte) of each pixel becomes floor(sum of (r + 1 - |k|) * p[i + k] / (r + 1)^2), first along
// the row, then along the column, pixels beyond the border repeating it.
#include "kiv/simd/byte_plane.h"
#include "kiv/image/image_unified.h"

namespace kiv {

// Above this radius the working storage alone would outgrow any photo.
constexpr int stack_blur_max_radius = 1000000;

// Pixels of 1 to 4 bytes, every byte a channel of its own. radius <= 0
// changes nothing; a radius above stack_blur_max_radius throws kiv::exception
// before anything is written.
void stack_blur_planes(const byte_plane& image, int bytes_per_pixel, int radius);

// The member image_unified<Impl>::blur(radius), for every storage type: 4-byte
// pixels as the four channels of their ARGB word, 1- and 3-byte pixels channel
// by channel alike. A FreeImage image of more than 8 bits per channel throws
// kiv::exception (radius >= 1). Reports its time ("blur") on standard output.
template <>
void image_unified<image_simple<1, unsigned char>>::blur(int radius);
template <>
void image_unified<image_simple<3, unsigned char>>::blur(int radius);
template <>
void image_unified<image_simple<4, unsigned char>>::blur(int radius);
template <>
void image_unified<image_crossbreed>::blur(int radius);
template <>
void image_unified<image_freeimage>::blur(int radius);

} // namespace kiv
