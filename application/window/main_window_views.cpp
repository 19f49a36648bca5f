// The window's scenes, scene items and views, and the photo's place on the
// background.
#include "kiv/widgets/dial.h"
#include "window/external_display.h"
#include "window/kiv_graphics_view.h"
#include "window/kiv_graphics_view_external.h"
#include "window/main_window.h"
#include "window/scene_image.h"
#include <QGraphicsScene>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

// The main scene with main_item and main_view (added to the column with
// stretch 1 when one is given), and the hidden external window on its own
// scene with external_item. The navigation panel makes navigation_view.
void MainWindow::build_views(QVBoxLayout* column)
{
    // One item whose rectangle follows the view mode: no index to keep.
    auto* main_scene = new QGraphicsScene(this);
    main_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    main_item = new scene_image(this);
    main_scene->addItem(main_item);
    main_view = new kiv_graphics_view(main_scene, this);
    main_view->setStyleSheet("background-color:rgb(0,0,0);border-style:none;");
    if (column)
        column->addWidget(main_view, 1);

    // The external window and its scene have no parent: they end with the process.
    auto* external_scene = new QGraphicsScene();
    external_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    external_item = new scene_image(this);
    external_scene->addItem(external_item);
    external_view = new kiv_graphics_view_external(main_view, nullptr, external_scene);
    external_view->hide();
    // The external view's copies of the pictures are made for its display;
    // without a conversion it shows the main scene's pictures.
    external_colours = new external_display(external_view, display_profile, this);
    connect(external_colours, &external_display::changed, this, [this] {
        engine().external_image = image_qt();
        engine().external_background = image_qt();
        update_external_image(engine().preview, engine().external_image);
        update_external_image(engine().background_view, engine().external_background);
        if (external_view)
            external_view->viewport()->update();
    });

    main_view->zoom_hook = [this] {
        if (zoom_readout_hook)
            zoom_readout_hook();
    };
}

// The photo panel's "Shift" and "Scale" header labels show while show is true
// and the background type is image.
void MainWindow::display_shift_scale(bool show)
{
    const bool visible = show && main_view && main_view->background_type == 3;
    for (QWidget* label : {photo_shift_header, photo_scale_header})
        if (label)
            label->setVisible(visible);
}

void MainWindow::set_photo_shift(QPoint shift)
{
    for (scene_image* item : {main_item, external_item})
        if (item)
            item->photo_shift = shift;
}

void MainWindow::set_photo_scale(float scale)
{
    save_settings();
    if (!std::isfinite(scale) || !main_item)
        return;
    const float s = std::min(std::max(scale, 0.001f), 1000.0f);
    const float o = main_item->photo_scale;
    if (o == s)
        return;
    if (!engine().background_work || engine().preview.isNull() || engine().preview.width() <= 0)
        return;
    for (scene_image* item : {main_item, external_item})
        if (item)
            item->photo_scale = s;
    // The drawn photo is vw x r wide at scale 1; moving its corner by half the
    // change in size keeps its centre.
    const float r = static_cast<float>(engine().background_work.width()) / static_cast<float>(engine().preview.width());
    const float vw = static_cast<float>(engine().preview.width());
    const float vh = static_cast<float>(engine().preview.height());
    const int dx = (static_cast<int>(vw * o * r) - static_cast<int>(vw * s * r)) / 2;
    const int dy = (static_cast<int>(vh * o * r) - static_cast<int>(vh * s * r)) / 2;
    set_photo_shift(main_item->photo_shift + QPoint(dx, dy));
    update_photo_offset();
    if (auto* dial = dynamic_cast<kiv_dial*>(scale_dial))
        dial->setValue_float(s * 100.0f);
    if (shift_x_readout)
        shift_x_readout->setText(QString::number(main_item->photo_shift.x()));
    if (shift_y_readout)
        shift_y_readout->setText(QString::number(main_item->photo_shift.y()));
    refit_external_view();
    update();
}
