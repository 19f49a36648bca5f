#pragma once
// What the composition reads besides the composite, how it ends, and the
// helpers its steps share (engine/compose.h composes).
#include "engine/compose_placement.h"
#include <QPoint>
#include <QRectF>

// Everything the composition reads besides the composite.
struct compose_state {
    int background_type = background_transparent; // the main view's background mode
    save_size_panel size;
    bool append_background_name = true; // "settings_append_background_name"
    bool fill_transparent_with_white = false; // "fill_transparent_with_white"
    QRect subject_box; // working-photo pixels, inclusive corners
    QRectF crop_rect; // x, y, width, height of the crop rectangle

    // Image background only.
    const image_photo* background = nullptr; // as loaded
    QSize background_work_size; // the blurred working background's size
    int background_blur = 0; // the "Blur: " fader
    int photo_width = 0; // the loaded photo's width, before rotation
    float photo_scale = 1.0f; // 1 = the photo spans the background's width
    QPoint photo_shift; // the photo's place on the background, background pixels
    QString background_path; // the Background panel's path field

    // Whose ICC profile the saved picture carries (the working photo); also the
    // background's conversion target.
    const image_photo* working_photo = nullptr;
};

// How a composition ended. A refused one leaves an output that must not be
// saved as the finished picture.
struct compose_result {
    bool ok = true;
    QString error;
};

// Messages of a refused composition.
extern const char* const compose_error_border_too_big;
extern const char* const compose_error_negative_border;
extern const char* const compose_error_no_background;
extern const char* const compose_error_no_photo;
extern const char* const compose_error_no_composite;
extern const char* const compose_error_bad_scale;
extern const char* const compose_error_size_too_small;

// The subject box the size modes use: the window's, or the crop rectangle
// rounded half upwards while the panel says so.
QRect composition_box(const compose_state& state);

// The background's name part: its file name without folder and extension.
QString background_base_name(const QString& path);
