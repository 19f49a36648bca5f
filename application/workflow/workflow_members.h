#pragma once
// The window's photo workflow state.
#include <QString>

struct workflow_members {
    QString photo_path;
    QString mask_path;
    QString last_brush_thumbnail; // key of the thumbnail the brush record rendered last
    // Set by the folder batch for the step right after it saved the photo's
    // brush: the step need not render the thumbnail again to find the file as it is.
    bool step_brush_just_saved = false;
};
