// Steps of the refresh that their own units will provide: the pixel passes
// and stain and hole removal. Until then each leaves its
// images as they are; the refresh around them is complete.
#include "engine/pixel_passes.h"
#include "window/main_window.h"

void photo_pass(update_images_parameters&, QRect, keying_build) {}
void mask_pass(update_images_parameters&, QRect) {}
void composite_pass(update_images_parameters&, QRect) {}
void overlay_pass(update_images_parameters&, QRect) {}

void MainWindow::remove_stains(QRect) {}

