#pragma once
// A real window with the mask and image manipulations panels in a column, on
// the offscreen platform.
#include "support/keying_photo.h"
#include "support/screenshot.h"
#include "window/main_window.h"
#include <QDir>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

namespace kiv_test {

struct panel_window {
    // The column of its own (the window's own column keeps its panels); it
    // outlives the window, whose destructor still reads its controls.
    std::unique_ptr<QWidget> host;
    std::unique_ptr<MainWindow> window;
    QVBoxLayout* column = nullptr;

    // Clears the settings first, so each test starts from the defaults.
    explicit panel_window(bool modifications = true, bool clear = true)
    {
        if (clear) {
            QSettings s;
            s.clear();
        }
        window = std::make_unique<MainWindow>();
        host = std::make_unique<QWidget>();
        column = new QVBoxLayout(host.get());
        window->mask_cell.build(column);
        if (modifications)
            window->modifications_cell.build(column);
    }

    MainWindow& operator*() { return *window; }
    MainWindow* operator->() { return window.get(); }

    // Renders the column into the running test's screenshot for a person to
    // look at; returns the picture read back from the file (null when none
    // was written).
    QImage screenshot()
    {
        host->setAutoFillBackground(true);
        QPalette palette = host->palette();
        palette.setColor(QPalette::Window, QColor(47, 47, 47));
        host->setPalette(palette);
        host->adjustSize();
        host->resize(host->sizeHint());
        return saved_screenshot(host->grab().toImage());
    }

    // A widget's rectangle in the column's (and the screenshot's) pixels.
    QRect in_column(const QWidget* widget) const
    {
        return QRect(widget->mapTo(host.get(), QPoint(0, 0)), widget->size());
    }
};

} // namespace kiv_test
