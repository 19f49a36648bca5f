/*
 * Routes Qt's process-wide message handler into one shared list guarded by a mutex; the objects
 * hold no state of their own, so captures must not overlap in time.
 */
#include "support/log_capture.h"

#include <mutex>

namespace {

std::mutex capture_mutex;
QStringList captured;
QtMessageHandler previous = nullptr;

void capture_handler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    std::lock_guard<std::mutex> lock(capture_mutex);
    captured.append(message);
}

} // namespace

log_capture::log_capture()
{
    {
        std::lock_guard<std::mutex> lock(capture_mutex);
        // Emptied before the handler goes in, so nothing logged during this capture is lost.
        captured.clear();
    }
    previous = qInstallMessageHandler(capture_handler);
}

log_capture::~log_capture()
{
    qInstallMessageHandler(previous);
}

QStringList log_capture::messages() const
{
    std::lock_guard<std::mutex> lock(capture_mutex);
    return captured;
}

QStringList log_capture::matching(const QString& text) const
{
    return messages().filter(text);
}
