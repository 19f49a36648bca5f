/*
 * Follows each unknown file from poll to poll and moves its sighting between three places. poll
 * keeps it in pending, start_loading takes it from there into loading, and refuse files it under
 * refused, where poll passes over it until the size or time differs. A path that poll returned
 * stays pending and is returned again until start_loading is called for it, so that call has to
 * come before refuse. The times given to poll must come from one clock.
 */
#include "workflow/newcomer_tracker.h"
#include <QDateTime>
#include <QFileInfo>

std::vector<QString> newcomer_tracker::poll(const std::set<QString>& unknown, qint64 now_ms)
{
    last_poll_ms = now_ms;
    for (auto it = pending.begin(); it != pending.end();)
        it = unknown.count(it->first) ? std::next(it) : pending.erase(it);
    for (auto it = refused.begin(); it != refused.end();)
        it = unknown.count(it->first) ? std::next(it) : refused.erase(it);
    // Kept apart from refused, whose entry goes when the file changes: a retry that fails again is
    // then not reported twice. Only leaving the unknown set resets it.
    for (auto it = reported.begin(); it != reported.end();)
        it = unknown.count(*it) ? std::next(it) : reported.erase(it);

    std::vector<QString> ready;
    bool earlier_still_written = false;
    for (const QString& path : unknown) {
        const QFileInfo info(path);
        if (!info.exists()) {
            pending.erase(path);
            continue;
        }
        const qint64 size = info.size();
        const qint64 modified = info.lastModified().toMSecsSinceEpoch();
        const auto refusal = refused.find(path);
        if (refusal != refused.end()) {
            if (refusal->second.size == size && refusal->second.modified_ms == modified)
                continue;
            // The copy went on: a new sighting from here.
            refused.erase(refusal);
        }
        sighting& s = pending[path];
        if (s.count == 0 || s.size != size || s.modified_ms != modified) {
            s.size = size;
            s.modified_ms = modified;
            s.since_ms = now_ms;
            s.count = 1;
        } else {
            ++s.count;
        }
        // Both limits must hold: unchanged polls at 0, 500 and 1000 ms settle the file at the
        // third, while polls at 0, 100 and 200 ms reach the count but not the time.
        const bool settled = size > 0 && s.count >= stable_polls && now_ms - s.since_ms >= settle_ms;
        // A growing a.jpg holds back a settled b.jpg, which keeps the path order. An empty or
        // refused file holds back nothing.
        if (settled && !earlier_still_written)
            ready.push_back(path);
        else if (!settled && size > 0)
            earlier_still_written = true;
    }
    return ready;
}

void newcomer_tracker::start_loading(const QString& path)
{
    const auto it = pending.find(path);
    loading_path = path;
    if (it != pending.end()) {
        // The values from the last poll are used, not fresh ones, so that bytes arriving before or
        // during the load show up as a change after a refusal.
        loading = it->second;
        pending.erase(it);
    } else {
        const QFileInfo info(path);
        loading = sighting{};
        loading.size = info.exists() ? info.size() : -1;
        loading.modified_ms = info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0;
    }
}

bool newcomer_tracker::refuse(const QString& path)
{
    if (path == loading_path) {
        refused[path] = loading;
    } else {
        const QFileInfo info(path);
        sighting s;
        s.size = info.size();
        s.modified_ms = info.lastModified().toMSecsSinceEpoch();
        refused[path] = s;
    }
    loading_path.clear();
    return reported.insert(path).second;
}

bool newcomer_tracker::refused_changed() const
{
    for (const auto& entry : refused) {
        const QFileInfo info(entry.first);
        if (!info.exists() || info.size() != entry.second.size ||
            info.lastModified().toMSecsSinceEpoch() != entry.second.modified_ms)
            return true;
    }
    return false;
}

// Time is measured at the last poll, not now. A file first seen empty at 5000 ms counts up to a
// poll at 34999 ms and no longer at 35000 ms; a size of -1 does not count.
bool newcomer_tracker::being_written(const sighting& s) const
{
    return s.size > 0 || (s.size == 0 && last_poll_ms - s.since_ms < empty_patience_ms);
}

bool newcomer_tracker::settling() const
{
    for (const auto& entry : pending)
        if (being_written(entry.second))
            return true;
    return false;
}

std::vector<QString> newcomer_tracker::unhandled() const
{
    std::vector<QString> paths;
    for (const auto& entry : pending)
        if (being_written(entry.second))
            paths.push_back(entry.first);
    return paths;
}

void newcomer_tracker::clear()
{
    pending.clear();
    refused.clear();
    reported.clear();
    loading_path.clear();
}
