#pragma once
// Strip passes of the blur next to transparency on raw pixel rows, one set per
// build. Transparent pixels (a 1-byte 0, or alpha 0) stay as they are; an opaque
// pixel gets a box average of its window stretched so that a half transparent
// window gives 0 and a wholly opaque one 255. 4-byte pixels only change alpha.
// Rows pass: rows first..last of the image src into the intermediate dst.
// Columns pass: columns first..last of the intermediate src into the image dst.
#include "kiv/ops/mask/alpha_stretch.h"
#include "kiv/simd/fused_rows_columns.h"

namespace kiv {

struct blur_transparent_adjacent_passes {
    plane_pass rows_bpp1;
    plane_pass columns_bpp1;
    plane_pass rows_bpp4;
    plane_pass columns_bpp4;
    // The columns passes of the one-pass form; null where a build has none.
    band_stream stream_bpp1;
    band_stream stream_bpp4;
};

extern const blur_transparent_adjacent_passes blur_transparent_adjacent_reference_passes;
extern const blur_transparent_adjacent_passes blur_transparent_adjacent_sse2_passes;
extern const blur_transparent_adjacent_passes blur_transparent_adjacent_avx2_passes;

inline const blur_transparent_adjacent_passes& blur_transparent_adjacent_passes_for(simd_build build)
{
    switch (build) {
    case simd_build::reference: return blur_transparent_adjacent_reference_passes;
    case simd_build::avx2: return blur_transparent_adjacent_avx2_passes;
    default: return blur_transparent_adjacent_sse2_passes;
    }
}

// Up to this radius the 1-byte rows passes add the window's pixels directly
// (direct_row_sums_*) instead of carrying running sums through transposes.
constexpr int blur_transparent_adjacent_direct_rows_max_radius = 2;

// The largest radius whose window sums fit the kernels' 32-bit sums.
constexpr int blur_transparent_adjacent_max_radius = 4000000;

// The stretch factors, each rounded to single precision where it is formed:
// row factor f, column offset h and factor k (1-byte), and the alpha stretch
// (4-byte, where the sum less d is scaled in both passes).
struct blur_transparent_adjacent_factors {
    float f, h, k;
    alpha_stretch_factors alpha;
    explicit blur_transparent_adjacent_factors(int r) : alpha(r)
    {
        const float e = static_cast<float>(255 * (2 * r + 1)); // the sum of a wholly opaque window
        f = 255.0f / e;
        h = 0.5f * e;
        k = 255.0f / (e - h);
    }
};

} // namespace kiv
