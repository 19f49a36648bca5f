#pragma once
// Band bodies of the rotation about the image centre on raw pixel rows, one
// per build: a plain scalar reference, a 4-wide SSE4.1 body and an 8-wide AVX2
// body. All three write the same bytes.
#include "kiv/simd/byte_plane.h"

namespace kiv {

// Rows first..last of dst, whole rows, take src (the same size; 1, 3 or 4
// bytes per pixel, channels independent) turned by angle radians about
// (W / 2, H / 2): target (x, y) samples source position
//   sx = cx + ((x - cx) * cos + (y - cy) * sin), sy = cy + ((y - cy) * cos + (x - cx) * -sin),
// nearest (rounded, ties to even) or bilinear, positions limited to the image
// so uncovered places repeat the nearest edge pixel.
// The AVX2 body reads 1-byte sources with 32-bit gathers: three readable bytes
// must follow the last source pixel (image_simple keeps 32 spare bytes).
using rotate_pass = void (*)(const byte_plane& src, const byte_plane& dst, int bpp, float angle, bool bilinear,
                             int first, int last);

void rotate_rows_reference(const byte_plane& src, const byte_plane& dst, int bpp, float angle, bool bilinear,
                           int first, int last);
void rotate_rows_sse2(const byte_plane& src, const byte_plane& dst, int bpp, float angle, bool bilinear, int first,
                      int last);
void rotate_rows_avx2(const byte_plane& src, const byte_plane& dst, int bpp, float angle, bool bilinear, int first,
                      int last);

inline rotate_pass rotate_pass_for(simd_build build)
{
    switch (build) {
    case simd_build::reference: return rotate_rows_reference;
    case simd_build::avx2: return rotate_rows_avx2;
    default: return rotate_rows_sse2;
    }
}

} // namespace kiv
