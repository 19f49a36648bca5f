// Making a file the current photo: every road that opens a photo ends here.
#include "kiv/base/profiling_timer.h"
#include "kiv/base/event_turns.h"
#include "kiv/metadata/exiftool.h"
#include "workflow/photo_workflow.h"
#include "workflow/file_settle.h"
#include "workflow/photo_decode.h"
#include "kiv/ipc/ipc_v2.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <lcms2.h>
#include <utility>

namespace {

int lap_bytes(int64_t bytes)
{
    return bytes > INT32_MAX ? INT32_MAX : static_cast<int>(bytes);
}

} // namespace

void photo_workflow::show_photo_path(const QString& path)
{
    photo_path = path;
    emit photo_path_changed(path);
}

void photo_workflow::load_mask(QString, bool, bool, bool, bool) {}

photo_workflow::stretch_scope::stretch_scope(photo_workflow& workflow) : workflow_(workflow)
{
    ++workflow_.stretches_running;
    if (workflow_.channel)
        workflow_.channel->hold_command_queue();
}

photo_workflow::stretch_scope::~stretch_scope()
{
    if (workflow_.channel)
        workflow_.channel->release_command_queue();
    if (--workflow_.stretches_running > 0)
        return;
    // A batch step that came meanwhile goes on first: the batch is still running.
    if (std::exchange(workflow_.batch_step_after_stretch, false))
        QTimer::singleShot(0, &workflow_, &photo_workflow::slot_save_folder);
    workflow_.stretch_ended();
}

void photo_workflow::stretch_ended()
{
    if (in_stretch())
        return;
    std::vector<std::function<void()>> actions;
    actions.swap(after_stretch);
    for (std::function<void()>& action : actions)
        post_accepted(0, std::move(action));
}

void photo_workflow::post_accepted(int ms, std::function<void()> action)
{
    ++posted_work;
    QTimer::singleShot(ms, this, [this, action = std::move(action)] {
        --posted_work;
        action();
    });
}

bool photo_workflow::busy() const
{
    return is_busy_saving || batch_running() || is_busy_newcomer_queue || stretches_running > 0 ||
           !after_stretch.empty() || posted_work > 0 || (channel && channel->work_waiting());
}

bool photo_workflow::put_off_during_stretch(std::function<void()> action, bool keep_unattended)
{
    if (!in_stretch())
        return false;
    // Work put off in an unattended stretch stays unattended when it runs.
    if (keep_unattended && host_.works_unattended())
        action = [this, action = std::move(action)] {
            workflow_host::unattended_scope unattended(host_);
            action();
        };
    after_stretch.push_back(std::move(action));
    return true;
}

bool photo_workflow::refuse_during_batch()
{
    if (!batch_running())
        return false;
    // A word, not a box: the batch goes on meanwhile.
    // Short enough to be read whole on the strip at the window's least width.
    host_.show_word(tr("Folder being saved"),
                    tr("Wait until the folder is saved, or press Cancel in the saving window; then try again."));
    return true;
}

void photo_workflow::refuse_press()
{
    if (refuse_during_batch() || unasked_loads == 0)
        return;
    host_.show_word(tr("Photo being loaded"),
                    tr("Wait until the photo from the companion application or the watched folder is shown, then "
                       "try again."));
}

photo_workflow::unasked_load_scope::unasked_load_scope(photo_workflow& workflow) : workflow_(workflow)
{
    if (++workflow_.unasked_loads == 1 && !workflow_.batch_running())
        emit workflow_.presses_refused();
}

photo_workflow::unasked_load_scope::~unasked_load_scope()
{
    // What the person pressed after the load's last wait is refused too,
    // before the presses go through again.
    kiv::let_held_input_run();
    if (--workflow_.unasked_loads == 0 && !workflow_.batch_running())
        workflow_.host_.withdraw_word();
}

