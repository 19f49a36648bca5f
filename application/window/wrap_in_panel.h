#pragma once
// The frame of every panel of the control column and of the thumbnail strip:
// a 3-pixel border image around the content. A topless panel continues the
// one above it, so it has no top border and no top margin.
#include "kiv/widgets/panel.h"

class QVBoxLayout;
namespace kiv {
class widget_fold;
}

void wrap_in_panel(kiv::panel* panel, QWidget* content, bool topless);

// The control column's width, and that of its panels; the column shows a
// wider panel only this far.
constexpr int panel_column_width = 410;

// One cell of the control column: an open fold titled `title`, framed by a
// panel `width` pixels wide (a child of `owner`, when given, until the column
// takes it) and added to `column` when there is one.
struct panel_cell {
    kiv::panel* panel;
    kiv::widget_fold* fold;
};
panel_cell add_panel_cell(QVBoxLayout* column, const QString& title, int width = panel_column_width,
                          bool topless = false,
                          QWidget* owner = nullptr);
