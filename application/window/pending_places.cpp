// Places of the window that their own units will fill. Each stub here does
// nothing and goes away in the commit that lands the real function.
#include "window/main_window.h"

// Settings store, window events, themes.
void MainWindow::restore_save_folder() {}
void MainWindow::restore_settings() {}
