// The watched photo folder: registering folders, re-watching folders that
// vanished and came back, the files already known, and the detector that
// loads each newly arrived photo.
#include "kiv/base/global_storage.h"
#include "kiv/base/profiling_timer.h"
#include "kiv/base/scope_exit.h"
#include "workflow/photo_workflow.h"
#include "workflow/folder_listing.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

namespace {

// A steady clock for the settling of newcomers.
qint64 steady_ms()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

// Polls while a newcomer is still being written.
constexpr int settle_poll_ms = 250;
// The turn of the event loop between two newcomers of a burst: nothing of
// the burst is due at its start, so the calls, the put-off work and the
// user's input (a close, a key) held during the newcomer before run first.
constexpr int next_newcomer_ms = 10;

// Newcomers that arrived before the program ended and were not loaded: the
// next session takes them as new when it opens their folder.
const char* const unprocessed_key = "newcomers_not_processed";

} // namespace

void photo_workflow::connect_newcomer_watch()
{
    // The folder changes reach the detector through the constructor's connection.
    newcomer_settle_timer.setSingleShot(true);
    newcomer_settle_timer.setInterval(settle_poll_ms);
    connect(&newcomer_settle_timer, &QTimer::timeout, this, &photo_workflow::newcomer_detector,
            Qt::UniqueConnection);
}

void photo_workflow::add_newcomer_path_with_retry(const QString& path, int tries)
{
    connect_newcomer_watch();
    const QByteArray name = path.toUtf8();
    for (int attempt = 1; attempt <= tries; ++attempt) {
        if (folder_watcher.addPath(path))
            return;
        qDebug("Failed to add '%s' to newcomer watcher (try %d/%d, target exists: %d).", name.constData(),
               attempt, tries, QFileInfo::exists(path) ? 1 : 0);
        QThread::msleep(100);
        let_events_run();
    }
    qDebug("Failed to add '%s' to newcomer watcher after %d tries (target exists: %d). Giving up.",
           name.constData(), tries, QFileInfo::exists(path) ? 1 : 0);
}

std::set<QString> photo_workflow::newcomer_listing()
{
    std::set<QString> listing;
    if (!photo_folder.isEmpty())
        for (const QString& path : ::list_photo_folder(photo_folder))
            listing.insert(path);
    return listing;
}

void photo_workflow::refresh_detect_newcomer_list()
{
    connect_newcomer_watch();
    known_photo_files = newcomer_listing();
    // A photo that arrived before the program last ended and was never
    // processed is not one of the folder's known photos.
    QStringList stored = settings.value(unprocessed_key).toStringList();
    bool gone = false, still_new = false;
    for (auto it = stored.begin(); it != stored.end();) {
        if (!QFileInfo::exists(*it)) {
            it = stored.erase(it);
            gone = true;
            continue;
        }
        if (known_photo_files.count(*it)) {
            // A companion drives the program and has not said yet whether
            // it saves what arrives: a load now would save nothing.
            if (companion_drives() && !companion_told_mode) {
                if (kept_newcomers_held.insert(*it).second)
                    qInfo("Newcomer '%s' arrived before the program last ended and was not processed: it waits "
                          "for the companion to say how to work.",
                          qUtf8Printable(*it));
            } else {
                take_kept_newcomer(*it);
                still_new = true;
            }
        }
        ++it;
    }
    if (gone)
        store_unprocessed_newcomers(stored);
    // Nothing else may change in the folder for a while.
    if (still_new)
        newcomer_settle_timer.start();
}

bool photo_workflow::companion_drives() const
{
    // Started for a companion (its commands are taken before the window's
    // last folder is opened again), or one is connected.
    return kiv::global_storage<std::string, bool>::get("in_remote_mode", false) || !channel.isNull();
}

void photo_workflow::take_kept_newcomer(const QString& path)
{
    known_photo_files.erase(path);
    kept_newcomers_held.erase(path);
    if (unprocessed_told.insert(path).second)
        qInfo("Newcomer '%s' arrived before the program last ended and was not processed: it is taken as new.",
              qUtf8Printable(path));
}

