#pragma once
// Foreground over background into an output image, alpha not premultiplied:
// the composition of a cut-out subject over a background picture.
#include "kiv/image/image_unified.h"

namespace kiv {

// Colour = floor((f * af + b * (255 - af)) / 255), the background's alpha
// not taking part; alpha = 255 - floor((255 - af) * (255 - ab) / 255).
struct policy_alpha_mul {};

// Writes foreground-over-background into output, at the background's size:
//  - a foreground of another size is replaced by its bilinear scaling to it;
//  - an empty output (null QImage, FreeImage below 8 bits) becomes a new image
//    of the background's size (a crossbreed filled with 0xFFFFFFFF, a 32-bit
//    FreeImage image); an output of another size is remade at that size (every
//    pixel is written below).
// Background and foreground must be 32-bit images with rows of width x 4
// bytes; anything else, or an empty background, throws kiv::exception on the
// caller's thread before any pixel is touched. Built for Bg = Fg =
// image_freeimage and Out = image_crossbreed or image_freeimage.
template <class Bg, class Fg, class Out, class Policy>
void image_blend_alpha(image_unified<Bg>& background, image_unified<Fg>& foreground, image_unified<Out>& output);

template <>
void image_blend_alpha<image_freeimage, image_freeimage, image_crossbreed, policy_alpha_mul>(
    image_unified<image_freeimage>& background, image_unified<image_freeimage>& foreground,
    image_unified<image_crossbreed>& output);
template <>
void image_blend_alpha<image_freeimage, image_freeimage, image_freeimage, policy_alpha_mul>(
    image_unified<image_freeimage>& background, image_unified<image_freeimage>& foreground,
    image_unified<image_freeimage>& output);

} // namespace kiv
