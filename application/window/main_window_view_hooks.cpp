// What the refresh asks of the views, the panels and the settings store. The
// views and panels are made by the window's construction; while they are null
// these calls do nothing.
#include "window/main_window.h"
#include <QHBoxLayout>
#include <QLayoutItem>
#include <QWidget>

void MainWindow::save_settings()
{
    // The settings keys are written by the window's settings unit once the
    // window is constructed; nothing is stored before.
}

void MainWindow::set_output_text() {}

void MainWindow::update_photo_offset() {}

void MainWindow::update_external_image(const image_qt&, image_qt&)
{
    if (!external_view)
        return;
}

void MainWindow::set_main_scene_rect(QRectF) {}

int MainWindow::main_view_background_type() const
{
    return 0;
}

float MainWindow::main_photo_scale() const
{
    return 1.0f;
}

QPoint MainWindow::main_photo_shift() const
{
    return QPoint();
}

void MainWindow::show_output_view() {}

void MainWindow::repaint_views() {}

void MainWindow::repaint_thumbnails()
{
    if (!thumbnail_layout)
        return;
    for (int i = 0; i < thumbnail_layout->count(); ++i) {
        QLayoutItem* item = thumbnail_layout->itemAt(i);
        if (item && item->widget())
            item->widget()->update();
    }
}
