/*
 * Derives a crop rectangle from the working photo's size alone and stores it as the engine's crop.
 */
#include "engine/mask_shrink.h"
#include "kiv/base/profiling_timer.h"
#include "engine/keying_engine.h"
#include <algorithm>

crop_rectangle mask_shrink_rectangle(int width, int height)
{
    const float sx = static_cast<float>(width) / 500.0f;
    const float sy = static_cast<float>(height) / 500.0f;
    const int w = static_cast<int>(397.0f * sx);
    const int h = static_cast<int>(397.0f * sy);
    // Sides of one or two pixels end here and take the whole photo.
    if (h < 2 || w < 2)
        return {0, 0, static_cast<double>(width), static_cast<double>(height)};
    const int left = std::max(static_cast<int>(51.0f * sx), 5);
    const int top = std::max(static_cast<int>(51.0f * sy), 5);
    // For 1000 x 500, w is 794, h 397, left 102 and top 51, giving 97, 46, 804 x 407.
    return {static_cast<double>(left - 5), static_cast<double>(top - 5), static_cast<double>(std::min(w + 10, width)),
            static_cast<double>(std::min(h + 10, height))};
}

void keying_engine::mask_shrink()
{
    crop_placed = false;
    kiv::profiling_timer timer("mask_shrink", false);
    crop_rect = mask_shrink_rectangle(photo_rotated.width(), photo_rotated.height());
}
