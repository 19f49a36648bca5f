#pragma once
// Tent-kernel blur of 4-byte pixels on the calling thread: each channel of each
// pixel becomes floor(sum of (r + 1 - |k|) * p[i + k] / (r + 1)^2), first along
// the row, then along the column, pixels beyond the border repeating it.
#include "kiv/byte_plane.h"

namespace kiv {

// Above this radius the working storage alone would outgrow any photo.
constexpr int stack_blur_max_radius = 1000000;

// radius <= 0 changes nothing; a radius above stack_blur_max_radius throws
// kiv::exception before anything is written.
void stack_blur_bpp4(const byte_plane& image, int radius);

} // namespace kiv
