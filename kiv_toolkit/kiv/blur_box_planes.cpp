/*
 * Blurs an image in place through a packed temporary plane of the same size. The row step goes
 * from image to temporary and the column step goes back, each cut into bands by the caller's
 * runner. A direction that is switched off becomes a plain copy, so the result still ends up in
 * the image.
 */
#include "kiv/blur_box_planes.h"
#include "kiv/exception.h"
#include <cstring>
#include "kiv/scratch_block.h"

namespace kiv {

namespace {
void copy_rows(const byte_plane& from, const byte_plane& to, size_t row_bytes)
{
    // Row by row, because the two planes may have different strides.
    for (int y = 0; y < from.height; ++y)
        std::memcpy(to.row(y), from.row(y), row_bytes);
}
} // namespace

void blur_box_planes(const byte_plane& image, int bytes_per_pixel, int radius, bool horizontal, bool vertical,
                     simd_build build, const strip_runner& run)
{
    // Nothing to do is settled first, so a zero radius returns quietly even with an unsupported
    // pixel size.
    if (radius <= 0 || (!horizontal && !vertical) || image.width <= 0 || image.height <= 0)
        return;
    if (radius > blur_box_max_radius)
        throw kiv::exception("ERROR: box blur radius too large.");
    if (bytes_per_pixel != 1 && bytes_per_pixel != 4)
        throw kiv::exception("ERROR: box blur currently only available for a bpp of 1 or 4.");

    const blur_box_passes& passes = blur_box_passes_for(build);
    const plane_pass rows = bytes_per_pixel == 1 ? passes.rows_bpp1 : passes.rows_bpp4;
    const plane_pass columns = bytes_per_pixel == 1 ? passes.columns_bpp1 : passes.columns_bpp4;

    const size_t row_bytes = static_cast<size_t>(image.width) * static_cast<size_t>(bytes_per_pixel);
    const scratch_block block = allocate_scratch_block(row_bytes * static_cast<size_t>(image.height));
    const byte_plane temporary{block.get(), image.width, image.height, static_cast<std::ptrdiff_t>(row_bytes)};
    const QRect all(0, 0, image.width, image.height);

    // The runner must finish every band before it returns, since the column step reads rows from
    // all of them. QRect's bottom() and right() are inclusive, so the passes receive the last row
    // or column itself.
    if (horizontal)
        run(all, [&](QRect band) { rows(image, temporary, radius, band.top(), band.bottom()); }, false);
    else
        copy_rows(image, temporary, row_bytes);
    if (vertical)
        run(all, [&](QRect band) { columns(temporary, image, radius, band.left(), band.right()); }, true);
    else
        copy_rows(temporary, image, row_bytes);
}

} // namespace kiv
