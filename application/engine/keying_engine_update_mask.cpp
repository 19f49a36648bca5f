#include "engine/key_mask.h"
#include "kiv/base/profiling_timer.h"
#include "engine/keying_engine.h"

void keying_engine::update_mask(QRect, kiv::image_access_argb32 photo, kiv::image_access_w8,
                             kiv::image_access_w8 key_mask_view, bool)
{
    // An empty crop means no crop: the whole photo, kept by the engine.
    if (crop_rect.width <= 0 || crop_rect.height <= 0)
        crop_rect = {0, 0, static_cast<double>(photo.width), static_cast<double>(photo.height)};
    kiv::profiling_timer timer("update_mask", false,
                               4 * static_cast<uint64_t>(key_mask_view.width) * static_cast<uint64_t>(key_mask_view.height));
    if (!key_mask_view.data || !photo.data)
        return;
    const key_mask_job job = make_key_mask_job(*this, photo, key_mask_view.data,
                                               key_mask_view.width + key_mask_view.row_gap, 0, 0);
    compute_key_mask(job, QRect(0, 0, key_mask_view.width, key_mask_view.height));
}

tone_curve_points keying_engine::tone_curve() const
{
    // The mask panel's black/white point widget sets it; without it the
    // curve is the identity (black 0, white 1, midrange 0.5).
    take_inputs();
    return inputs_.tone;
}
