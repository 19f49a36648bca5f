// The window's end: it keeps the user's work (brush file, settings), then
// stops the services in an order where none of them can reach a part of the
// window that is already gone.
#include "window/main_window.h"

#include "kiv/base/global_storage.h"
#include "window/kiv_graphics_view.h"
#include "window/kiv_graphics_view_external.h"
#include "window/scene_image.h"

#include <QEvent>
#include <QGraphicsScene>
#include <QTimer>
#include <lcms2.h>

namespace {

// Swallows the window's deferred deletion while a save or a load is running
// further up the stack (both let events through, so a close can arrive in the
// middle of them) and deletes the window once they have returned.
class deletion_guard : public QObject {
public:
    explicit deletion_guard(MainWindow* window) : QObject(window), window_(window)
    {
        retry_.setInterval(50);
        connect(&retry_, &QTimer::timeout, this, [this] {
            if (busy())
                return;
            retry_.stop();
            window_->deleteLater();
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_ || event->type() != QEvent::DeferredDelete || !busy())
            return false;
        retry_.start();
        return true;
    }

private:
    bool busy() const { return window_->workflow().is_busy_saving || window_->workflow().in_stretch(); }

    MainWindow* window_;
    QTimer retry_;
};

} // namespace

void MainWindow::install_deletion_guard()
{
    installEventFilter(new deletion_guard(this));
}

MainWindow::~MainWindow()
{
    // Nothing the companion sends may run while the window is taken apart,
    // nor the half-second upkeep (the brush save below lets events through).
    remote_server->pause_command_queue();
    if (half_second_timer)
        half_second_timer->stop();
    // A photo that arrived and was never loaded is named, and the next
    // session takes it as new.
    workflow().note_unprocessed_newcomers();

    if (display_profile) {
        cmsCloseProfile(display_profile);
        display_profile = nullptr;
    }
    // In remote mode the companion decides about brushes. The window is
    // going: a write that fails is logged, not asked about.
    if (!kiv::global_storage<std::string, bool>::get("in_remote_mode", false))
        workflow().save_brush(true, QString());
    save_settings();

    // The server's handlers use the window: it stops listening and drops its
    // peer before any member goes.
    remote_server.reset();
    const QStringList watched = workflow().folder_watcher.directories() + workflow().folder_watcher.files();
    if (!watched.isEmpty())
        workflow().folder_watcher.removePaths(watched);

    // The external window and its scene have no parent; they show the main
    // view's scene state and must not outlive the window.
    if (external_view) {
        QGraphicsScene* scene = external_view->scene();
        delete external_view;
        external_view = nullptr;
        delete scene;
        external_item = nullptr;
    }

    // The views and the scene item outlive the members they show (they go
    // with the window's widgets): from here on they show nothing.
    for (scene_image* item : {main_item, external_item})
        if (item)
            item->owner = nullptr;
    if (main_view)
        main_view->owner = nullptr;
}
