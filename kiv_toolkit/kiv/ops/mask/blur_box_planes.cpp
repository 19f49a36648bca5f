/*
 * Checks a blur request, picks the pass table of the wanted build and runs it as one fused pass or
 * as rows then columns. Both exceptions are thrown before run is used, so the image is still
 * unchanged then.
 */
#include "kiv/ops/mask/blur_box_planes.h"
#include "kiv/base/exception.h"
#include "kiv/simd/fused_rows_columns.h"
#include "kiv/simd/rows_then_columns.h"

namespace kiv {

void blur_box_planes(const byte_plane& image, int bytes_per_pixel, int radius, bool horizontal, bool vertical,
                     simd_build build, const strip_runner& run, mask_route route)
{
    // Requests with nothing to do return before the limits are checked, so an empty image never
    // throws.
    if (radius <= 0 || (!horizontal && !vertical) || image.width <= 0 || image.height <= 0)
        return;
    if (radius > blur_box_max_radius)
        throw kiv::exception("ERROR: box blur radius too large.");
    if (bytes_per_pixel != 1 && bytes_per_pixel != 4)
        throw kiv::exception("ERROR: box blur currently only available for a bpp of 1 or 4.");

    const blur_box_passes& passes = blur_box_passes_for(build);
    const bool fused = route == mask_route::fused ||
                       (route == mask_route::automatic && fused_pass_pays(image, radius));
    // A forced fused route still falls through to two passes when one direction is off or the
    // build has no stream, as with the reference build.
    if (fused && horizontal && vertical && passes.stream) {
        run_fused_rows_columns(image, bytes_per_pixel, radius,
                               bytes_per_pixel == 1 ? passes.rows_bpp1 : passes.rows_bpp4, passes.stream, run);
        return;
    }
    run_rows_then_columns(image, bytes_per_pixel, radius,
                          horizontal ? (bytes_per_pixel == 1 ? passes.rows_bpp1 : passes.rows_bpp4) : nullptr,
                          vertical ? (bytes_per_pixel == 1 ? passes.columns_bpp1 : passes.columns_bpp4) : nullptr,
                          run);
}

} // namespace kiv