void photo_workflow::companion_said_how_to_work()
{
    companion_told_mode = true;
    if (kept_newcomers_held.empty())
        return;
    const std::set<QString> held = kept_newcomers_held;
    for (const QString& path : held)
        take_kept_newcomer(path);
    newcomer_settle_timer.start();
}

void photo_workflow::store_unprocessed_newcomers(const QStringList& paths)
{
    if (paths.isEmpty())
        settings.remove(unprocessed_key);
    else
        settings.setValue(unprocessed_key, paths);
}

void photo_workflow::newcomer_processed(const QString& path)
{
    QStringList stored = settings.value(unprocessed_key).toStringList();
    if (stored.removeAll(path) > 0)
        store_unprocessed_newcomers(stored);
}

void photo_workflow::note_unprocessed_newcomers()
{
    if (photo_folder.isEmpty() || !host_.options().detect_newcomer)
        return;
    // Also what arrived since the folder was last looked at.
    poll_newcomers();
    const std::vector<QString> left = newcomers.unhandled();
    if (left.empty())
        return;
    QStringList stored = settings.value(unprocessed_key).toStringList();
    for (const QString& path : left) {
        qWarning("Newcomer '%s' arrived and was not processed; it is taken as new when its folder is opened again.",
                 qUtf8Printable(path));
        if (!stored.contains(path))
            stored << path;
    }
    store_unprocessed_newcomers(stored);
}

void photo_workflow::stop_newcomer_intake()
{
    newcomer_intake_stopped = true;
    newcomer_settle_timer.stop();
}

bool photo_workflow::newcomers_before_quit()
{
    if (photo_folder.isEmpty() || !host_.options().detect_newcomer)
        return false;
    if (!quit_waited.isValid())
        quit_waited.start();
    // A pass lists the folder (a file renamed in just now is seen at once),
    // loads what has settled and saves it as every newcomer is saved.
    newcomer_detector();
    if (!in_stretch() && !is_busy_newcomer_queue)
        return false;
    if (quit_waited.elapsed() < quit_newcomer_wait_ms)
        return true;
    // What is left is named in the log when the window goes.
    qWarning("Quit: newcomers still being written after %d ms; closing without them.", quit_newcomer_wait_ms);
    return false;
}

