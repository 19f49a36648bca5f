#include "window/main_window.h"
#include "engine/lut_icc.h"

MainWindow* MainWindow::instance = nullptr;

MainWindow::MainWindow(QWidget* parent) : kiv::main_window(parent)
{
    icc_lut = kiv::make_icc_lut();
    lut = kiv::lut_rgba_variable::identity(17);
    calc_lut_full();
    instance = this;
}

MainWindow::~MainWindow()
{
    if (instance == this)
        instance = nullptr;
}
