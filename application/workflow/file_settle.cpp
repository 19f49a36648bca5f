#include "workflow/file_settle.h"
#include <QFileInfo>

file_settle_result wait_until_file_settles(const QString& path, int interval_ms, int max_readings,
                                           const std::function<void(int)>& sleep_ms)
{
    file_settle_result result;
    QFileInfo info(path);
    if (info.isDir())
        return result;
    qint64 previous = info.exists() ? info.size() : 0;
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
