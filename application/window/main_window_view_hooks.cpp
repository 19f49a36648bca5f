// What the refresh asks of the views, the panels and the settings store. The
// views and panels are made by the window's construction; while they are null
// these calls do nothing.
#include "window/external_display.h"
#include "window/kiv_graphics_view.h"
#include "window/kiv_graphics_view_external.h"
#include "window/kiv_graphics_view_navigation.h"
#include "window/main_window.h"
#include "window/scene_image.h"
#include <QHBoxLayout>
#include <QLayoutItem>
#include <QWidget>

// Carries the scene images' state into what is drawn and answers questions about the main view
// with neutral defaults. Both items, main and external, keep a wanted shift and a painted one, and
// a changed shift reaches the picture only when it is copied across here. Showing the output first
// gives the views one common rectangle, then fits and repaints them.
void MainWindow::update_photo_offset()
{
    for (scene_image* item : {main_item, external_item})
        if (item)
            item->painted_shift = item->photo_shift;
}

void MainWindow::set_output_text()
{
    save_cell.set_output_text(main_view_background_type() == 3);
}

int MainWindow::main_view_background_type() const
{
    return main_view ? main_view->background_type : 0;
}

float MainWindow::main_photo_scale() const
{
    return main_item ? main_item->photo_scale : 1.0f;
}

QPoint MainWindow::main_photo_shift() const
{
    return main_item ? main_item->photo_shift : QPoint();
}

void MainWindow::show_output_view()
{
    // The rectangle comes from the engine's current output image, so that image must be up to date
    // before this runs.
    const QRectF rect(0, 0, engine().view_image.width(), engine().view_image.height());
    set_main_scene_rect(rect);
    if (navigation_view)
        navigation_view->setSceneRect(rect);
    if (external_view)
        external_view->setSceneRect(rect);
    if (navigation_view && main_item)
        navigation_view->fitInView(main_item->boundingRect(), Qt::KeepAspectRatio);
    repaint_views();
    // Fitted last, after repaint_views has let the items announce their changed rectangles.
    if (external_view)
        external_view->fit();
}

void MainWindow::update_external_image(const image_qt& source, image_qt& destination)
{
    // Without a conversion the external view shows the main scene's pictures, so no copy is made
    // and destination stays as it was.
    if (!external_view || !external_view->isVisible() || !external_colours || !external_colours->converts())
        return;
    if (source.isNull() || source.width() <= 0 || source.height() <= 0)
        return;
    // The buffer is kept while the size matches: an empty destination and an 800 x 600 source give
    // a new 800 x 600 image, and the next refresh of that size writes into it again.
    if (destination.width() != source.width() || destination.height() != source.height())
        destination = image_qt(source.width(), source.height(), false);
    external_colours->convert(source, destination);
}

void MainWindow::repaint_views()
{
    // The refresh may have changed the images and so the items' rectangles.
    for (scene_image* item : {main_item, external_item})
        if (item)
            item->geometry_changed();
    if (main_view)
        main_view->viewport()->update();
    if (navigation_view)
        navigation_view->viewport()->update();
}

void MainWindow::refit_external_view()
{
    if (external_view) {
        external_view->update();
        external_view->fit();
    }
}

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
