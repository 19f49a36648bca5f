/*
 * Blends pixel by pixel in plain integer arithmetic, and picks the kernel once per call, outside
 * the pixel loop.
 */
#include "kiv/ops/blend/blend_alpha_kernels.h"

namespace kiv {

void blend_alpha_reference(const pixel_argb* fg, const pixel_argb* bg, pixel_argb* out, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = blend_alpha_pixel(fg[i], bg[i]);
}

void blend_alpha_pixels(const pixel_argb* fg, const pixel_argb* bg, pixel_argb* out, size_t n, simd_build build)
{
    switch (build) {
    case simd_build::avx2: blend_alpha_avx2(fg, bg, out, n); break;
    case simd_build::sse2: blend_alpha_sse2(fg, bg, out, n); break;
    // A build with no case of its own gets the plain loop.
    default: blend_alpha_reference(fg, bg, out, n); break;
    }
}

} // namespace kiv
