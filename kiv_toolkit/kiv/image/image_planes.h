#pragma once
// Raw row views of the storage types, and the strip driver of each type, for
// the kernels written against kiv::byte_plane.
#include "kiv/simd/byte_plane.h"
#include "kiv/image/image_unified.h"

namespace kiv {

// The image's pixel rows: row 0's first byte and the distance between rows
// (FreeImage scan lines are padded to a multiple of 4 bytes).
template <class Impl>
byte_plane plane_of(image_unified<Impl>& img)
{
    using rows = image_rows<Impl>;
    byte_plane p;
    p.width = rows::width(img);
    p.height = rows::height(img);
    if (p.width <= 0 || p.height <= 0)
        return byte_plane{};
    p.data = rows::row(img, 0);
    p.stride = p.height > 1 ? rows::row(img, 1) - p.data
                            : static_cast<std::ptrdiff_t>(p.width) * rows::bytes_per_pixel(img);
    return p;
}

// Bands run on the worker pool of this image type's driver.
template <class Impl>
strip_runner strip_runner_for(image_unified<Impl>& img)
{
    return [&img](const QRect& area, const std::function<void(QRect)>& body, bool by_columns) {
        image_threaded_process<Impl, 0>(
            img, area, [&body](image_unified<Impl>&, QRect band) { body(band); }, by_columns);
    };
}

} // namespace kiv
