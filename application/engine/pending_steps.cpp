// Steps of the refresh that their own units will provide: the pixel passes,
// stain and hole removal, rotation correction, the subject box and the
// composed output view. Until then each leaves its
// images as they are; the refresh around them is complete.
#include "engine/pixel_passes.h"
#include "window/main_window.h"

void photo_pass(update_images_parameters&, QRect, keying_build) {}
void mask_pass(update_images_parameters&, QRect) {}
void composite_pass(update_images_parameters&, QRect) {}
void overlay_pass(update_images_parameters&, QRect) {}

void MainWindow::remove_stains(QRect) {}

void MainWindow::correct_rotation() {}

void MainWindow::border_shrink(bool, bool) {}

void MainWindow::compose_output_view() {}
