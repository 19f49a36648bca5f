#pragma once
#include <QScrollBar>

class QObject;

namespace kiv {

// The application's thin dark scroll bars (Qt's fusion style under a style
// sheet); the style object is a child of owner.
void style_scrollbar_pair(QObject* owner, QScrollBar* vertical, QScrollBar* horizontal);

// Styles both scroll bars of a scroll area (a graphics view, a QScrollArea, a
// text edit...).
template <class Area>
void style_scrollbars(Area* area)
{
    style_scrollbar_pair(area, area->verticalScrollBar(), area->horizontalScrollBar());
}

// The style sheets, for the bars of either direction.
extern const char* const scrollbar_style_vertical;
extern const char* const scrollbar_style_horizontal;

} // namespace kiv
