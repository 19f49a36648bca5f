// What reaches the window from the desktop: closing (with the offer to save
// the current image first), files opened from the desktop, resizing, moving.
#include "kiv/base/global_storage.h"
#include "kiv/base/profiling_timer.h"
#include "kiv/ui/message_box.h"
#include "window/kiv_graphics_view_external.h"
#include "window/main_window.h"

#include <QCloseEvent>
#include <QFileOpenEvent>
#include <chrono>

bool MainWindow::close_question_needed() const
{
    return is_checked(toggle_auto_save) && !settings.value("auto_save_only_when_loading", false).toBool();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A close during a load or a step waits for its end and that of its save:
    // in its middle the photo is half taken over, and the close's save would
    // write the wrong photo or none. The close then runs as it would have,
    // once however often it was asked for meanwhile.
    if (workflow().loading()) {
        event->ignore();
        if (!close_put_off)
            close_put_off = workflow().put_off_while_loading(
                [this] {
                    close_put_off = false;
                    close();
                },
                false);
        return;
    }
    // Corrections that no brush file takes are not lost unless the person
    // says so; unattended, nobody can, and the log tells what goes.
    if (!works_unattended() &&
        !workflow().may_close(!kiv::global_storage<std::string, bool>::get("in_remote_mode", false))) {
        event->ignore();
        return;
    }
    for (const auto& kept : workflow().recent.kept)
        qWarning("Closing: the corrections of %s, kept in memory, are discarded.", qUtf8Printable(kept.first));
    if (close_question_needed() && works_unattended()) {
        // Nobody is there to answer: the question's default, save, is taken.
        qInfo("Closing unattended: the current image is saved without asking.");
        workflow().auto_save();
    } else if (close_question_needed()) {
        const QMessageBox::StandardButton answer = kiv::message_box::question(
            this, tr("Save current image?"),
            tr("You have activated the \"auto save\" function and the current image was not saved so far.\n"
               "Do you want to save it before closing Moravel?"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Abort, QMessageBox::Yes);
        // Only a clear Yes or No closes: a box that went away unanswered
        // keeps the window and the unsaved image.
        if (answer != QMessageBox::Yes && answer != QMessageBox::No) {
            event->ignore();
            return;
        }
        // The setting may have changed while the question was open.
        if (answer == QMessageBox::Yes && !settings.value("auto_save_only_when_loading", false).toBool())
            workflow().auto_save();
    }
    settings.setValue("window_geometry", saveGeometry());
    if (external_view && external_view->isVisible())
        external_view->close();
}

bool MainWindow::event(QEvent* event)
{
    if (event->type() == QEvent::FileOpen)
        desktop_file_opened(static_cast<QFileOpenEvent*>(event)->file());
    return kiv::main_window::event(event);
}

void MainWindow::desktop_file_opened(const QString& path)
{
    if (workflow().put_off_while_loading([this, path] { desktop_file_opened(path); }))
        return;
    using namespace std::chrono;
    const auto since_last = kiv::profiling_timer::now() - file_open_timer.start;
    const double elapsed = static_cast<double>(duration_cast<microseconds>(since_last).count()) / 1000000.0;
    if (elapsed > 1.0) {
        // The brush of the photo being left is stored within the load, where
        // what arrives meanwhile waits for it.
        workflow().load_photo(path, true, true, true, [this] { return workflow().leave_brush(); });
    } else {
        // A file that follows within a second would be the photo's mask;
        // key-colour work loads none.
        workflow().load_mask(path, true, true, true, true);
    }
    // The second runs from the end of this load.
    file_open_timer.start = kiv::profiling_timer::now();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fit(false);
}

void MainWindow::moveEvent(QMoveEvent*)
{
    profile_monitor.window_moved(this);
}
