/*
 * Turns one shrink request into a pair of passes and a way of running them. Requests with nothing
 * to do return first and unsupported pixel sizes throw, both before a pass runs. The pixel size
 * and the radius then select a rows pass with its matching columns pass or stream from the build's
 * table. The runners receive these with the image and the caller's strip runner.
 */
#include "kiv/ops/mask/shrink_from_transparent_planes.h"
#include "kiv/base/exception.h"
#include "kiv/simd/fused_rows_columns.h"
#include "kiv/simd/rows_then_columns.h"
#include <algorithm>

namespace kiv {

void shrink_from_transparent_planes(const byte_plane& image, int bytes_per_pixel, int radius, simd_build build,
                                    const strip_runner& run, mask_route route)
{
    if (radius <= 0 || image.width <= 0 || image.height <= 0)
        return;
    if (bytes_per_pixel != 1 && bytes_per_pixel != 4)
        throw kiv::exception("ERROR: shrink_from_transparent currently only available for a bpp of 1.");
    const shrink_from_transparent_passes& passes = shrink_from_transparent_passes_for(build);
    // A null stream overrides even mask_route::fused, so a build without one takes the two
    // separate passes.
    auto choose = [&](band_stream stream) {
        return stream && (route == mask_route::fused ||
                          (route == mask_route::automatic && fused_pass_pays(image, radius)));
    };
    if (bytes_per_pixel == 4) {
        // The alpha sums count every repeated border pixel, so the radius stays as given.
        if (radius > alpha_stretch_max_radius)
            throw kiv::exception("ERROR: shrink_from_transparent radius too large.");
        if (choose(passes.stream_bpp4))
            run_fused_rows_columns(image, 4, radius, passes.rows_bpp4, passes.stream_bpp4, run);
        else
            run_rows_then_columns(image, 4, radius, passes.rows_bpp4, passes.columns_bpp4, run);
        return;
    }
    // Past the longer side every window already spans its whole line.
    radius = std::min(radius, std::max(image.width, image.height));
    // Tested after the limit above: radius 5000 on a 6 x 8 image becomes 8 and still takes the
    // direct passes.
    const bool small = radius <= shrink_direct_max_radius;
    const band_stream stream = small ? passes.stream_small : passes.stream;
    if (choose(stream)) {
        run_fused_rows_columns(image, 1, radius, small ? passes.rows_small : passes.rows_bpp1, stream, run);
        return;
    }
    run_rows_then_columns(image, 1, radius, small ? passes.rows_small : passes.rows_bpp1,
                          small ? passes.columns_small : passes.columns_bpp1, run);
}

} // namespace kiv
