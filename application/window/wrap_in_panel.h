#pragma once
// The frame of every panel of the control column and of the thumbnail strip:
// a 3-pixel border image around the content. A topless panel continues the
// one above it, so it has no top border and no top margin.
#include "kiv/widgets/panel.h"

void wrap_in_panel(kiv::panel* panel, QWidget* content, bool topless);
