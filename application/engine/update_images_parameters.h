#pragma once
// The request record of one refresh (keying_engine::update_images).
#include "kiv/image/image_unified.h"
#include <QRect>

class keying_engine;

struct update_images_parameters {
    using image_w8 = kiv::image_unified<kiv::image_simple<1, unsigned char>>;
    using image_qt = kiv::image_unified<kiv::image_crossbreed>;

    QRect area; // photo pixels, inclusive corners; the null rectangle is the whole image
    keying_engine* engine = nullptr;
    kiv::image_access_argb32 photo; // the working photo
    image_w8* mask_file = nullptr;
    image_w8* stain_mask = nullptr;
    image_w8* key_mask = nullptr;
    image_w8* brush_layer = nullptr;
    image_w8* polygon_layer = nullptr;
    image_qt* target = nullptr;
    // Columns crop_x .. crop_x + crop_width and rows crop_y .. crop_y + crop_height are inside.
    double crop_x = 0;
    double crop_y = 0;
    double crop_width = 0;
    double crop_height = 0;
    bool overlays = true;
    int view_mode = 0; // 0 photo, 1 mask, 2 background, 3 composite, 4 output
};
