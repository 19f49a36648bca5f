#pragma once
#include <QString>
#include <QtGlobal>

namespace kiv {

// Routes every Qt log message of the process through the toolkit's handler:
// a level word, the line formatted with the message pattern in force, and the
// right stream (debug/info/warning to stdout, critical/fatal to stderr).
// install false restores Qt's default handler.
void install_qt_message_handler(bool install, bool with_location);

// The handler itself, as registered with qInstallMessageHandler.
void qt_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

} // namespace kiv
