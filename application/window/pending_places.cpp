// Places of the window that their own units will fill. Each stub here does
// nothing and goes away in the commit that lands the real function.
#include "window/main_window.h"

// Backgrounds and the photo panel.
void MainWindow::load_background(const QString&, bool, bool) {}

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

// Watched folders.
void MainWindow::add_newcomer_path_with_retry(const QString& path, int)
{
    folder_watcher.addPath(path);
}
void MainWindow::refresh_detect_newcomer_list() {}
