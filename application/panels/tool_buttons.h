#pragma once
// A click on one of the view tools' buttons (tool_buttons), which the mask
// and image manipulations panels make.
#include "panels/panel_controls.h"

// What a tool's click changes in the window that shows the main view.
class tool_buttons_host {
public:
    // The main view edits no polygon and has no node selected.
    virtual void end_polygon_editing() = 0;
    // The views repainted, with the overlay of the tool now checked.
    virtual void repaint_views() = 0;

protected:
    ~tool_buttons_host() = default;
};

// A click on the tool `id` of the tool group: at most one stays checked; a
// polygon tool ends the polygon editing.
void tool_clicked(const tool_buttons& tools, tool_buttons_host& host, int id);
