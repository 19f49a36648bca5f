#include "kiv/ops/mask/shrink_from_transparent_planes.h"
#include "kiv/simd/fused_rows_columns.h"
#include "kiv/simd/rows_then_columns.h"
#include <algorithm>

namespace kiv {

void shrink_from_transparent_planes(const byte_plane& image, int radius, simd_build build, const strip_runner& run,
                                    mask_route route)
{
    if (radius <= 0 || image.width <= 0 || image.height <= 0)
        return;
    // Past the longer side every window already spans its whole line.
    radius = std::min(radius, std::max(image.width, image.height));
    const shrink_from_transparent_passes& passes = shrink_from_transparent_passes_for(build);
    const bool small = radius <= shrink_direct_max_radius;
    const band_stream stream = small ? passes.stream_small : passes.stream;
    const bool fused =
        route == mask_route::fused || (route == mask_route::automatic && fused_pass_pays(image, radius));
    if (fused && stream) {
        run_fused_rows_columns(image, 1, radius, small ? passes.rows_small : passes.rows_bpp1, stream, run);
        return;
    }
    run_rows_then_columns(image, 1, radius, small ? passes.rows_small : passes.rows_bpp1,
                          small ? passes.columns_small : passes.columns_bpp1, run);
}

} // namespace kiv
