#pragma once
// What the engine's key mask and preview were last made from over the whole
// photo. A stroke's refresh renews only the part around its area and keeps the
// rest, which is right only while every input of the rest is what it was made
// from. So the refresh stamps the inputs it is about to use, compares them with
// the kept stamps and makes everything anew on any difference: no writer of an
// input has to announce its change.
#include "engine/pass_inputs.h"
#include <QString>
#include <cstdint>
#include <optional>


// The inputs of the finished key mask over the whole photo.
struct mask_stamp {
    // The working photo: what the last turn made it from (the loaded photo's
    // pixels, the angle, the interpolation) while it holds that turn's
    // result, which every exact border shrink makes afresh; its own pixels'
    // serial once anything else wrote it (0 while the turn's result).
    std::uint64_t photo = 0;
    float rotation = 0.0f;
    bool bilinear = false;
    std::uint64_t working = 0;
    int width = 0;
    int height = 0;
    int key_color = 0;
    float black = 0.0f;
    float white = 0.0f;
    float midrange = 0.0f;
    double crop_x = 0;
    double crop_y = 0;
    double crop_width = 0;
    double crop_height = 0;
    int shift_x = 0;
    int shift_y = 0;
    std::uint64_t polygon_drawing = 0; // the drawing the polygon layer holds
    QString dust;                       // the stain and hole sizes as their fields hold them
    QString holes;
    int shrink = 0; // the edge steps
    int blur = 0;

    bool operator==(const mask_stamp& other) const;
    bool operator!=(const mask_stamp& other) const { return !(*this == other); }
};

// The inputs of the preview that the pass record does not hold: the pass
// record itself, the view mode, the artificial shadow, the look's table.
struct picture_stamp {
    int view_mode = -1;
    pass_inputs passes;
    bool shadow_on = false;
    float shadow_intensity = 0.0f;
    float shadow_blur = 0.0f;
    float shadow_offset = 0.0f;
    std::uint64_t look = 0;

    bool operator==(const picture_stamp& other) const;
    bool operator!=(const picture_stamp& other) const { return !(*this == other); }
};

struct refresh_stamps {
    std::optional<mask_stamp> mask;       // none: the key mask is not to be trusted
    std::optional<picture_stamp> picture; // none: the preview is not to be trusted
};
