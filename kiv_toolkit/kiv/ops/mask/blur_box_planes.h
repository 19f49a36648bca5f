#pragma once
// The box blur of one image held as raw pixel rows: a rows pass into a
// temporary plane and a columns pass back, each cut into strips; or, where
// kiv::fused_pass_pays, both in one pass over the image.
#include "kiv/ops/mask/blur_box_kernels.h"

namespace kiv {

// bytes_per_pixel 1 or 4. With one flag only, the other pass is replaced by a
// copy, so the image keeps its own buffer (and whatever belongs to it).
// Throws kiv::exception for a radius whose sums would not fit 32 bits; call
// it on the caller's thread, before any strip runs.
void blur_box_planes(const byte_plane& image, int bytes_per_pixel, int radius, bool horizontal, bool vertical,
                     simd_build build, const strip_runner& run, mask_route route = mask_route::automatic);

} // namespace kiv
