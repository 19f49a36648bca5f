/*
 * Builds the frame of sine, cosine and centre that the vector bodies also start from, and turns
 * rows one pixel at a time through the shared scalar routine.
 */
#include "kiv/ops/geometry/rotate_kernels.h"
#include "kiv/ops/geometry/rotate_pixel.h"
#include <cmath>

namespace kiv {

rotate_frame rotate_frame_for(int width, int height, float angle)
{
    rotate_frame f;
    ::sincosf(angle, &f.s, &f.c);
    f.ns = -f.s;
    // Odd sizes have a centre at a half: width 5 gives 2.5.
    f.cx = static_cast<float>(width) * 0.5f;
    f.cy = static_cast<float>(height) * 0.5f;
    f.w = width;
    f.h = height;
    return f;
}

void rotate_rows_reference(const byte_plane& src, const byte_plane& dst, int bpp, float angle, bool bilinear,
                           int first, int last)
{
    if (src.width <= 0 || src.height <= 0)
        return;
    const rotate_frame f = rotate_frame_for(src.width, src.height, angle);
    for (int y = first; y <= last; ++y)
        rotate_row_scalar(src, dst, bpp, f, y, 0, bilinear);
}

} // namespace kiv
