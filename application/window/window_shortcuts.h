#pragma once
// What the window's keys do besides clicking their buttons
// (main_window_shortcuts.cpp).
#include <QKeySequence>
#include <utility>
#include <vector>

class MainWindow;
class QAbstractButton;

// Each button shortcut's key and the button it clicks (null while the panel
// that owns the button is not built).
std::vector<std::pair<QKeySequence, QAbstractButton*>> button_shortcut_table(const MainWindow& w);
// "+" and "-": the zoom list's next entry in or out.
void zoom_step(MainWindow& w, bool in);
// Backspace/Delete removes the selected polygon node; Enter/Return ends the polygon.
void delete_selected_node(MainWindow& w);
void finish_polygon(MainWindow& w);
// Escape: no tool, no polygon selected, no full screen.
void leave_tools(MainWindow& w);

// The step of one shift-arrow click: Alt 500, Ctrl 100, Shift 10, else 1.
int shift_value();
// The zoom list's entry one step in or out from the scale in percent (0: none).
float zoom_step_target(float scale_percent, const std::vector<float>& steps, bool in);
