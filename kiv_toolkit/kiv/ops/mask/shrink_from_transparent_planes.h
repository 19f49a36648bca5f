#pragma once
// The shrink from transparency of one image held as raw pixel rows: a rows
// pass into a private plane and a columns pass back into the image, or, where
// kiv::fused_pass_pays, both in one pass over the image.
#include "kiv/ops/mask/shrink_from_transparent_kernels.h"

namespace kiv {

// 1-byte pixels: every pixel with a 0 within `radius` rows and columns
// becomes 0; every other pixel keeps its value. 4-byte pixels (B, G, R, A),
// the alpha form: the alpha of every pixel that is not transparent becomes the
// stretch of its row window's alpha sum, then of its column window's, so an
// opaque area ends in a ramp about `radius` pixels wide inside its edge; blue,
// green and red never change and a transparent pixel stays transparent.
// radius <= 0 changes nothing. Throws kiv::exception (before anything is
// written) for other pixel sizes and, in the alpha form, for a radius above
// alpha_stretch_max_radius.
void shrink_from_transparent_planes(const byte_plane& image, int bytes_per_pixel, int radius, simd_build build,
                                    const strip_runner& run, mask_route route = mask_route::automatic);

} // namespace kiv
