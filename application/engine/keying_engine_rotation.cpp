// "auto correct": measures the subject's tilt on the loaded photo and keeps
// it as the rotation correction that every turn of the working images adds.
#include "engine/rotation_correction.h"
#include "engine/keying_engine.h"
#include <iostream>

void keying_engine::correct_rotation()
{
    if (!photo)
        return;
    const int W = photo.width(), H = photo.height();
    subject_box = clamp_box(subject_box, W, H);
    if (photo.bytes_per_pixel() != 4)
        return;
    if (mask_photo && mask_photo.bytes_per_pixel() != 1) {
        std::cerr << "correct_rotation: the loaded mask is not an 8-bit image; the rotation is not corrected."
                  << std::endl;
        return;
    }
    // The subject box belongs to the turned working photo; the measurement
    // runs on the loaded photo, so the box is taken back to it.
    const QRect box = box_before_rotation(subject_box, W, H, working_rotation);
    image_w8 mask(W, H, true);
    // A packed 8-bit copy of the loaded mask (FreeImage pads its 8-bit rows).
    const image_w8 mask_file_copy(mask_photo);
    const kiv::image_access_w8 mask_view{mask_file_copy.data, mask_file_copy.width, mask_file_copy.height, 0};
    update_mask(QRect(0, 0, W, H), photo.to_image_access_argb32(), mask_view,
                kiv::image_access_w8{mask.data, W, H, 0}, false);
    merge_polygon_mask(box, polygon_layer, mask);
    const tilt_measurement tilt = measure_tilt(mask, box);
    if (!tilt.measured)
        return;
    rotation_correction = tilt.degrees;
    std::cout << "rotation_correction" << ": " << rotation_correction << " " << std::endl;
}

void keying_engine::auto_correct_toggled(bool checked)
{
    if (checked)
        correct_rotation();
    else
        rotation_correction = 0;
    rotate_working_photo();
    update_images();
}
