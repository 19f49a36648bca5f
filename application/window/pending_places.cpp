// Places of the window that their own units will fill. Each stub here does
// nothing and goes away in the commit that lands the real function.
#include "window/main_window.h"

// Loading a photo, recent-images buffer.
void MainWindow::load_photo(QString path, bool, bool read_brush, bool)
{
    photo_path = path;
    if (read_brush)
        load_brush(true, QString());
}
void MainWindow::add_buffered_brush(const image_w8&, const QString&, const QDateTime&) {}
MainWindow::image_w8 MainWindow::get_buffered_brush(const QString&, QDateTime&) const
{
    return image_w8();
}

// Thumbnail strip: reads the recent-images buffer once it exists.
bool MainWindow::is_photo_buffered(const QString&) const
{
    return false;
}

// Backgrounds and the photo panel.
void MainWindow::load_background(const QString&, bool, bool) {}

// Saving an image.
void MainWindow::auto_save() {}

#include "window/scene_image.h"

// Photo panel: the stub moves the items only; the panel adds its dial,
// read-outs and the stored value.
void MainWindow::set_photo_scale(float scale)
{
    for (scene_image* item : {main_item, external_item})
        if (item) {
            item->photo_scale = scale;
            item->update();
        }
}

#include <QVBoxLayout>

// Panel frames (construction): until the framed border lands, the content
// just fills the panel.
void MainWindow::wrap_in_panel(QWidget* panel, QWidget* content, bool)
{
    auto* box = new QVBoxLayout(panel);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(content, 1);
}
