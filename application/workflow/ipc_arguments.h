#pragma once
// Reading the argument map of a remote command. The peer is another program:
// an argument of the wrong type or a path that could mean something else
// than it says is logged at critical level and refused.
#include <QString>
#include <QVariantMap>

namespace ipc_arguments {

enum class read { absent, refused, ok };

// A text argument; anything but a string is refused.
read text(const QVariantMap& arguments, const QString& key, const char* signature, QString& out);
// A flag; booleans and whole numbers are taken, anything else is refused.
read flag(const QVariantMap& arguments, const QString& key, const char* signature, bool& out);

// An absolute path without control characters (line ends, escapes, NUL).
bool is_safe_path(const QString& path);
// Same, logging the refusal at critical level.
bool accept_path(const QString& path, const char* signature, const char* what);

// The text with control characters shown as \uXXXX, for log lines.
QString printable(const QString& text);

} // namespace ipc_arguments
