#include "workflow/ipc_arguments.h"
#include <QDir>

namespace ipc_arguments {

namespace {

bool is_control(QChar c)
{
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

} // namespace

QString printable(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (is_control(c))
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

read text(const QVariantMap& arguments, const QString& key, const char* signature, QString& out)
{
    const auto it = arguments.find(key);
    if (it == arguments.end())
        return read::absent;
    if (it->userType() != QMetaType::QString) {
        qCritical("%s: Argument \"%s\" must be a text, not %s. Refused.", signature, key.toUtf8().constData(),
                  it->typeName() ? it->typeName() : "an invalid value");
        return read::refused;
    }
    out = it->toString();
    return read::ok;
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
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    for (QChar c : path)
        if (is_control(c))
            return false;
    return true;
}

bool accept_path(const QString& path, const char* signature, const char* what)
{
    if (is_safe_path(path))
        return true;
    qCritical("%s: %s '%s' is not an absolute path free of control characters. Refused.", signature, what,
              printable(path).toUtf8().constData());
    return false;
}

} // namespace ipc_arguments
