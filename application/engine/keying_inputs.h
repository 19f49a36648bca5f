#pragma once
// Everything the keying engine reads from the panels, the views and the
// settings, as one plain value: the panels write it, the engine only reads it.
// A control that does not exist (yet) leaves its field at the value below,
// which is what a missing control always meant (0, unchecked, empty).
#include "engine/compose_placement.h"
#include "engine/keying_members.h"
#include <QPoint>
#include <QString>

struct keying_inputs {
    // Photo panel: the look's strength (dial value = shown value x 1000) and
    // the path field (look_path_field: whether the field exists).
    int look_intensity = 0;
    bool look_path_field = false;
    QString look_path;

    // Mask panel.
    tone_curve_points tone;     // the black/white point widget (identity without it)
    int recover_colors = 0;     // dial value = shown value x 1000
    int desaturate_key = 0;     // dial value = shown value x 1000
    bool crop_on = false;       // "shrink mask": the crop rectangle applies
    bool aspect_lock = false;   // keep the crop's aspect ratio numerator : denominator
    float aspect_numerator = 0.0f;
    float aspect_denominator = 0.0f;
    int enlarge = 0;            // pixels the transparent areas grow by
    int blur = 0;               // the mask's edge blur
    bool blur_in = false;       // the blur reaches into the subject (adds to the shrink)
    QString dust_text;          // the dust and hole sizes as typed
    QString holes_text;
    bool highlight_alpha = false;    // partial alpha in magenta
    bool highlight_markings = false; // brush and polygon marks in red
    bool highlight_stains = false;   // stain verdicts in colour

    // Background panel and main view.
    int background_blur = 0;   // the "Blur: " fader
    int background_type = 0;   // 0 transparent, 1 white, 2 black, 3 image
    QString background_path;   // the path field
    float photo_scale = 1.0f;  // the photo over an image background: 1 spans its width
    QPoint photo_shift;        // and its place there, background pixels

    // Image Manipulations panel.
    int rotation = 0;          // the dial, thousandths of a degree
    bool interpolated_pixels = false;
    bool auto_correct = false;
    shadow_settings shadow;

    // Save panel.
    save_size_panel size;

    // Settings.
    bool white_brush_disables_colour = false; // "settings_white_brush_disables_color_correction"
    bool append_background_name = true;       // "settings_append_background_name"
    bool fill_transparent_with_white = false; // "fill_transparent_with_white"

    // The current photo's path, for the engine's messages.
    QString photo_path;
};
