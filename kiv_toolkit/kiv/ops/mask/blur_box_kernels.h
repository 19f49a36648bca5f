#pragma once
// Strip passes of the box blur on raw pixel rows, one set per build. A rows
// pass blurs rows first..last of src along the row into dst; a columns pass
// blurs pixel columns first..last of src down the column into dst (the whole
// height). Every pass writes the mean of the 2r + 1 pixels around each pixel,
// pixels beyond the line repeating its end pixel, rounded to the nearest
// integer; every build gives the same bytes.
#include "kiv/simd/fused_rows_columns.h"

namespace kiv {

struct blur_box_passes {
    plane_pass rows_bpp1;
    plane_pass columns_bpp1;
    plane_pass rows_bpp4;
    plane_pass columns_bpp4;
    // The columns pass of the one-pass form (either depth: every byte is a
    // lane); null where a build has none.
    band_stream stream;
};

extern const blur_box_passes blur_box_reference_passes;
extern const blur_box_passes blur_box_sse2_passes;
extern const blur_box_passes blur_box_avx2_passes;

inline const blur_box_passes& blur_box_passes_for(simd_build build)
{
    switch (build) {
    case simd_build::reference: return blur_box_reference_passes;
    case simd_build::avx2: return blur_box_avx2_passes;
    default: return blur_box_sse2_passes;
    }
}

// Up to this radius the rows passes add the window's pixels directly
// (direct_row_sums_*) instead of carrying running sums through transposes.
constexpr int blur_box_direct_rows_max_radius = 2;

// The largest radius whose window sums fit the kernels' 32-bit sums.
constexpr int blur_box_max_radius = 4000000;

// Above this radius the single-precision quotient could round the wrong way;
// the kernels switch to double precision there.
constexpr int blur_box_max_float_radius = 8000;

} // namespace kiv