void photo_workflow::let_events_run()
{
    kiv::let_events_run(in_stretch() ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
}

void photo_workflow::make_working_photo()
{
    engine().rotate_working_photo();
    // The display table is built from the loaded photo's transform, the
    // views from the working copy's; both go to the display. A picture
    // without a profile keeps its colours as they are.
    const bool working_profile = engine().working_photo() && engine().working_photo().has_profile();
    if (working_profile) {
        cmsHPROFILE display = ::display_profile();
        engine().transform_working_photo_to(display);
        if (engine().photo && engine().photo.get_profile())
            engine().photo.create_transform(display);
        cmsCloseProfile(display);
    }
    // Every refresh from here on shows this photo: the table must be its own
    // before the first one (a fresh table is blank, an old one another
    // photo's colours).
    engine().update_icc_lut();
    emit working_photo_changed();
}

void photo_workflow::load_photo(QString path, bool refresh, bool read_brush, bool allow_auto_save,
                                const std::function<bool()>& leave_previous)
{
    bool left = false;
    bool stays = false; // the person chose to stay on the photo being left
    const auto leave_previous_photo = [&] {
        if (!left && leave_previous)
            stays = !leave_previous();
        left = true;
    };
    if (path.isEmpty()) {
        leave_previous_photo();
        return;
    }
    kiv::profiling_timer timer("void MainWindow::load_photo(QString, bool, bool, bool, bool)", true);
    const stretch_scope scope(*this);
    const bool had_photo = bool(engine().working_photo());
    const QFileInfo info(path);
    if (info.isDir() && !path.endsWith('/'))
        path += '/';

    // A photo a folder batch decoded ahead is not this one, or not wanted now.
    next_photo_decode.reset();
    // The wait would sleep the window: a photo not at hand is decoded
    // meanwhile, and the photo being left is finished with. The photo being
    // left is at hand when the recent images will keep it.
    const bool ignore_orientation = host_.options().ignore_orientation;
    const bool at_hand =
        recent.holds_photo(path) || (path == loaded_photo_path && engine().photo && recent.budget > 0);
    early_photo_decode early;
    const file_settle_result settle =
        wait_until_file_settles(path, file_settle_interval_ms, file_settle_max_readings, [&](int ms) {
            if (!at_hand)
                early.start(path, ignore_orientation);
            QElapsedTimer spent;
            spent.start();
            leave_previous_photo();
            const qint64 rest = ms - spent.elapsed();
            if (rest > 0)
                QThread::msleep(static_cast<unsigned long>(rest));
        });
    // Any other file is decoded once it has settled, the work for the photo
    // being left beside it; the window waits for it with its events running,
    // before anything of the photo being left has gone.
    if (!at_hand && info.isFile())
        early.start(path, ignore_orientation, true);
    leave_previous_photo();
    early.wait();
    if (stays)
        return; // nothing of the photo being left has gone
    if (!settle.settled)
        qWarning("load_photo: '%s' was still growing after %d readings; loading it as it is.", qUtf8Printable(path),
                 settle.readings);

    photo_folder = info.isDir() ? path : info.absolutePath() + (info.absolutePath().endsWith('/') ? "" : "/");
    if (photo_folder != watched_photo_folder) {
        if (!watched_photo_folder.isEmpty())
            folder_watcher.removePath(watched_photo_folder);
        watched_photo_folder = photo_folder;
        refresh_detect_newcomer_list();
    }
    if (!folder_watcher.directories().contains(photo_folder))
        add_newcomer_path_with_retry(photo_folder, 10);
    timer.lap("init");

    if (engine().photo) {
        // The photo is replaced below whatever the decoding gives: its pixels move.
        const int64_t bytes = engine().photo.size();
        recent.add_image(std::move(engine().photo), loaded_photo_path, loaded_photo_stamp, buffered_image::photo_kind);
        timer.lap("store buffered", lap_bytes(bytes));
    }

    {
        kiv::profiling_timer load_timer("load photo", true);
        loaded_photo_path = path;
        decoded_photo decoded = recall_or_decode_photo(recent, path, ignore_orientation, &early);
        load_timer.name += decoded.from_buffer ? " from buffered images" : " from drive";
        if (!decoded.image && info.isFile())
            qWarning("load_photo: '%s' cannot be decoded.", qUtf8Printable(path));
        engine().photo = std::move(decoded.image);
        loaded_photo_stamp = decoded.stamp;
        make_working_photo();
    }
    timer.lap("load photo");

    show_photo_path(QFileInfo::exists(path) ? path : QFileInfo(path).absolutePath() + "/");
    timer.lap("optimizer");

    if (read_brush) {
        load_brush(true, QString());
        timer.lap("load_brush");
    }
    set_output_filename();

    if (refresh) {
        engine().update_images();
        if (allow_auto_save && settings.value("auto_save_only_when_loading", false).toBool())
            auto_save();
    }
    // A window that showed no photo stands at the fit of nothing (10000 %):
    // the first photo is fitted, after the switch to the composite view.
    if (engine().working_photo())
        emit photo_loaded(!had_photo);
    emit navigation_refit();
    known_photo_files.insert(path);
    timer.lap("A");
    load_thumbnails(path);
    timer.lap("load_thumbnails");
    // While the photographer looks at the photo, the metadata tool gets ready
    // for its first save.
    if (engine().photo)
        kiv::exiftool::prepare_writer(engine().photo.tags);
}

void photo_workflow::tell_if_not_loaded(const QString& path)
{
    // A person who chose to stay on the photo being left loaded nothing.
    if (engine().photo || path != loaded_photo_path || !QFileInfo(path).isFile())
        return;
    // The line names the file; its folder is in the whole text.
    host_.tell_problem(tr("Photo not loaded"), tr("\"%1\" could not be read.").arg(path),
                       tr("\"%1\" could not be read.").arg(QFileInfo(path).fileName()));
}

void photo_workflow::thumbnail_clicked(const QString& path)
{
    if (refuse_during_batch())
        return;
    kiv::profiling_timer timer("clicked thumbnail", true);
    load_photo(path, true, true, false, [this] { return leave_photo(); });
    tell_if_not_loaded(path);
}

bool photo_workflow::leave_photo()
{
    const untagged_gathering one_report(*this);
    if (!leave_brush())
        return false;
    if (!settings.value(QStringLiteral("auto_save_only_when_loading"), false).toBool())
        auto_save();
    return true;
}
