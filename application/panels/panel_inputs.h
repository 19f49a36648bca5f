#pragma once
// The keying engine's input value from the panels' controls, the settings
// and what the views show.
#include "engine/keying_inputs.h"
#include "panels/panel_controls.h"
#include <QPoint>
#include <QString>

class QSettings;

// What the engine reads beside the controls: the main view's background type
// (0 transparent, 1 white, 2 black, 3 image), the photo's scale and place
// over an image background, and the path of the photo shown.
struct view_inputs {
    int background_type = 0;
    float photo_scale = 1.0f;
    QPoint photo_shift;
    QString photo_path;
};

// A control that is not built yet reads as 0, unchecked or empty.
keying_inputs panel_inputs(const panel_controls& controls, const QSettings& settings, const view_inputs& view);
