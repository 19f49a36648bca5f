#pragma once
// Shrink from transparency (see kiv/ops/mask/shrink_from_transparent_planes.h).
// The member image_unified<Impl>::shrink_from_transparent(radius) exists for
// every storage type: 1-byte images (plain, or FreeImage of 8 bits) lose every
// pixel with a 0 within the radius; 4-byte images (plain, crossbreed, FreeImage
// of 32 bits) take the alpha form. FreeImage images of other depths throw
// kiv::exception for radius >= 1. radius <= 0 changes nothing on any type.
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

// Dispatchers: check the layout, then run the AVX2 kernel where
// kiv::use_avx2() allows it, else the SSE2 one.
template <class Impl>
void shrink_from_transparent_bpp1(image_unified<Impl>& img, int radius);
template <class Impl>
void shrink_from_transparent_bpp4(image_unified<Impl>& img, int radius);

// Kernels.
void shrink_from_transparent_bpp1_sse2_simple1(image_unified<image_simple<1, unsigned char>>& img, int radius);
void shrink_from_transparent_bpp1_avx2_simple1(image_unified<image_simple<1, unsigned char>>& img, int radius);
void shrink_from_transparent_bpp1_sse2_freeimage(image_unified<image_freeimage>& img, int radius);
void shrink_from_transparent_bpp1_avx2_freeimage(image_unified<image_freeimage>& img, int radius);
void shrink_from_transparent_bpp4_sse2_simple4(image_unified<image_simple<4, unsigned char>>& img, int radius);
void shrink_from_transparent_bpp4_avx2_simple4(image_unified<image_simple<4, unsigned char>>& img, int radius);
void shrink_from_transparent_bpp4_sse2_crossbreed(image_unified<image_crossbreed>& img, int radius);
void shrink_from_transparent_bpp4_avx2_crossbreed(image_unified<image_crossbreed>& img, int radius);
void shrink_from_transparent_bpp4_sse2_freeimage(image_unified<image_freeimage>& img, int radius);
void shrink_from_transparent_bpp4_avx2_freeimage(image_unified<image_freeimage>& img, int radius);

extern template void shrink_from_transparent_bpp1(image_unified<image_simple<1, unsigned char>>&, int);
extern template void shrink_from_transparent_bpp1(image_unified<image_freeimage>&, int);
extern template void shrink_from_transparent_bpp4(image_unified<image_simple<4, unsigned char>>&, int);
extern template void shrink_from_transparent_bpp4(image_unified<image_crossbreed>&, int);
extern template void shrink_from_transparent_bpp4(image_unified<image_freeimage>&, int);

} // namespace kiv
