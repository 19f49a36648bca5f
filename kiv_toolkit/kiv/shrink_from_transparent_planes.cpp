/*
 * Filters a plane of one byte per pixel in place, with a rows pass from the image into a tightly
 * packed scratch plane and a columns pass from there back into the image.
 */
#include "kiv/shrink_from_transparent_planes.h"
#include <algorithm>
#include "kiv/scratch_block.h"

namespace kiv {

void shrink_from_transparent_planes(const byte_plane& image, int radius, simd_build build, const strip_runner& run)
{
    if (radius <= 0 || image.width <= 0 || image.height <= 0)
        return;
    // Past the longer side every window already spans its whole line.
    radius = std::min(radius, std::max(image.width, image.height));
    const shrink_from_transparent_passes& passes = shrink_from_transparent_passes_for(build);
    const size_t row_bytes = static_cast<size_t>(image.width);
    const scratch_block block = allocate_scratch_block(row_bytes * static_cast<size_t>(image.height));
    const byte_plane intermediate{block.get(), image.width, image.height, static_cast<std::ptrdiff_t>(row_bytes)};
    const QRect all(0, 0, image.width, image.height);
    // This run has to finish every row band before the next one starts, because a column band
    // reads the full height of the scratch plane.
    run(all, [&](QRect band) { passes.rows_bpp1(image, intermediate, radius, band.top(), band.bottom()); }, false);
    run(all, [&](QRect band) { passes.columns_bpp1(intermediate, image, radius, band.left(), band.right()); }, true);
}

} // namespace kiv
