// The window's end: it keeps the user's work (brush file, settings), then
// stops the services in an order where none of them can reach a part of the
// window that is already gone.
#include "window/main_window.h"

#include "kiv/base/event_turns.h"
#include "kiv/base/global_storage.h"
#include "window/kiv_graphics_view.h"
#include "window/kiv_graphics_view_external.h"
#include "window/scene_image.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGraphicsScene>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <lcms2.h>

namespace {

// The dialogs and boxes over the window end unanswered, as with their
// Cancel, so that their loops return.
void end_modal_windows()
{
    QWidget* last = nullptr;
    while (QWidget* open = QApplication::activeModalWidget()) {
        auto* dialog = qobject_cast<QDialog*>(open);
        if (!dialog || open == last)
            return;
        last = open;
        // Closed, so that one without a parent, the last window once
        // this one has gone, ends the program as the window's close
        // would have; a box that refuses its close is rejected.
        const QPointer<QDialog> still(dialog);
        dialog->close();
        if (still && still->isVisible())
            still->reject();
    }
}

// Swallows the window's deferred deletion while a save or a load is running
// further up the stack (both let events through, so a close can arrive in the
// middle of them), while a dialog or a box runs its own loop (the companion's
// Quit closes the window from there; the dialog, on the stack of the handler
// that opened it, is the window's child), or while any handler lets events
// run (a panel's handler goes on with the window after its file dialog has
// returned), and deletes the window once they have returned.
class deletion_guard : public QObject {
public:
    explicit deletion_guard(MainWindow* window) : QObject(window), window_(window)
    {
        retry_.setInterval(MainWindow::deletion_retry_ms);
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
        // The window is going: it takes no more work meanwhile, and the
        // dialogs over it end unanswered, as with their Cancel, so that their
        // loops return.
        window_->stop_taking_work();
        end_modal_windows();
        retry_.start();
        return true;
    }

private:
    // A dialog or a box is up, or its loop is still on the stack: the
    // program's own loop is the first, and every dialog and box runs one
    // more (closing the window hides the dialogs over it before their loops
    // have returned).
    static bool dialog_running()
    {
        return QApplication::activeModalWidget() != nullptr || QThread::currentThread()->loopLevel() > 1;
    }
    bool busy() const
    {
        return window_->workflow().is_busy_saving || window_->workflow().in_stretch() || dialog_running() ||
               kiv::event_turns_running() > 0;
    }

    MainWindow* window_;
    QTimer retry_;
};

} // namespace

int MainWindow::deletion_retry_ms = 50;

void MainWindow::install_deletion_guard()
{
    auto* guard = new deletion_guard(this);
    installEventFilter(guard);
    deletion_hold = guard;
}

void MainWindow::end_questions()
{
    if (!questions_ended) {
        questions_ended = true;
        problems.begin_unattended();
    }
    end_modal_windows();
}

void MainWindow::resume_questions()
{
    if (!questions_ended)
        return;
    questions_ended = false;
    problems.end_unattended();
}

void MainWindow::stop_taking_work()
{
    // Nothing the companion sends may run while the window is going, nor the
    // half-second upkeep, nor a newcomer's load.
    remote_server->pause_command_queue();
    if (half_second_timer)
        half_second_timer->stop();
    workflow().stop_newcomer_intake();
}

MainWindow::~MainWindow()
{
    // The brush save below lets events through: a deletion of this window
    // still posted (the loop ended before it came) or held by the guard must
    // not run in the middle of this one.
    delete deletion_hold.data();
    QCoreApplication::removePostedEvents(this, QEvent::DeferredDelete);
    stop_taking_work();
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
