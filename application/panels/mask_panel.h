#pragma once
// What the mask panel's controls do; the panel (add_mask_cell) connects them.
class MainWindow;

// Key colour buttons: id 0 green, 1 blue, 2 red.
void key_colour_clicked(MainWindow& w, int id);
// The black/white point widget's notifications and "Auto Optimize".
void optimizer_points_moved(MainWindow& w);
void optimizer_points_released(MainWindow& w);
void optimizer_midrange_moved(MainWindow& w);
void auto_optimize_clicked(MainWindow& w);
// A click on a view tool of tool_group: at most one stays checked.
void tool_clicked(MainWindow& w, int id);
void shrink_mask_clicked(MainWindow& w);
