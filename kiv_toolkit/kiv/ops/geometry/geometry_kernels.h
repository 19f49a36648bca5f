#pragma once
// Band bodies of fill, translation, nearest-neighbour and bilinear scaling on
// raw pixel rows (1, 3 or 4 bytes per pixel, channels handled independently).
// Each writes only the rows (or columns) of its band and reads only its
// source, so bands can run side by side; none allocates or throws.
#include "kiv/simd/byte_plane.h"
#include <cstdint>

namespace kiv::geometry {

// Every pixel of rows first..last of dst takes the bpp bytes of value. Long
// rows of 1- and 4-byte pixels go out in streaming stores, fenced before the
// function returns so the band is visible once it counts as done.
void fill_rows(const byte_plane& dst, int bpp, const unsigned char* value, int first, int last);

// Rows first..last of dst: pixel (x, y) takes source pixel (x + dx, y - dy)
// where that lies inside src (same size as dst); other pixels are left alone.
void translate_rows(const byte_plane& src, const byte_plane& dst, int bpp, int dx, int dy, int first, int last);

// Nearest-neighbour resize, rows first..last of dst: source column
// trunc(x * (sw / tw)) (single precision), row likewise, limited to the source.
void scale_nearest_rows(const byte_plane& src, const byte_plane& dst, int bpp, int first, int last);

// The same with the position rounded half up: trunc(x * (sw / tw) + 0.5).
void scale_nearest_rounded_rows(const byte_plane& src, const byte_plane& dst, int bpp, int first, int last);

// The same in 10-bit fixed point: k = sw * 1024 / tw, column (x * k + 512) / 1024.
void scale_nearest_fixed_rows(const byte_plane& src, const byte_plane& dst, int bpp, int first, int last);

// Window sampling, rows first..last of dst: pixel (x, y) takes source pixel
// (trunc(x * scale + offset_x), trunc(y * scale + offset_y)) when that lies in
// the source; other pixels are left alone.
void scale_translate_rows(const byte_plane& src, const byte_plane& dst, int bpp, int offset_x, int offset_y,
                          float scale, int first, int last);

// Bilinear enlarging with 8-bit weights, rows first..last of dst.
// 1 byte per pixel: positions in 1/1024 pixel, about 0.47 pixel up and left
// of x * sw / tw. 4 bytes per pixel: positions x * sw / tw exactly.
// Neighbours beyond the last column or row are that column or row itself.
void enlarge_rows_bpp1(const byte_plane& src, const byte_plane& dst, int first, int last);
void enlarge_rows_bpp4(const byte_plane& src, const byte_plane& dst, int first, int last);

// Area-average reduction, first along rows (src sw x sh into mid tw x sh,
// rows first..last), then along columns (mid into dst tw x th, columns
// first..last). Means are rounded half away from zero.
// Four float lanes at a time (area_reduce.cpp); the plain scalar references
// (area_reduce_reference.cpp) give the same bytes.
void shrink_rows(const byte_plane& src, const byte_plane& mid, int bpp, int first, int last);
void shrink_columns(const byte_plane& mid, const byte_plane& dst, int bpp, int first, int last);
void shrink_rows_reference(const byte_plane& src, const byte_plane& mid, int bpp, int first, int last);
void shrink_columns_reference(const byte_plane& mid, const byte_plane& dst, int bpp, int first, int last);

} // namespace kiv::geometry
