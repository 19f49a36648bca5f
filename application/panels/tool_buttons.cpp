/*
 * Turns a tool's click into a checked state that excludes the others, then a repaint.
 */
#include "panels/tool_buttons.h"
#include <QButtonGroup>

void tool_clicked(const tool_buttons& tools, tool_buttons_host& host, int id)
{
    if (!tools.tool_group)
        return;
    if (id == 3 || id == 4)
        host.end_polygon_editing();
    QAbstractButton* clicked = tools.tool_group->button(id);
    // A click that unchecked its own tool leaves no others to clear.
    if (clicked && clicked->isChecked())
        for (QAbstractButton* b : tools.tool_group->buttons())
            if (b != clicked && b->isChecked())
                b->setChecked(false);
    host.repaint_views();
}
