#include "kiv/message_handler.h"

#include <QApplication>
#include <QByteArray>
#include <QMessageBox>
#include <QObject>
#include <QThread>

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
    std::fflush(stream);
}

// A box is a widget: only possible with a QApplication and on its thread.
bool can_show_box()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

} // namespace

void qt_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Debian's libpng repeats this for many harmless files.
    if (message == QLatin1String("libpng warning: iCCP: known incorrect sRGB profile"))
        return;

    QByteArray line = qFormatLogMessage(type, context, message).toUtf8();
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
    if (!level)
        return;

    if (output_lock_gone.load()) {
        write_line(stream, level, line);
    } else {
        std::lock_guard<std::mutex> guard(get_output_lock().mutex);
        write_line(stream, level, line);
    }

    // Off the GUI thread a widget must not be created; the line above is all
    // that thread can report before Qt ends the process.
    if (type == QtFatalMsg && can_show_box()) {
        QMessageBox::critical(nullptr, QObject::tr("Fatal error"),
            QObject::tr("%1 encountered a fatal error and must be terminated:\n%2")
                .arg(QGuiApplication::applicationDisplayName(), message),
            QMessageBox::Ok);
    }
}

void install_qt_message_handler(bool install, bool with_location)
{
    with_location_flag.store(with_location);
    qInstallMessageHandler(install ? &qt_message_handler : nullptr);
}

} // namespace kiv
