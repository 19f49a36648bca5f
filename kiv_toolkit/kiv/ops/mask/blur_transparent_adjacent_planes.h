#pragma once
// The blur next to transparency of one image held as raw pixel rows: a rows
// pass into a private plane and a columns pass back into the image, or,
// where kiv::fused_pass_pays, both in one pass over the image.
#include "kiv/ops/mask/blur_transparent_adjacent_kernels.h"

namespace kiv {

// bytes_per_pixel 1 or 4. radius <= 0 changes nothing. Throws kiv::exception
// for a radius whose sums would not fit 32 bits, before anything is written.
void blur_transparent_adjacent_planes(const byte_plane& image, int bytes_per_pixel, int radius, simd_build build,
                                      const strip_runner& run, mask_route route = mask_route::automatic);

} // namespace kiv
