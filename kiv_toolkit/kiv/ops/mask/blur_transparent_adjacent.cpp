/*
 * Passes images of 1 or 4 bytes per pixel to blur_transparent_adjacent_planes, which works on
 * their raw rows. A member picks the function for its pixel size; that function asserts the
 * layout, ignores a radius of 0 or less and calls run_kernel with the preferred build. The kernel
 * entries are built on run_kernel with a fixed build, and run_kernel hands the radius on as it is.
 */
#include "kiv/ops/mask/blur_transparent_adjacent.h"
#include "kiv/base/assertion.h"
#include "kiv/ops/mask/blur_transparent_adjacent_planes.h"
#include "kiv/ops/mask/kernel_entries.h"
#include "kiv/base/exception.h"
#include "kiv/image/image_planes.h"
#include "kiv/base/profiling_timer.h"

namespace kiv {

namespace {

// The plane taken from img is the only image data handed on and nothing is copied back here, so
// the blur works in place. bpp must agree with the image, since the plane is read with that pixel
// size.
template <class Impl>
void run_kernel(image_unified<Impl>& img, int bpp, int radius, simd_build build)
{
    const byte_plane plane = plane_of(img);
    // The count is width x height x bpp, without the doubling used for the box blur: 100 x 50
    // pixels of 4 bytes count as 20000. The casts make the product 64-bit.
    profiling_timer timer(bpp == 1 ? "blur_transparent_adjacent_bpp1 total blur"
                                   : "blur_transparent_adjacent_bpp4 total blur",
                          false,
                          static_cast<uint64_t>(plane.width) * static_cast<uint64_t>(plane.height) *
                              static_cast<uint64_t>(bpp));
    blur_transparent_adjacent_planes(plane, bpp, radius, build, strip_runner_for(img));
    timer.lap("rows and columns");
}

} // namespace

// Called directly, this asserts the layout even for a radius of 0 or less; the members test the
// radius first and so never reach the assertion in that case.
template <class Impl>
void blur_transparent_adjacent_bpp1(image_unified<Impl>& img, int radius)
{
    KIV_ASSERT(img.bytes_per_pixel()==1);
    if (radius > 0)
        run_kernel(img, 1, radius, preferred_simd_build());
}

template <class Impl>
void blur_transparent_adjacent_bpp4(image_unified<Impl>& img, int radius)
{
    KIV_ASSERT(img.bytes_per_pixel()==4);
    if (radius > 0)
        run_kernel(img, 4, radius, preferred_simd_build());
}

// These are the only storage types the two templates are instantiated for here; another type needs
// its own line, because the bodies are in this unit.
template void blur_transparent_adjacent_bpp1(image_unified<image_simple<1, unsigned char>>&, int);
template void blur_transparent_adjacent_bpp1(image_unified<image_freeimage>&, int);
template void blur_transparent_adjacent_bpp4(image_unified<image_simple<4, unsigned char>>&, int);
template void blur_transparent_adjacent_bpp4(image_unified<image_crossbreed>&, int);
template void blur_transparent_adjacent_bpp4(image_unified<image_freeimage>&, int);

// The kernel entries: one build forced, on one storage type.
using simple1 = image_simple<1, unsigned char>;
using simple4 = image_simple<4, unsigned char>;
// run_kernel is passed by name, so it must be declared above. The aliases are needed because the
// comma in image_simple<4, unsigned char> would split the macro argument.
KIV_MASK_KERNEL_ENTRIES(run_kernel, blur_transparent_adjacent_bpp1_sse2_simple1,
                        blur_transparent_adjacent_bpp1_avx2_simple1, simple1, 1)
KIV_MASK_KERNEL_ENTRIES(run_kernel, blur_transparent_adjacent_bpp1_sse2_freeimage,
                        blur_transparent_adjacent_bpp1_avx2_freeimage, image_freeimage, 1)
KIV_MASK_KERNEL_ENTRIES(run_kernel, blur_transparent_adjacent_bpp4_sse2_simple4,
                        blur_transparent_adjacent_bpp4_avx2_simple4, simple4, 4)
KIV_MASK_KERNEL_ENTRIES(run_kernel, blur_transparent_adjacent_bpp4_sse2_crossbreed,
                        blur_transparent_adjacent_bpp4_avx2_crossbreed, image_crossbreed, 4)
KIV_MASK_KERNEL_ENTRIES(run_kernel, blur_transparent_adjacent_bpp4_sse2_freeimage,
                        blur_transparent_adjacent_bpp4_avx2_freeimage, image_freeimage, 4)

template <>
void image_unified<image_simple<1, unsigned char>>::blur_transparent_adjacent(int radius)
{
    if (radius > 0)
        blur_transparent_adjacent_bpp1(*this, radius);
}

template <>
void image_unified<image_simple<4, unsigned char>>::blur_transparent_adjacent(int radius)
{
    if (radius > 0)
        blur_transparent_adjacent_bpp4(*this, radius);
}

template <>
void image_unified<image_crossbreed>::blur_transparent_adjacent(int radius)
{
    if (radius > 0)
        blur_transparent_adjacent_bpp4(*this, radius);
}

template <>
void image_unified<image_freeimage>::blur_transparent_adjacent(int radius)
{
    // Tested before the depth, so a bitmap of an unsupported depth is left unchanged with radius 0
    // and throws only from radius 1.
    if (radius <= 0)
        return;
    // Integer division gives 1 for 8 bits and 4 for 32; 24 bits give 3 and end in the exception.
    const int b = bits_per_pixel() / 8;
    if (b == 1)
        blur_transparent_adjacent_bpp1(*this, radius);
    else if (b == 4)
        blur_transparent_adjacent_bpp4(*this, radius);
    else
        throw kiv::exception("ERROR: blur_transparent_adjacent currently only available for a bpp of 4.");
}

} // namespace kiv
