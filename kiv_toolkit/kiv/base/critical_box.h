#pragma once
// Critical boxes reported from layers that must not use widgets (the image
// model's failed allocations, fatal log messages). The widget layer installs
// the boxes themselves (kiv/ui/widget_boxes.h); until then, or off the GUI
// thread, the text goes to standard error.
#include <QString>
#include <functional>

namespace kiv {

// When set, critical_box() calls it instead of anything else (tests record boxes with it).
extern std::function<void(const QString& title, const QString& text)> critical_box_hook;

// Installed by the widget layer: shows a modal critical box where one can be
// shown and returns true, else returns false. The application may put its own
// handler in front (it keeps the earlier one).
extern std::function<bool(const QString& title, const QString& text)> critical_box_shower;

// Installed by the widget layer: the box after a fatal log message (the line is already written).
extern void (*fatal_box_shower)(const QString& message);

// Modal critical box without parent, one Ok button (the default).
void critical_box(const QString& title, const QString& text);

// "Out Of Memory while creating an image." with the size that failed.
void show_out_of_memory_box(int width, int height);

} // namespace kiv
