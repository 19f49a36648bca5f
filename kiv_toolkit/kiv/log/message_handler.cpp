/*
 * Formats Qt log messages and writes them to the standard streams, one at a time under a shared
 * mutex. Qt calls the handler on whichever thread logs, so the state shared between calls is
 * atomic or locked. A fatal message is written first and only then handed to the box hook, if one
 * is set.
 */
#include "kiv/log/message_handler.h"

#include "kiv/base/critical_box.h"

#include <QByteArray>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace kiv {
namespace {

std::atomic<bool> with_location_flag{false};

// Set once the lock has been destroyed at process exit; late messages (from
// static destructors) are then written without it.
std::atomic<bool> output_lock_gone{false};

struct output_lock {
    std::mutex mutex;
    ~output_lock() { output_lock_gone.store(true); }
};

// Built on first use, so a message logged during static initialisation already finds a constructed
// mutex.
output_lock& get_output_lock()
{
    static output_lock lock;
    return lock;
}

void write_line(FILE* stream, const char* level, const QByteArray& line)
{
    std::fputs(level, stream);
    std::fwrite(line.constData(), 1, size_t(line.size()), stream);
    std::fputc('\n', stream);
    // Flushed per line, so a fatal message is out before Qt aborts the process.
    std::fflush(stream);
}

} // namespace

void qt_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Debian's libpng repeats this for many harmless files.
    if (message == QLatin1String("libpng warning: iCCP: known incorrect sRGB profile"))
        return;

    QByteArray line = qFormatLogMessage(type, context, message).toUtf8();
    // fwrite would pass a NUL through; "ab\0cd" is written as "ab".
    const int nul = line.indexOf('\0');
    if (nul >= 0)
        line.truncate(nul);

    if (with_location_flag.load() && context.file && *context.file && context.function && *context.function) {
        line += " (";
        line += context.file;
        line += ':';
        line += QByteArray::number(context.line);
        line += ", ";
        line += context.function;
        line += ')';
    }

    const char* level = nullptr;
    FILE* stream = stdout;
    switch (type) {
    case QtDebugMsg: level = "Debug: "; break;
    case QtInfoMsg: level = "Info: "; break;
    case QtWarningMsg: level = "Warning: "; break;
    case QtCriticalMsg: level = "Critical: "; stream = stderr; break;
    case QtFatalMsg: level = "Fatal: "; stream = stderr; break;
    }
    // A type outside the five cases is dropped.
    if (!level)
        return;

    if (output_lock_gone.load()) {
        write_line(stream, level, line);
    } else {
        // The mutex is not recursive: it is released before the box hook runs, which may itself
        // log.
        std::lock_guard<std::mutex> guard(get_output_lock().mutex);
        write_line(stream, level, line);
    }

    // The widget layer, where installed, shows the box (GUI thread only).
    if (type == QtFatalMsg && fatal_box_shower)
        fatal_box_shower(message);
}

void install_qt_message_handler(bool install, bool with_location)
{
    // Set before registering, so the handler's first message sees the new setting.
    with_location_flag.store(with_location);
    qInstallMessageHandler(install ? &qt_message_handler : nullptr);
}

} // namespace kiv
