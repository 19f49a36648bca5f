#pragma once
// Box blur of images: every pixel becomes the rounded mean of the 2r + 1
// pixels around it in its row, then in its column (see kiv/ops/mask/blur_box_kernels.h).
// The member image_unified<Impl>::blur_box(radius, horizontal, vertical) exists
// for 1-byte plain images, 4-byte plain images, crossbreeds and FreeImage
// images of 8 or 32 bits; radius <= 0 changes nothing.
#include "kiv/image/image_unified.h"

namespace kiv {

template <>
void image_unified<image_simple<1, unsigned char>>::blur_box(int radius, bool horizontal, bool vertical);
template <>
void image_unified<image_simple<4, unsigned char>>::blur_box(int radius, bool horizontal, bool vertical);
template <>
void image_unified<image_crossbreed>::blur_box(int radius, bool horizontal, bool vertical);
// Throws kiv::exception for a depth other than 8 or 32 bits (radius >= 1).
template <>
void image_unified<image_freeimage>::blur_box(int radius, bool horizontal, bool vertical);

// Dispatchers: check the layout, then run the AVX2 kernel where kiv::use_avx2()
// allows it, else the SSE2 one. Instances: image_simple<1> and image_freeimage
// (8 bits) for bpp1; image_simple<4>, image_crossbreed, image_freeimage (32
// bits) for bpp4.
template <class Impl>
void blur_box_bpp1(image_unified<Impl>& img, int radius, bool horizontal, bool vertical);
template <class Impl>
void blur_box_bpp4(image_unified<Impl>& img, int radius, bool horizontal, bool vertical);

// Kernels.
void blur_box_bpp1_sse2(image_unified<image_simple<1, unsigned char>>& img, int radius, bool horizontal, bool vertical);
void blur_box_bpp1_avx2(image_unified<image_simple<1, unsigned char>>& img, int radius, bool horizontal, bool vertical);
void blur_box_bpp1_sse2(image_unified<image_freeimage>& img, int radius, bool horizontal, bool vertical);
void blur_box_bpp1_avx2(image_unified<image_freeimage>& img, int radius, bool horizontal, bool vertical);
void blur_box_bpp4_sse2_simple4(image_unified<image_simple<4, unsigned char>>& img, int radius, bool horizontal,
                                bool vertical);
void blur_box_bpp4_avx2_simple4(image_unified<image_simple<4, unsigned char>>& img, int radius, bool horizontal,
                                bool vertical);
void blur_box_bpp4_sse2_crossbreed(image_unified<image_crossbreed>& img, int radius, bool horizontal, bool vertical);
void blur_box_bpp4_avx2_crossbreed(image_unified<image_crossbreed>& img, int radius, bool horizontal, bool vertical);
void blur_box_bpp4_sse2_freeimage(image_unified<image_freeimage>& img, int radius, bool horizontal, bool vertical);
void blur_box_bpp4_avx2_freeimage(image_unified<image_freeimage>& img, int radius, bool horizontal, bool vertical);

extern template void blur_box_bpp1(image_unified<image_simple<1, unsigned char>>&, int, bool, bool);
extern template void blur_box_bpp1(image_unified<image_freeimage>&, int, bool, bool);
extern template void blur_box_bpp4(image_unified<image_simple<4, unsigned char>>&, int, bool, bool);
extern template void blur_box_bpp4(image_unified<image_crossbreed>&, int, bool, bool);
extern template void blur_box_bpp4(image_unified<image_freeimage>&, int, bool, bool);

} // namespace kiv
