/*
 * Connects the image types to the shrink that works on raw pixel planes. A member call with a
 * positive radius either throws for a layout that is not one byte per pixel or goes to the
 * dispatcher, which picks the preferred build. The dispatcher and the entries that force a build
 * meet in run_kernel, which views the image as a plane, runs the shrink in strips and times it.
 */
#include "kiv/ops/mask/shrink_from_transparent.h"
#include "kiv/base/assertion.h"
#include "kiv/base/exception.h"
#include "kiv/image/image_planes.h"
#include "kiv/base/profiling_timer.h"
#include "kiv/ops/mask/shrink_from_transparent_planes.h"

namespace kiv {

namespace {

const char* const layout_error = "ERROR: shrink_from_transparent currently only available for a bpp of 1.";

template <class Impl>
void run_kernel(image_unified<Impl>& img, int radius, simd_build build)
{
    const byte_plane plane = plane_of(img);
    // Both sizes are widened before the multiplication, so the pixel count of a very large image
    // does not overflow an int.
    profiling_timer timer("shrink_from_transparent_bpp1 total shrink", false,
                          static_cast<uint64_t>(plane.width) * static_cast<uint64_t>(plane.height));
    shrink_from_transparent_planes(plane, radius, build, strip_runner_for(img));
    timer.lap("rows and columns");
}

} // namespace

template <class Impl>
void shrink_from_transparent_bpp1(image_unified<Impl>& img, int radius)
{
    KIV_ASSERT(img.bytes_per_pixel()==1);
    if (radius <= 0)
        return;
    run_kernel(img, radius, preferred_simd_build());
}

// The header declares these instantiations extern and the template body is only in this source
// file, so they must be made here for other sources to link.
template void shrink_from_transparent_bpp1(image_unified<image_simple<1, unsigned char>>&, int);
template void shrink_from_transparent_bpp1(image_unified<image_freeimage>&, int);

void shrink_from_transparent_bpp1_sse2_simple1(image_unified<image_simple<1, unsigned char>>& img, int radius)
{
    run_kernel(img, radius, simd_build::sse2);
}
// Forces the AVX2 build without asking preferred_simd_build, so the caller must know that the
// processor supports it.
void shrink_from_transparent_bpp1_avx2_simple1(image_unified<image_simple<1, unsigned char>>& img, int radius)
{
    run_kernel(img, radius, simd_build::avx2);
}
void shrink_from_transparent_bpp1_sse2_freeimage(image_unified<image_freeimage>& img, int radius)
{
    run_kernel(img, radius, simd_build::sse2);
}
void shrink_from_transparent_bpp1_avx2_freeimage(image_unified<image_freeimage>& img, int radius)
{
    run_kernel(img, radius, simd_build::avx2);
}

template <>
void image_unified<image_simple<1, unsigned char>>::shrink_from_transparent(int radius)
{
    if (radius > 0)
        shrink_from_transparent_bpp1(*this, radius);
}

template <>
void image_unified<image_simple<4, unsigned char>>::shrink_from_transparent(int radius)
{
    if (radius > 0)
        throw kiv::exception(layout_error);
}

template <>
void image_unified<image_crossbreed>::shrink_from_transparent(int radius)
{
    if (radius > 0)
        throw kiv::exception(layout_error);
}

template <>
void image_unified<image_freeimage>::shrink_from_transparent(int radius)
{
    // Tested before the depth, so a radius of 0 or less returns quietly for images of unsupported
    // depth too.
    if (radius <= 0)
        return;
    // Whole-number division: 8 bits give 1 and pass, while 32 give 4 and 4 give 0, and both throw.
    if (bits_per_pixel() / 8 != 1)
        throw kiv::exception(layout_error);
    shrink_from_transparent_bpp1(*this, radius);
}

} // namespace kiv
