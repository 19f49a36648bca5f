/*
 * Reads single values out of a command's argument map and judges the paths they carry. The readers
 * look up a key, check the stored type before converting, and report absent, refused or ok; the
 * out parameter is written only on ok, so a caller's default survives otherwise. The path checks
 * build on each other: accept_target_path calls accept_path, which calls is_safe_path and logs a
 * refusal. Nothing is kept between calls.
 */
#include "workflow/ipc_arguments.h"
#include "kiv/base/loggable.h"
#include <QDir>
#include <climits>

namespace ipc_arguments {

namespace {

// PATH_MAX counts bytes, so the UTF-8 form decides: with a limit of 4096, 2100 two-byte letters
// make 4200 bytes and are too long. The test in UTF-16 units comes first and spares converting a
// huge text.
bool too_long(const QString& path)
{
    return path.size() >= PATH_MAX || path.toUtf8().size() >= PATH_MAX;
}

} // namespace

read peek_text(const QVariantMap& arguments, const QString& key, QString& out)
{
    const auto it = arguments.find(key);
    if (it == arguments.end())
        return read::absent;
    if (it->userType() != QMetaType::QString)
        return read::refused;
    out = it->toString();
    return read::ok;
}

read text(const QVariantMap& arguments, const QString& key, const char* signature, QString& out)
{
    const read result = peek_text(arguments, key, out);
    if (result == read::refused) {
        const QVariant value = arguments.value(key);
        qCritical("%s: Argument \"%s\" must be a text, not %s. Refused.", signature, key.toUtf8().constData(),
                  value.typeName() ? value.typeName() : "an invalid value");
    }
    return result;
}

read flag(const QVariantMap& arguments, const QString& key, const char* signature, bool& out)
{
    const auto it = arguments.find(key);
    if (it == arguments.end())
        return read::absent;
    switch (it->userType()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // A number counts as true unless it is zero, so 2 and -1 both set the flag.
        out = it->toBool();
        return read::ok;
    default:
        qCritical("%s: Argument \"%s\" must be a flag, not %s. Refused.", signature, key.toUtf8().constData(),
                  it->typeName() ? it->typeName() : "an invalid value");
        return read::refused;
    }
}

bool is_safe_path(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || too_long(path))
        return false;
    for (QChar c : path)
        if (kiv::is_control_character(c))
            return false;
    return true;
}

bool accept_path(const QString& path, const char* signature, const char* what)
{
    if (is_safe_path(path))
        return true;
    // The length is tested again only to choose the message; an empty path ends in the one below.
    if (too_long(path)) {
        qCritical("%s: %s '%s' is longer than any path the system can open. Refused.", signature, what,
                  kiv::loggable(path).toUtf8().constData());
        return false;
    }
    qCritical("%s: %s '%s' is not an absolute path free of control characters. Refused.", signature, what,
              kiv::loggable(path).toUtf8().constData());
    return false;
}

bool accept_target_path(const QString& path, const char* signature, const char* what)
{
    if (!accept_path(path, signature, what))
        return false;
    // Only whole segments count: "/a/../b" splits into "", "a", ".." and "b" and is refused, while
    // "/a/x..y" passes.
    for (const QStringRef& segment : path.splitRef(QLatin1Char('/')))
        if (segment == QLatin1String(".") || segment == QLatin1String("..")) {
            qCritical("%s: %s '%s' holds a \".\" or \"..\" segment. Refused.", signature, what,
                      kiv::loggable(path).toUtf8().constData());
            return false;
        }
    return true;
}

} // namespace ipc_arguments
