#pragma once
// The groups of the mask panel, each built by its own unit and placed into the
// panel's grid by add_mask_cell.
class MainWindow;
class QHBoxLayout;
class QWidget;

// "Auto Optimize" (row 2) and the black/white point widget (row 4).
QWidget* make_auto_optimize_box(MainWindow& w);
QWidget* make_point_widget(MainWindow& w);
// Row 5: the tools and the marking buttons; row 6: brush smoothness.
QHBoxLayout* make_tool_row(MainWindow& w);
QHBoxLayout* make_smoothness_row(MainWindow& w);
// "Shrink Mask" (row 2), the aspect ratio (row 3), dust and holes (rows 7
// and 8), enlarge and blur (rows 10 and 11).
QWidget* make_shrink_mask_box(MainWindow& w);
QHBoxLayout* make_aspect_row(MainWindow& w);
QHBoxLayout* make_dust_row(MainWindow& w);
QHBoxLayout* make_hole_row(MainWindow& w);
QHBoxLayout* make_enlarge_row(MainWindow& w);
QHBoxLayout* make_blur_row(MainWindow& w);
