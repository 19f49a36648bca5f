#pragma once
// The steps the window's keys take.
#include <vector>

// The step of one shift-arrow click: Alt 500, Ctrl 100, Shift 10, else 1.
int shift_value();
// The zoom list's entry one step in or out from the scale in percent (0: none).
float zoom_step_target(float scale_percent, const std::vector<float>& steps, bool in);
