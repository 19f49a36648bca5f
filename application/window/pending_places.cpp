// Places of the window that their own units will fill. Each stub here does
// nothing and goes away in the commit that lands the real function.
#include "window/main_window.h"

// Settings store, window events, themes.
void MainWindow::restore_save_folder() {}
void MainWindow::restore_settings() {}

// Watched folders and the IPC command set.
void MainWindow::qtimer_every_half_second() {}
void MainWindow::newcomer_detector() {}
void MainWindow::ipc_do_action(QMap<QString, QVariant>) {}
void MainWindow::ipc_set_path(QMap<QString, QVariant>) {}
void MainWindow::ipc_load_files(QMap<QString, QVariant>) {}
void MainWindow::ipc_set_brush(QMap<QString, QVariant>) {}
void MainWindow::ipc_save_brush(QMap<QString, QVariant>) {}
QVariant MainWindow::ipc_query(QMap<QString, QVariant>)
{
    return QVariant();
}
QVariant MainWindow::ipc_save_before_folder_switch(QMap<QString, QVariant>)
{
    return QVariant();
}

// Watched folders.
void MainWindow::add_newcomer_path_with_retry(const QString& path, int)
{
    folder_watcher.addPath(path);
}
void MainWindow::refresh_detect_newcomer_list() {}

// Settings dialog.
void MainWindow::open_settings_dialog() {}
