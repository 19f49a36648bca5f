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
    // Every way out comes here: the window's close, Ctrl+Q, the companion's
    // "Quit" and "Quit now" after a change of language.
    // A close during a folder batch ends the batch after the photo being
    // saved, as its Cancel does, and closes then. A close during a load or
    // a step waits for its end and that of its save: in its middle the photo
    // is half taken over, and the close's save would write the wrong photo
    // or none. The close then runs as it would have, once however often it
    // was asked for meanwhile.
    if (workflow().in_stretch()) {
        event->ignore();
        workflow().cancel_save_folder();
        if (!close_put_off)
            close_put_off = workflow().put_off_during_stretch(
                [this] {
                    close_put_off = false;
                    // Not when the window closed meanwhile.
                    if (isVisible())
                        close();
                },
                false);
        return;
    }
    if (!may_close()) {
        event->ignore();
        return;
    }
    settings.setValue("window_geometry", saveGeometry());
    if (external_view && external_view->isVisible())
        external_view->close();
}

bool MainWindow::may_close()
{
    // Every question is asked before anything is done: a close called off
    // at the last question changes nothing. The questions and the save are
    // a stretch: what arrives meanwhile waits for the close's outcome.
    const photo_workflow::stretch_scope hold(workflow());
    photo_workflow::close_answers answers;
    bool save = false;
    if (works_unattended()) {
        // Nobody is there to answer: the question's default, save, is taken,
        // and the log tells what goes.
        for (const auto& kept : workflow().recent.kept)
            qWarning("Closing: the corrections of %s, kept in memory, are discarded.", qUtf8Printable(kept.first));
        save = close_question_needed();
        if (save)
            qInfo("Closing unattended: the current image is saved without asking.");
    } else {
        // Corrections that no brush file takes are not lost unless the person
        // says so.
        answers = workflow().ask_before_close(!kiv::global_storage<std::string, bool>::get("in_remote_mode", false));
        if (answers.stay)
            return false;
        if (close_question_needed()) {
            const QMessageBox::StandardButton answer = kiv::message_box::question(
                this, tr("Save current image?"),
                tr("You have activated the \"auto save\" function and the current image was not saved so far.\n"
                   "Do you want to save it before closing Moravel?"),
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Abort, QMessageBox::Yes);
            // Only a clear Yes or No closes: a box that went away unanswered
            // keeps the window and the unsaved image.
            if (answer != QMessageBox::Yes && answer != QMessageBox::No)
                return false;
            // The setting may have changed while the question was open.
            save = answer == QMessageBox::Yes && !settings.value("auto_save_only_when_loading", false).toBool();
        }
    }
    if (save)
        workflow().auto_save();
    workflow().close_discarding(answers);
    return true;
}

bool MainWindow::event(QEvent* event)
{
    if (event->type() == QEvent::FileOpen)
        desktop_file_opened(static_cast<QFileOpenEvent*>(event)->file());
    return kiv::main_window::event(event);
}

void MainWindow::desktop_file_opened(const QString& path)
{
    if (workflow().put_off_during_stretch([this, path] { desktop_file_opened(path); }))
        return;
    using namespace std::chrono;
    const auto since_last = kiv::profiling_timer::now() - file_open_timer.start;
    const double elapsed = static_cast<double>(duration_cast<microseconds>(since_last).count()) / 1000000.0;
    if (elapsed > 1.0) {
        // The brush of the photo being left is stored within the load, where
        // what arrives meanwhile waits for it.
        workflow().load_photo(path, true, true, true, [this] { return workflow().leave_brush(); });
        workflow().tell_if_not_loaded(path);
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
