// Saving every photo of the current photo's folder, one photo per turn of the
// event loop, with the counted saving dialog.
#include "kiv/ipc/ipc_v2.h"
#include "kiv/base/event_turns.h"
#include "workflow/brush_write.h"
#include "workflow/photo_workflow.h"
#include "workflow/folder_listing.h"
#include "workflow/identity_icc_scope.h"
#include "workflow/photo_listing.h"
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

void photo_workflow::start_save_folder()
{
    // One batch at a time: a second start while one runs is refused.
    if (refuse_during_batch())
        return;
    if (!engine().photo || photo_path.isEmpty()) {
        host_.saving().close();
        host_.report_problem(QMessageBox::Critical, tr("Error"), tr(no_photo_text));
        return;
    }
    {
        // The question is a door: nothing may load another photo while it is up.
        const stretch_scope question(*this);
        set_output_filename();

        QDir dir(QFileInfo(photo_path).absolutePath());
        dir.setFilter(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
        dir.setNameFilters({"*.brush"});
        dir.setSorting(QDir::Name);
        if (dir.entryList().isEmpty()) {
            batch_use_current_settings = true;
        } else {
            const auto answer = host_.ask(
                tr("Use current settings or settings from brush files?"),
                tr("Do you want to use the current settings for every image or use the brush files with existing "
                   "settings?"),
                tr("Current settings"), tr("Settings from brush files"), QMessageBox::No);
            batch_use_current_settings = answer == QMessageBox::Yes;
        }
    }
    // A Quit that came during the question ended it: nobody chose to start.
    if (quit_coming) {
        qInfo("The folder is not saved: the program is quitting.");
        return;
    }
    // What arrived during the question waits for the batch, which saves the
    // folder the person asked for, trying a metadata tool given up on again.
    if (!batch_accepted)
        give_tags_another_chance();
    accept_save_folder();
}

bool photo_workflow::accept_save_folder()
{
    if (batch_accepted)
        return false;
    hold_for_batch();
    post_batch_step();
    return true;
}

void photo_workflow::hold_for_batch()
{
    // From here on the program is busy with the batch: the companion's calls
    // but its queries wait for its end (a load between photos would make the
    // batch follow another photo and come round before the folder is saved),
    // and so do newcomers, files opened from the desktop and a close.
    batch_accepted = true;
    batch_cancel_asked = false;
    batch_end_due = false;
    batch_held_channel = channel;
    if (batch_held_channel)
        batch_held_channel->hold_command_queue();
    emit presses_refused();
}

void photo_workflow::cancel_save_folder()
{
    if (!batch_accepted)
        return;
    // The photo being saved is saved whole; the batch ends after it.
    batch_cancel_asked = true;
    host_.saving().close();
}

void photo_workflow::finish_save_folder()
{
    // What the batch could not write is told as all of the batch is.
    workflow_host::unattended_scope unattended(host_);
    if (batch_held_channel) {
        batch_held_channel->release_command_queue();
        batch_held_channel.clear();
    }
    next_photo_decode.reset();
    batch_done_photos.clear();
    batch_start_photo.clear();
    batch_photo_files.clear();
    told_brush_failures.clear();
    host_.saving().close();
    is_busy_saving = false;
    // Nothing refuses the person's presses any more.
    host_.withdraw_word();
    // The batch steps without refreshing the view: it shows the photo the
    // batch ended on, whatever refreshed it on the way.
    if (engine().working_photo())
        engine().update_images();
    const QStringList failures = std::move(batch_failures);
    batch_failures.clear();
    report_failed_writes(failures);
    const QStringList untagged = std::move(batch_untagged);
    batch_untagged.clear();
    report_untagged(untagged);
    batch_accepted = false;
    batch_cancel_asked = false;
    batch_end_due = false;
    // The photo it ends on shows settings that are not its own.
    tell_settings_not_read();
    // What waited for the batch runs now, in the order it came.
    stretch_ended();
}

void photo_workflow::slot_save_folder()
{
    // Steps this batch posted are counted; a start from elsewhere while a
    // batch runs would make a second chain of steps, so it is dropped.
    const bool posted_here = batch_posted_steps > 0;
    if (posted_here)
        --batch_posted_steps;
    if (!posted_here && batch_accepted)
        return;
    if (!batch_accepted)
        hold_for_batch();
    // Within a load (never the batch's own) the step waits for its end.
    if (stretches_running > 0) {
        batch_step_after_stretch = true;
        ++batch_posted_steps;
        return;
    }
    // The step's waits let the person's input through: a press on the
    // window gets the batch's word at once, rather than when the photo
    // being saved is done; what other windows are given waits for the turn.
    const kiv::input_screened_scope screened;
    if (batch_end_due) {
        finish_save_folder();
        return;
    }
    // The step either goes on to the next photo or ends the batch; either
    // comes after the person's turn, which runs from the loop itself: this
    // step may run inside another's wait (the companion's call that started
    // the batch lets events run), and a box opened in the turn would hold
    // that wait.
    batch_end_due = !save_folder_step();
    QTimer::singleShot(0, this, [this] { batch_input_turn(); });
}

void photo_workflow::post_batch_step()
{
    ++batch_posted_steps;
    QTimer::singleShot(0, this, SLOT(slot_save_folder()));
}

void photo_workflow::batch_input_turn()
{
    // The input to other windows that a step kept (see batch_input_due),
    // and what the window system's dispatcher held back for the rest of the
    // loop's turn, are dispatched here, while the batch still runs: with the
    // next step always due at once, they would otherwise wait for the end of
    // the batch. Cancel or a close end it after this photo. The next step is
    // posted after them, or at once when a box opened here runs a loop of
    // its own: the batch saves on in that loop.
    bool posted = false;
    const int level = QThread::currentThread()->loopLevel();
    QMetaObject::Connection in_a_box;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        in_a_box = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this, &posted, level] {
            if (!posted && QThread::currentThread()->loopLevel() > level) {
                posted = true;
                post_batch_step();
            }
        });
    }
    emit batch_input_due();
    kiv::let_held_input_run();
    disconnect(in_a_box);
    if (!posted)
        post_batch_step();
}