void photo_workflow::qtimer_every_half_second()
{
    for (const QString& folder : folder_watcher.directories()) {
        if (!QFileInfo::exists(folder)) {
            folder_watcher.removePath(folder);
            parked_folders.push_back(folder);
        }
    }
    std::vector<QString> returned;
    for (auto it = parked_folders.begin(); it != parked_folders.end();) {
        if (QFileInfo::exists(*it)) {
            returned.push_back(*it);
            it = parked_folders.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString& folder : returned) {
        add_newcomer_path_with_retry(folder, 10);
        // Photos already in the returned folder are not new.
        refresh_detect_newcomer_list();
    }
    // A copy that went on into a file that could not be read.
    if (newcomers.refused_changed())
        newcomer_detector();
}

std::vector<QString> photo_workflow::poll_newcomers()
{
    const std::set<QString> listing = newcomer_listing();

    // A known file that was deleted is forgotten, so the same name coming
    // back (a new shot under a reused name) is new again.
    for (auto it = known_photo_files.begin(); it != known_photo_files.end();)
        it = (listing.count(*it) || QFileInfo::exists(*it)) ? std::next(it) : known_photo_files.erase(it);

    std::set<QString> unknown;
    for (const QString& path : listing)
        if (!known_photo_files.count(path))
            unknown.insert(path);

    // A file known under another spelling of its path (a save through a
    // linked or relative folder) is the same file.
    if (!unknown.empty()) {
        std::set<QString> canonical_known;
        for (const QString& path : known_photo_files) {
            const QString canonical = QFileInfo(path).canonicalFilePath();
            if (!canonical.isEmpty())
                canonical_known.insert(canonical);
        }
        for (auto it = unknown.begin(); it != unknown.end();) {
            const QString canonical = QFileInfo(*it).canonicalFilePath();
            if (!canonical.isEmpty() && canonical_known.count(canonical)) {
                known_photo_files.insert(*it);
                it = unknown.erase(it);
            } else {
                ++it;
            }
        }
    }
    return newcomers.poll(unknown, steady_ms());
}

void photo_workflow::handle_newcomer(const QString& path)
{
    qDebug("Loading newcomer '%s'.", path.toUtf8().constData());
    workflow_host::unattended_scope unattended(host_);
    // The load, its save and the bookkeeping are one stretch: what arrives
    // meanwhile runs after the newcomer is saved and known.
    const stretch_scope stretch(*this);
    const unasked_load_scope unasked(*this);
    const bool save_on_load = settings.value("auto_save_only_when_loading", false).toBool();
    newcomers.start_loading(path);
    load_photo(path, false, true, true, [this] { return leave_photo(); });
    if (engine().photo) {
        known_photo_files.insert(path);
    } else if (!QFileInfo(path).isFile()) {
        // Gone again before it could be read.
        known_photo_files.erase(path);
    } else {
        // Most often a copy that paused for longer than the settle time: it
        // stays new and is tried again once the copy goes on. A file that
        // stays unreadable is reported once and then left alone.
        known_photo_files.erase(path);
        if (newcomers.refuse(path))
            host_.report_problem(
                QMessageBox::Warning, tr("Photo not loaded"),
                tr("\"%1\" could not be read. It is tried again when the file changes.").arg(path),
                tr("\"%1\" could not be read. It is tried again when the file changes.").arg(QFileInfo(path).fileName()));
        else
            qInfo("Newcomer '%s' still cannot be read; it is tried again when it changes.",
                  path.toUtf8().constData());
    }
    engine().update_images();
    if (save_on_load)
        auto_save();
    brush_modified = false;
    emit navigation_refit();
}

void photo_workflow::newcomer_detector()
{
    // Loading and saving process events, so a folder change can arrive in
    // the middle of a pass; the running pass lists the folder again after
    // every photo, so it needs no second pass inside it.
    if (newcomer_pass_running || newcomer_intake_stopped)
        return;
    connect_newcomer_watch();
    if (!host_.options().detect_newcomer) {
        newcomers.clear();
        newcomers_told_waiting.clear();
        newcomer_settle_timer.stop();
        is_busy_newcomer_queue = false;
        return;
    }
    // Seen at once, also while other work runs: from then on the program is
    // busy with the newcomer, which is loaded once that work has ended.
    const std::vector<QString> ready = poll_newcomers();
    if (in_stretch()) {
        is_busy_newcomer_queue = newcomers.settling();
        for (const QString& path : ready)
            if (newcomers_told_waiting.insert(path).second)
                qDebug("Newcomer '%s' waits for the work under way.", path.toUtf8().constData());
        if (newcomers.waiting())
            newcomer_settle_timer.start();
        return;
    }
    newcomer_pass_running = true;
    kiv::scope_exit pass_end([this] { newcomer_pass_running = false; });

    kiv::profiling_timer timer("newcomer_detector", false);
    // One photo at a time, the smallest path first, each after the previous
    // one is refreshed (and saved); the folder is listed anew each time.
    if (!ready.empty()) {
        is_busy_newcomer_queue = true;
        timer.print = true;
        newcomers_told_waiting.erase(ready.front());
        handle_newcomer(ready.front());
        if (host_.options().detect_newcomer) {
            // What waited for this newcomer (the companion's calls, put-off
            // work, the user's input) runs before the next one is looked for.
            QTimer::singleShot(next_newcomer_ms, this, &photo_workflow::newcomer_detector);
            return;
        }
        newcomers.clear();
    }
    is_busy_newcomer_queue = newcomers.settling();
    if (newcomers.waiting())
        newcomer_settle_timer.start();
}
