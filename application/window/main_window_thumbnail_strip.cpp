// The thumbnail strip below the main view: rebuilt from the photo's folder,
// scrolled to the current photo, and the click that moves to another photo.
#include "kiv/base/profiling_timer.h"
#include "window/kiv_graphics_view_external.h"
#include "window/main_window.h"
#include "window/thumbnail_strip.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>

namespace {

QScrollArea* strip_area(QHBoxLayout* layout)
{
    for (QWidget* w = layout ? layout->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w))
            return area;
    return nullptr;
}

} // namespace

void MainWindow::update_thumbnails()
{
    kiv::profiling_timer timer("update_thumbnails", true);
    QStringList listing;
    if (!workflow().photo_path.isEmpty())
        listing = list_photo_folder(QFileInfo(workflow().photo_path).absolutePath());
    if (!thumbnail_layout)
        return;
    while (QLayoutItem* item = thumbnail_layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (external_view) {
        external_view->viewport()->update();
        external_view->fit();
    }
    update();
    QWidget* strip = thumbnail_layout->parentWidget();
    for (const QString& path : listing)
        thumbnail_layout->addWidget(new widget_thumbnail(this, path, path, strip));
    QTimer::singleShot(1, this, [this] { scroll_to_current_thumbnail(); });
}

void MainWindow::scroll_to_current_thumbnail()
{
    QScrollArea* area = strip_area(thumbnail_layout);
    if (!area)
        return;
    // The thumbnails of a rebuild get their places, and the strip its width,
    // only when the layouts run, which the timer may come before: the strip
    // would then have nothing to scroll.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (int i = 0; i < thumbnail_layout->count(); ++i) {
        auto* thumbnail = qobject_cast<QPushButton*>(thumbnail_layout->itemAt(i)->widget());
        auto* t = dynamic_cast<widget_thumbnail*>(thumbnail);
        if (t && t->photo_path == workflow().photo_path) {
            area->ensureWidgetVisible(t, 50, 50);
            return;
        }
    }
}
