#include "workflow/file_settle.h"
#include <QDateTime>
#include <QFileInfo>

file_settle_result wait_until_file_settles(const QString& path, int interval_ms, int max_readings,
                                           const std::function<void(int)>& sleep_ms,
                                           const std::function<qint64()>& now_ms)
{
    file_settle_result result;
    QFileInfo info(path);
    if (info.isDir())
        return result;
    qint64 previous = info.exists() ? info.size() : 0;
    // A file last changed at least an interval ago has not grown for an
    // interval: taken at once. A younger one waits for the rest of the
    // interval; one dated in the future (another clock) for all of it.
    int wait = interval_ms;
    if (info.exists()) {
        const qint64 now = now_ms ? now_ms() : QDateTime::currentMSecsSinceEpoch();
        const qint64 age = now - info.lastModified().toMSecsSinceEpoch();
        if (age >= interval_ms)
            return result;
        if (age > 0)
            wait = static_cast<int>(interval_ms - age);
    }
    for (;;) {
        if (result.readings >= max_readings) {
            result.settled = false;
            return result;
        }
        if (sleep_ms)
            sleep_ms(wait);
        wait = interval_ms;
        info.refresh();
        const qint64 size = info.exists() ? info.size() : 0;
        ++result.readings;
        if (size <= previous)
            return result;
        previous = size;
    }
}
