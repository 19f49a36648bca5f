#pragma once
// The shrink from transparency of one 1-byte image held as raw pixel rows: a
// rows pass into a private plane and a columns pass back into the image, or,
// where kiv::fused_pass_pays, both in one pass over the image.
#include "kiv/ops/mask/shrink_from_transparent_kernels.h"

namespace kiv {

// Every pixel with a 0 within `radius` rows and columns becomes 0; every other
// pixel keeps its value. radius <= 0 changes nothing.
void shrink_from_transparent_planes(const byte_plane& image, int radius, simd_build build, const strip_runner& run,
                                    mask_route route = mask_route::automatic);

} // namespace kiv
