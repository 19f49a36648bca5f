/*
 * Runs a rows pass and a columns pass over an image in place, by way of a whole temporary plane
 * that holds the result of the first.
 */
#include "kiv/simd/rows_then_columns.h"
#include "kiv/base/kept_block.h"
#include <cstring>

namespace kiv {

namespace {
void copy_rows(const byte_plane& from, const byte_plane& to, size_t row_bytes)
{
    // Row by row because the strides may differ; image bytes past row_bytes are not touched.
    for (int y = 0; y < from.height; ++y)
        std::memcpy(to.row(y), from.row(y), row_bytes);
}
} // namespace

void run_rows_then_columns(const byte_plane& image, int bytes_per_pixel, int radius, plane_pass rows,
                           plane_pass columns, const strip_runner& run)
{
    const size_t row_bytes = static_cast<size_t>(image.width) * static_cast<size_t>(bytes_per_pixel);
    // Kept between calls: a fresh plane per call costs more in page faults than the passes.
    const kept_block_lease block = lease_kept_block(row_bytes * static_cast<size_t>(image.height));
    const byte_plane temporary{block.get(), image.width, image.height, static_cast<std::ptrdiff_t>(row_bytes)};
    const QRect all(0, 0, image.width, image.height);

    // A null pass becomes a plain copy, so the columns still find their input and the image still
    // gets its result.
    if (rows)
        run(all, [&](QRect band) { rows(image, temporary, radius, band.top(), band.bottom()); }, false);
    else
        copy_rows(image, temporary, row_bytes);
    if (columns)
        run(all, [&](QRect band) { columns(temporary, image, radius, band.left(), band.right()); }, true);
    else
        copy_rows(temporary, image, row_bytes);
}

} // namespace kiv
