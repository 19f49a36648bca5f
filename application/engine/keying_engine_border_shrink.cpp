// The border shrink: keeps the subject box and its extreme points up to date
// after every refresh (coarse at once, exact 200 ms later) and turns the
// working images by the rotation dial plus the measured correction.
#include "engine/subject_box.h"
#include "engine/keying_engine.h"
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <iostream>

namespace {

// Ends the gate's run however the run ends.
struct gate_run {
    border_shrink_gate& gate;
    ~gate_run() { gate.end(); }
};

} // namespace

void keying_engine::rotate_working_photo()
{
    take_inputs();
    const float angle = working_rotation_angle(inputs_.rotation, rotation_correction);
    const bool bilinear = inputs_.interpolated_pixels;
    // Already turned from this photo and mask, the same way, and untouched
    // since (every other writer of the working images replaces them): the
    // turn would copy the same pixels again.
    if (photo_rotated && photo_rotated.serial() == working_serial && photo.serial() == turned_photo_serial &&
        mask_photo.serial() == turned_mask_serial && angle == working_rotation && bilinear == working_bilinear)
        return;
    ::rotate_working_images(photo, mask_photo, angle, bilinear, photo_rotated, mask_file);
    working_rotation = angle;
    working_bilinear = bilinear;
    working_serial = photo_rotated.serial();
    turned_photo_serial = photo.serial();
    turned_mask_serial = mask_photo.serial();
}

void keying_engine::border_shrink(bool fast, bool force)
{
    if (!subject_layers_usable(key_mask, brush_layer, stain_mask))
        return;
    // A save holds its exact box through its own refresh.
    if (fast && subject_box_holds > 0)
        return;
    border_shrink_gate& gate = border_shrink_gate::process();
    if (!gate.try_begin(fast, force))
        return;
    try {
        gate_run run{gate};
        kiv::profiling_timer timer("border_shrink", true);
        if (!fast) {
            rotate_working_photo();
            timer.lap("rotate images", static_cast<int>(std::min<std::int64_t>(photo_rotated.size(), INT32_MAX)));
        }
        subject_points = {{{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}};
        QRectF crop(crop_rect.x, crop_rect.y, crop_rect.width, crop_rect.height);
        if (fast) {
            crop = clamp_crop_to(crop, brush_layer.width, brush_layer.height);
            crop_rect.width = crop.width();
            crop_rect.height = crop.height();
        }
        const subject_search_result found = search_subject(key_mask, brush_layer, stain_mask, crop, fast);
        subject_points = found.points;
        if (found.found)
            subject_box = found.box;
        else if (!fast)
            // Nothing but backdrop: the whole photo (or its crop) stands for
            // the subject, never the box of the photo before.
            subject_box = searched_area(crop, key_mask.width, key_mask.height);
        if (fast)
            QTimer::singleShot(200, this, [this] {
                border_shrink(false, false);
                emit images_changed();
            });
    } catch (const std::exception& e) {
        // Called from timers and handlers: nothing may escape into the event loop.
        std::cerr << "border_shrink: " << e.what() << std::endl;
    }
    emit images_changed();
}
