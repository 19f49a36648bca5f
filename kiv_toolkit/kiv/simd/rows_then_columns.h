#pragma once
// The two strip passes of a separable mask kernel, carried out through a
// temporary plane: rows of the image into it, then columns of it back.
#include "kiv/simd/byte_plane.h"

namespace kiv {

// `rows` reads the image and writes the temporary plane, `columns` reads that
// and writes the image, each cut into strips by `run`. A null pass is replaced
// by a copy, so the result always lands in the image's own buffer.
void run_rows_then_columns(const byte_plane& image, int bytes_per_pixel, int radius, plane_pass rows,
                           plane_pass columns, const strip_runner& run);

} // namespace kiv
