#pragma once
// The 256-bin key-colour (or brightness) distribution of a photo, in the order
// the black/white point widget draws it, with a proposed white and black point
// for the key mask's tone curve.
#include "kiv/image/image_unified.h"
#include "kiv/image/pixel.h"
#include <array>
#include <cstdint>
#include <vector>

namespace kiv {

class color_histogram {
public:
    // Bin j: share of the pixels whose value is 255 - j (bin 0 = strongest key
    // colour), divided by the largest share after a successful calculation.
    std::vector<float> bins;
    // Fractions of the track; kept as they were when a calculation finds no
    // pair of points.
    float suggested_white = 0.0f;
    float suggested_black = 0.0f;

    color_histogram();

    // Key excess of each pixel of a 32-bit photo (B, G, R, A in memory); key 1
    // red, 2 green, anything else blue. Any other depth is refused with a
    // warning and leaves everything as it was.
    void calculate_chroma(const image_unified<image_freeimage>& image, int key);
    void calculate_chroma(image_access<const pixel_argb> image, int key);
    // The grey value of each byte.
    void calculate_w8(image_access<pixel_w> image);
    // The brightness (R + G + B) / 3 of each 32-bit pixel.
    void calculate_argb32(image_access<pixel_argb> image);

    using counts = std::array<std::uint64_t, 256>;

private:
    // Shares, median peak, split and point search over counted values; floor
    // is the least height a rare, non-empty bin is drawn with.
    void calculate_statistics(const counts& count, std::uint64_t total, float floor);
};

} // namespace kiv