bool photo_workflow::save_folder_step()
{
    // Nobody need watch a batch: what goes wrong is logged and noted, and
    // the batch goes on or ends without waiting for an answer.
    workflow_host::unattended_scope unattended(host_);
    saving_display& dialog = host_.saving();

    if (!engine().photo || photo_path.isEmpty()) {
        dialog.close();
        host_.report_problem(QMessageBox::Critical, tr("Error"), tr(no_photo_text));
        return false;
    }
    if (!check_output_size())
        return false;

    brush_modified = true;

    if (batch_start_photo.isEmpty()) {
        if (batch_cancel_asked)
            return false;
        batch_start_photo = photo_path;
        batch_photo_files.clear();
        batch_failures.clear();
        batch_untagged.clear();
        // A newcomer still to be loaded is not one of the folder's photos yet:
        // it is loaded and saved as every newcomer is, after the batch.
        const bool newcomers_watched = host_.options().detect_newcomer;
        for (const QString& file : list_photo_folder(QFileInfo(photo_path).absolutePath() + "/"))
            if (!newcomers_watched || known_photo_files.count(file) > 0 || file == photo_path)
                batch_photo_files.insert(file);
        dialog.open(true);
        let_events_run();
        dialog.place();
        dialog.start_count(static_cast<int>(batch_photo_files.size()));
        dialog.clear_cancelled();
        is_busy_saving = true;
    } else if (photo_path == batch_start_photo || !dialog.shown() || batch_cancel_asked ||
               batch_done_photos.count(photo_path) > 0) {
        // The photo reached last keeps the brush write it always had.
        if (batch_use_current_settings)
            save_brush(false, QString());
        return false;
    }

    batch_done_photos.insert(photo_path);
    set_output_filename();
    // The photo the batch steps to next is decoded while this one is saved.
    if (!next_photo_decode) {
        const QString next = listing_neighbour(photo_folder_listing(photo_folder), photo_path, false);
        if (!next.isEmpty() && next != photo_path && batch_photo_files.count(next) > 0 &&
            batch_done_photos.count(next) == 0 && !recent.holds_photo(next)) {
            next_photo_decode = std::make_unique<early_photo_decode>();
            next_photo_decode->start(next, host_.options().ignore_orientation);
        }
    }
    // The brush file is written after the save: an untouched layer's pixels
    // are made meanwhile.
    if (batch_use_current_settings) {
        if (engine().brush_layer.data)
            prepare_brush_file(engine().brush_layer);
        else if (engine().working_photo())
            prepare_untouched_brush_file(engine().working_photo().width(), engine().working_photo().height());
    }
    save_report report;
    {
        identity_icc_scope identity(engine());
        report = save(QString());
    }
    // The brush file is written once the save has refreshed the masks for
    // this photo: the batch steps without a refresh, and a thumbnail made
    // before it showed this photo through the previous photo's mask.
    // A brush file whose settings could not be read is left as it is.
    const bool brush_saved = !settings_not_its_own(photo_path) && save_brush(false, QString());
    batch_failures << report.failed;
    batch_untagged << report.untagged;
    if (!report.error.isEmpty())
        batch_failures << QFileInfo(photo_path).fileName() + ": " + report.error;
    // What this batch wrote is never one of its photos.
    for (const QString& file : report.written)
        batch_photo_files.erase(QFileInfo(file).absoluteFilePath());
    if (report.cancelled || !dialog.shown() || batch_cancel_asked)
        return false;

    // Step to the next photo of the listing made at the start; files that
    // arrived since, and photos that went away, are passed over. A full round
    // without reaching one ends the batch.
    bool reached = false;
    for (size_t tries = 0; tries <= batch_photo_files.size() + 1; ++tries) {
        const QString before = photo_path;
        // Nothing ran since the brush write above: leaving the saved photo
        // would only find its file as just written. A failed write is tried again.
        step_brush_just_saved = tries == 0 && brush_saved;
        if (!photo_next_or_prev(true, false, false, false, !batch_use_current_settings))
            break;
        if (batch_photo_files.count(photo_path) > 0) {
            reached = true;
            break;
        }
        if (photo_path == before)
            break;
    }
    return reached;
}
