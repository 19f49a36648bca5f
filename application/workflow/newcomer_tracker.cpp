#include "workflow/newcomer_tracker.h"
#include <QDateTime>
#include <QFileInfo>

std::vector<QString> newcomer_tracker::poll(const std::set<QString>& unknown, qint64 now_ms)
{
    for (auto it = pending.begin(); it != pending.end();)
        it = unknown.count(it->first) ? std::next(it) : pending.erase(it);

    std::vector<QString> ready;
    for (const QString& path : unknown) {
        const QFileInfo info(path);
        if (!info.exists()) {
            pending.erase(path);
            continue;
        }
        const qint64 size = info.size();
        const qint64 modified = info.lastModified().toMSecsSinceEpoch();
        sighting& s = pending[path];
        if (s.count == 0 || s.size != size || s.modified_ms != modified) {
            s.size = size;
            s.modified_ms = modified;
            s.since_ms = now_ms;
            s.count = 1;
        } else {
            ++s.count;
        }
        if (size > 0 && s.count >= stable_polls && now_ms - s.since_ms >= settle_ms)
            ready.push_back(path);
    }
    return ready;
}

bool newcomer_tracker::settling() const
{
    for (const auto& entry : pending)
        if (entry.second.size > 0)
            return true;
    return false;
}
