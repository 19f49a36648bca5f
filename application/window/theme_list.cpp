/*
 * Converts the theme list to JSON text and back. Writing uses Qt's JSON classes and then a pass
 * over the bytes that undoes control character escapes; reading uses the kiv parser, and that pass
 * makes the two agree. Reading collects into a local list, handed over after the last element has
 * passed.
 */
#include "window/theme_list.h"
#include "kiv/base/json.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Qt's writer escapes a tab as \t and other control characters as \uXXXX,
// which the toolkit's reader keeps as they are written: a path holding one
// would come back changed. Those escapes are put back as the characters
// themselves, which the reader takes as they stand.
QByteArray with_control_characters_unescaped(const QByteArray& json)
{
    QByteArray out;
    out.reserve(json.size());
    for (int i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c != '\\' || i + 1 >= json.size()) {
            out += c;
            continue;
        }
        const char next = json[i + 1];
        bool ok = false;
        const int code = next == 'u' && i + 5 < json.size() ? json.mid(i + 2, 4).toInt(&ok, 16) : -1;
        if (next == 't') {
            out += '\t';
        } else if (ok && code >= 1 && code < 0x20) { // no path holds NUL
            out += char(code);
            i += 4;
        } else {
            out += c;
            // Both characters are taken together, so the second backslash of an escaped pair
            // cannot start an escape: in \\t the t stays a letter.
            out += next;
        }
        ++i;
    }
    return out;
}

} // namespace

QString themes_to_json(const std::vector<theme_entry>& themes)
{
    QJsonArray list;
    for (const theme_entry& t : themes) {
        QJsonObject item;
        item.insert("background", t.background);
        item.insert("lut", t.lut);
        list.append(item);
    }
    return QString::fromUtf8(with_control_characters_unescaped(QJsonDocument(list).toJson(QJsonDocument::Indented)));
}

bool themes_from_json(const QString& text, std::vector<theme_entry>& themes, QString& problem)
{
    // Cleared before the first check, so each failing return leaves the caller with an empty list.
    themes.clear();
    const kiv::json::value root = kiv::json::interpret(text.toUtf8().toStdString());
    if (root.type != kiv::json::type_array) {
        problem = "the value is not a JSON array";
        return false;
    }
    std::vector<theme_entry> read;
    for (size_t i = 0; i < root.elements.size(); ++i) {
        const kiv::json::value& element = root.elements[i];
        if (element.type != kiv::json::type_object) {
            problem = QString("element %1 is not an object").arg(i);
            return false;
        }
        theme_entry entry;
        bool have_background = false, have_lut = false;
        for (const kiv::json::member& m : element.members) {
            // A repeated member matches neither flag and is skipped before the type test, so a
            // second "lut" holding a number does no harm.
            const bool is_background = m.first == "background" && !have_background;
            const bool is_lut = m.first == "lut" && !have_lut;
            if (!is_background && !is_lut)
                continue;
            if (m.second.type != kiv::json::type_string) {
                problem = QString("element %1: \"%2\" is not a string").arg(i).arg(QString::fromStdString(m.first));
                return false;
            }
            const QString path = QString::fromUtf8(m.second.string.data(), int(m.second.string.size()));
            if (is_background) {
                entry.background = path;
                have_background = true;
            } else {
                entry.lut = path;
                have_lut = true;
            }
        }
        read.push_back(entry);
    }
    themes = std::move(read);
    return true;
}
