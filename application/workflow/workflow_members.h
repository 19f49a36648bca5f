#pragma once
// The window's photo workflow state.
#include <QString>

struct workflow_members {
    QString photo_path;
    QString mask_path;
    QString last_brush_thumbnail; // key of the thumbnail the brush record rendered last
};
