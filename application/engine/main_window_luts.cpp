/*
 * Hands the window's lut and lut_full to the engine's calc_lut_full().
 */
#include "engine/lut_full.h"
#include "window/main_window.h"

void MainWindow::calc_lut_full()
{
    kiv::calc_lut_full(lut, lut_full);
}
