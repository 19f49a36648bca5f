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
// The same reading, without logging: what a command will read when it runs.
read peek_text(const QVariantMap& arguments, const QString& key, QString& out);
// A flag; booleans and whole numbers are taken, anything else is refused.
read flag(const QVariantMap& arguments, const QString& key, const char* signature, bool& out);

// An absolute path without control characters (line ends, escapes, NUL), no
// longer than a path the system can open.
bool is_safe_path(const QString& path);
// Same, logging the refusal at critical level.
bool accept_path(const QString& path, const char* signature, const char* what);
// A path the peer names for the program to write to: besides accept_path, no
// "." or ".." segment, which would lead somewhere else than the name says.
bool accept_target_path(const QString& path, const char* signature, const char* what);

} // namespace ipc_arguments
