#pragma once
// Strip passes of the shrink from transparency on raw pixel rows, one set per
// build. 1-byte: the rows pass writes 255 into dst where the row window of
// radius r around a pixel of src holds no 0, else 0 (rows first..last, every
// column). The columns pass reads that plane as src and sets the image dst to
// 0 wherever the column window of src holds a 0, leaving every other pixel as
// it was (columns first..last, every row). 4-byte, the alpha form: both passes
// write the alpha stretch (kiv/ops/mask/alpha_stretch.h) of the window's alpha
// sum, rounded to nearest, and copy the pixels whose alpha in their source is
// 0, so that a pixel once transparent stays so. Windows are clamped at the
// border.
#include "kiv/ops/mask/alpha_stretch.h"
#include "kiv/simd/fused_rows_columns.h"

namespace kiv {

struct shrink_from_transparent_passes {
    plane_pass rows_bpp1;
    plane_pass columns_bpp1;
    // The same two passes for radii up to shrink_direct_max_radius, reading
    // the 2r + 1 bytes of each window directly (no running counts, no
    // transposing); same bytes as the passes above.
    plane_pass rows_small;
    plane_pass columns_small;
    // The columns passes of the one-pass form, after rows_bpp1 and after
    // rows_small; null where a build has none.
    band_stream stream;
    band_stream stream_small;
    // The alpha form: rows and columns passes and the one-pass columns.
    plane_pass rows_bpp4;
    plane_pass columns_bpp4;
    band_stream stream_bpp4;
};

// Up to this radius the running counts fit 16-bit lanes (a window of 2r + 1
// pixels counts at most 2r + 1 zeros); above it they take 32 bits.
constexpr int shrink_count16_max_radius = 16383;

// Up to this radius the direct passes beat the running counts.
constexpr int shrink_direct_max_radius = 8;

extern const shrink_from_transparent_passes shrink_from_transparent_reference_passes;
extern const shrink_from_transparent_passes shrink_from_transparent_sse2_passes;
extern const shrink_from_transparent_passes shrink_from_transparent_avx2_passes;

inline const shrink_from_transparent_passes& shrink_from_transparent_passes_for(simd_build build)
{
    switch (build) {
    case simd_build::reference: return shrink_from_transparent_reference_passes;
    case simd_build::avx2: return shrink_from_transparent_avx2_passes;
    default: return shrink_from_transparent_sse2_passes;
    }
}

} // namespace kiv
