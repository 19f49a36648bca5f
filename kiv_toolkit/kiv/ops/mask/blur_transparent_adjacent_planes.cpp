/*
 * Checks the image and radius, then drives one build's strip passes over the pixels by one of two
 * routes. The fused route pairs the rows pass with a streamed columns pass; the other uses
 * separate rows and columns passes. Both routes share the same rows pass.
 */
#include "kiv/ops/mask/blur_transparent_adjacent_planes.h"
#include "kiv/base/exception.h"
#include "kiv/simd/fused_rows_columns.h"
#include "kiv/simd/rows_then_columns.h"

namespace kiv {

void blur_transparent_adjacent_planes(const byte_plane& image, int bytes_per_pixel, int radius, simd_build build,
                                      const strip_runner& run, mask_route route)
{
    if (radius <= 0 || image.width <= 0 || image.height <= 0)
        return;
    if (bytes_per_pixel != 1 && bytes_per_pixel != 4)
        throw kiv::exception("ERROR: blur_transparent_adjacent currently only available for a bpp of 4.");
    // At the limit a wholly opaque window sums to 255 * 8000001 = 2040000255, still below
    // 2147483647.
    if (radius > blur_transparent_adjacent_max_radius)
        throw kiv::exception("ERROR: blur_transparent_adjacent radius too large.");
    const blur_transparent_adjacent_passes& passes = blur_transparent_adjacent_passes_for(build);
    const band_stream stream = bytes_per_pixel == 1 ? passes.stream_bpp1 : passes.stream_bpp4;
    const bool fused =
        route == mask_route::fused || (route == mask_route::automatic && fused_pass_pays(image, radius));
    // A build with null stream entries, such as the reference one, takes the two-pass route even
    // when fused is asked for.
    if (fused && stream) {
        run_fused_rows_columns(image, bytes_per_pixel, radius,
                               bytes_per_pixel == 1 ? passes.rows_bpp1 : passes.rows_bpp4, stream, run);
        return;
    }
    run_rows_then_columns(image, bytes_per_pixel, radius, bytes_per_pixel == 1 ? passes.rows_bpp1 : passes.rows_bpp4,
                          bytes_per_pixel == 1 ? passes.columns_bpp1 : passes.columns_bpp4, run);
}

} // namespace kiv
