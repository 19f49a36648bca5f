#pragma once
// The panels' values the photo workflow reads, as one plain value. The window
// fills it from its controls each time the workflow asks, so every read sees
// the controls as they are at that moment; a missing control reads as off,
// zero or empty.
#include <QPoint>
#include <QString>

struct workflow_options {
    bool auto_save = false;          // "Auto Save"
    bool detect_newcomer = false;    // load newly arriving photos of the watched folder
    bool ignore_orientation = false; // decode photos without turning them by their tag

    // Fixed output size (the Save panel's "X:" with its padding).
    bool fixed_size = false;
    int size_x = 0;
    int size_y = 0;
    int padding = 0;

    // The output stem as the Save panel's field shows it (has_output_field
    // false: the window has no such field, the workflow's own stem counts).
    bool has_output_field = false;
    QString output_field_text;

    // What a brush record keeps of the panels.
    bool shrink_mask = false;
    bool auto_optimize = false;
    bool has_points = false; // the black/white point control exists
    float black = 0.0f;
    float white = 0.0f;
    float midrange = 0.0f;
    QPoint photo_shift;
    float photo_scale = 1.0f;
    int background_blur = 0;
    // The background picture's path while the background is that picture.
    bool image_background = false;
    QString background_path;
    QString lut_path;
};
