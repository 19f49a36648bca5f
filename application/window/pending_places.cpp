// Places of the window that their own units will fill. Each stub here does
// nothing and goes away in the commit that lands the real function.
#include "window/main_window.h"

// Settings store, window events, themes.
void MainWindow::restore_save_folder() {}
void MainWindow::restore_settings() {}

// The remote command set.
void MainWindow::ipc_do_action(const QVariantMap&) {}
void MainWindow::ipc_set_path(const QVariantMap&) {}
void MainWindow::ipc_load_files(const QVariantMap&) {}
void MainWindow::ipc_set_brush(const QVariantMap&) {}
void MainWindow::ipc_save_brush(const QVariantMap&) {}
QVariant MainWindow::ipc_query(const QVariantMap&) const
{
    return QVariant();
}
QVariant MainWindow::ipc_save_before_folder_switch(const QVariantMap&) const
{
    return QVariant();
}

// Settings dialog.
void MainWindow::open_settings_dialog() {}
