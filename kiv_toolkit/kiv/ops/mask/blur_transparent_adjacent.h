#pragma once
// Blur next to transparency: softens the opaque side of every edge between
// transparent and opaque pixels without spreading the transparent side (see
// kiv/ops/mask/blur_transparent_adjacent_kernels.h). The member
// image_unified<Impl>::blur_transparent_adjacent(radius) exists for 1-byte
// plain images (the byte changes), 4-byte plain images and crossbreeds (alpha
// changes) and FreeImage images of 8 or 32 bits; radius <= 0 changes nothing.
#include "kiv/image/image_unified.h"

namespace kiv {

template <>
void image_unified<image_simple<1, unsigned char>>::blur_transparent_adjacent(int radius);
template <>
void image_unified<image_simple<4, unsigned char>>::blur_transparent_adjacent(int radius);
template <>
void image_unified<image_crossbreed>::blur_transparent_adjacent(int radius);
// Throws kiv::exception for a depth other than 8 or 32 bits (radius >= 1).
template <>
void image_unified<image_freeimage>::blur_transparent_adjacent(int radius);

// Dispatchers: check the layout, then run the AVX2 kernel where
// kiv::use_avx2() allows it, else the SSE2 one.
template <class Impl>
void blur_transparent_adjacent_bpp1(image_unified<Impl>& img, int radius);
template <class Impl>
void blur_transparent_adjacent_bpp4(image_unified<Impl>& img, int radius);

// Kernels.
void blur_transparent_adjacent_bpp1_sse2_simple1(image_unified<image_simple<1, unsigned char>>& img, int radius);
void blur_transparent_adjacent_bpp1_avx2_simple1(image_unified<image_simple<1, unsigned char>>& img, int radius);
void blur_transparent_adjacent_bpp1_sse2_freeimage(image_unified<image_freeimage>& img, int radius);
void blur_transparent_adjacent_bpp1_avx2_freeimage(image_unified<image_freeimage>& img, int radius);
void blur_transparent_adjacent_bpp4_sse2_simple4(image_unified<image_simple<4, unsigned char>>& img, int radius);
void blur_transparent_adjacent_bpp4_avx2_simple4(image_unified<image_simple<4, unsigned char>>& img, int radius);
void blur_transparent_adjacent_bpp4_sse2_crossbreed(image_unified<image_crossbreed>& img, int radius);
void blur_transparent_adjacent_bpp4_avx2_crossbreed(image_unified<image_crossbreed>& img, int radius);
void blur_transparent_adjacent_bpp4_sse2_freeimage(image_unified<image_freeimage>& img, int radius);
void blur_transparent_adjacent_bpp4_avx2_freeimage(image_unified<image_freeimage>& img, int radius);

extern template void blur_transparent_adjacent_bpp1(image_unified<image_simple<1, unsigned char>>&, int);
extern template void blur_transparent_adjacent_bpp1(image_unified<image_freeimage>&, int);
extern template void blur_transparent_adjacent_bpp4(image_unified<image_simple<4, unsigned char>>&, int);
extern template void blur_transparent_adjacent_bpp4(image_unified<image_crossbreed>&, int);
extern template void blur_transparent_adjacent_bpp4(image_unified<image_freeimage>&, int);

} // namespace kiv
