/*
 * Runs a two-pass filter over an image in place: rows from the image into a packed scratch plane,
 * then columns from there back into the image. The pass functions are picked by simd build and by
 * pixel size, one or four bytes. The caller's runner decides how each pass is cut into bands.
 */
#include "kiv/blur_transparent_adjacent_planes.h"
#include "kiv/exception.h"
#include "kiv/scratch_block.h"

namespace kiv {

void blur_transparent_adjacent_planes(const byte_plane& image, int bytes_per_pixel, int radius, simd_build build,
                                      const strip_runner& run)
{
    if (radius <= 0 || image.width <= 0 || image.height <= 0)
        return;
    if (bytes_per_pixel != 1 && bytes_per_pixel != 4)
        throw kiv::exception("ERROR: blur_transparent_adjacent currently only available for a bpp of 4.");
    if (radius > blur_transparent_adjacent_max_radius)
        throw kiv::exception("ERROR: blur_transparent_adjacent radius too large.");
    const blur_transparent_adjacent_passes& passes = blur_transparent_adjacent_passes_for(build);
    const plane_pass rows = bytes_per_pixel == 1 ? passes.rows_bpp1 : passes.rows_bpp4;
    const plane_pass columns = bytes_per_pixel == 1 ? passes.columns_bpp1 : passes.columns_bpp4;
    const size_t row_bytes = static_cast<size_t>(image.width) * static_cast<size_t>(bytes_per_pixel);
    const scratch_block block = allocate_scratch_block(row_bytes * static_cast<size_t>(image.height));
    const byte_plane intermediate{block.get(), image.width, image.height, static_cast<std::ptrdiff_t>(row_bytes)};
    const QRect all(0, 0, image.width, image.height);
    // All row bands must be done when this call returns, because a column band reads the scratch
    // plane over its full height. Band ends are inclusive, as QRect defines them.
    run(all, [&](QRect band) { rows(image, intermediate, radius, band.top(), band.bottom()); }, false);
    run(all, [&](QRect band) { columns(intermediate, image, radius, band.left(), band.right()); }, true);
}

} // namespace kiv
