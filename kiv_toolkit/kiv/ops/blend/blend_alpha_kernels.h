#pragma once
// The per-pixel alpha blend shared by the builds of kiv::image_blend_alpha:
// foreground over background, colours not premultiplied,
//   colour = floor((f * af + b * (255 - af)) / 255)
//   alpha  = 255 - floor((255 - af) * (255 - ab) / 255).
// The vector builds work on blocks of pixels in 16-bit lanes and finish the
// range pixel by pixel; they give exactly the plain build's bytes.
#include "kiv/image/pixel.h"
#include "kiv/simd/byte_plane.h"
#include <cstddef>

namespace kiv {

inline pixel_argb blend_alpha_pixel(pixel_argb fg, pixel_argb bg)
{
    const unsigned af = fg >> 24, ab = bg >> 24;
    pixel_argb out = (255u - (255u - af) * (255u - ab) / 255u) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned f = (fg >> shift) & 255u, b = (bg >> shift) & 255u;
        out |= ((f * af + b * (255u - af)) / 255u) << shift;
    }
    return out;
}

void blend_alpha_reference(const pixel_argb* fg, const pixel_argb* bg, pixel_argb* out, size_t n);
void blend_alpha_sse2(const pixel_argb* fg, const pixel_argb* bg, pixel_argb* out, size_t n);
void blend_alpha_avx2(const pixel_argb* fg, const pixel_argb* bg, pixel_argb* out, size_t n);

// The build's kernel over n pixels (out may be fg or bg).
void blend_alpha_pixels(const pixel_argb* fg, const pixel_argb* bg, pixel_argb* out, size_t n, simd_build build);

} // namespace kiv
