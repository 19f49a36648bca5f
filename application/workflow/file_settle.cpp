#include "workflow/file_settle.h"
#include <QDateTime>
#include <QFileInfo>
#include <algorithm>

file_settle_result wait_until_file_settles(const QString& path, int interval_ms, int max_readings,
                                           const std::function<void(int)>& sleep_ms,
                                           const std::function<qint64()>& now_ms)
{
    file_settle_result result;
    QFileInfo info(path);
    if (info.isDir())
        return result;
    qint64 previous = info.exists() ? info.size() : 0;
    // A file last changed long enough ago has not grown for an interval:
    // taken at once. Anything younger, or dated in the future (another
    // clock), is read after a whole interval as always.
    if (info.exists()) {
        const qint64 now = now_ms ? now_ms() : QDateTime::currentMSecsSinceEpoch();
        const qint64 age = now - info.lastModified().toMSecsSinceEpoch();
        if (age >= std::max<qint64>(interval_ms, file_settle_trusted_age_ms))
            return result;
    }
    for (;;) {
        if (result.readings >= max_readings) {
            result.settled = false;
            return result;
        }
        if (sleep_ms)
            sleep_ms(interval_ms);
        info.refresh();
        const qint64 size = info.exists() ? info.size() : 0;
        ++result.readings;
        if (size <= previous)
            return result;
        previous = size;
    }
}
