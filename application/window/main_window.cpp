#include "window/main_window.h"

MainWindow* MainWindow::instance = nullptr;

MainWindow::MainWindow(QWidget* parent) : kiv::main_window(parent)
{
    // 2^24 display colours indexed by 0xRRGGBB, and one spare row.
    icc_lut = image_argb(4096, 4097, false);
    instance = this;
}

MainWindow::~MainWindow()
{
    if (instance == this)
        instance = nullptr;
}
