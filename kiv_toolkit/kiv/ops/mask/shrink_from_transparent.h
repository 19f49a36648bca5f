#pragma once
// Shrink from transparency of 8-bit masks: every pixel with a 0 within the
// radius, in rows and columns, becomes 0; every other pixel keeps its value.
// The member image_unified<Impl>::shrink_from_transparent(radius) exists for
// every storage type; only 1-byte images (plain, or FreeImage of 8 bits) can be
// shrunk, the others throw kiv::exception for radius >= 1. radius <= 0 changes
// nothing on any type.
#include "kiv/image/image_unified.h"

namespace kiv {

template <>
void image_unified<image_simple<1, unsigned char>>::shrink_from_transparent(int radius);
template <>
void image_unified<image_simple<4, unsigned char>>::shrink_from_transparent(int radius);
template <>
void image_unified<image_crossbreed>::shrink_from_transparent(int radius);
template <>
void image_unified<image_freeimage>::shrink_from_transparent(int radius);

// Dispatcher (image_simple<1> and 8-bit image_freeimage): checks the layout,
// then runs the AVX2 kernel where kiv::use_avx2() allows it, else the SSE2 one.
template <class Impl>
void shrink_from_transparent_bpp1(image_unified<Impl>& img, int radius);

// Kernels.
void shrink_from_transparent_bpp1_sse2_simple1(image_unified<image_simple<1, unsigned char>>& img, int radius);
void shrink_from_transparent_bpp1_avx2_simple1(image_unified<image_simple<1, unsigned char>>& img, int radius);
void shrink_from_transparent_bpp1_sse2_freeimage(image_unified<image_freeimage>& img, int radius);
void shrink_from_transparent_bpp1_avx2_freeimage(image_unified<image_freeimage>& img, int radius);

extern template void shrink_from_transparent_bpp1(image_unified<image_simple<1, unsigned char>>&, int);
extern template void shrink_from_transparent_bpp1(image_unified<image_freeimage>&, int);

} // namespace kiv
