#include "workflow/problem_lines.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <numeric>
#include <vector>

namespace {

QString translated(const char* text)
{
    return QCoreApplication::translate("problem_lines", text);
}

struct file_reason {
    QString name; // the file's name, without its folder; empty when none was listed
    QString reason;
};

// "<file>: <reason>", the file a path or a name, or a reason alone. A folder
// may have ": " in its name. Our reasons say what they say before any "/"
// (a system's own reason, such as "Input/output error", comes after one of
// ours): the file ends at the first ": " after which no more of a path
// follows; a system's reason alone has none of ": " in it: the file ends at
// the last.
file_reason split(const QString& listed)
{
    const QString separator = QStringLiteral(": ");
    const int last = listed.lastIndexOf(separator);
    if (last < 0)
        return {QString(), listed};
    int at = listed.indexOf(separator);
    while (at != last && listed.mid(at + separator.size()).section(separator, 0, 0).contains(QLatin1Char('/')))
        at = listed.indexOf(separator, at + 1);
    return {QFileInfo(listed.left(at)).fileName(), listed.mid(at + separator.size())};
}

std::vector<file_reason> split_all(const QStringList& listed)
{
    std::vector<file_reason> items;
    for (const QString& line : listed)
        items.push_back(split(line));
    return items;
}

// Each reason once with the names of its files: "<reason> (<name>, <name>);
// <reason> (<name>)". The shortest reason first: a longer one often only
// wraps it (a brush file's "its strokes were saved, but not its settings:"
// the same tool's failure), and would leave no room for names on the line.
QString by_reason(const std::vector<file_reason>& items)
{
    QStringList reasons;
    std::vector<QStringList> names;
    for (const file_reason& item : items) {
        int at = reasons.indexOf(item.reason);
        if (at < 0) {
            reasons << item.reason;
            names.emplace_back();
            at = reasons.size() - 1;
        }
        if (!item.name.isEmpty())
            names[static_cast<size_t>(at)] << item.name;
    }
    std::vector<int> order(static_cast<size_t>(reasons.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return reasons[a].size() < reasons[b].size(); });
    QStringList parts;
    for (const int i : order) {
        const QStringList& files = names[static_cast<size_t>(i)];
        parts << (files.isEmpty() ? reasons[i] : reasons[i] + " (" + files.join(QStringLiteral(", ")) + ")");
    }
    return parts.join(QStringLiteral("; "));
}

} // namespace

QString unsaved_files_line(const QStringList& listed)
{
    const std::vector<file_reason> items = split_all(listed);
    if (items.size() == 1 && !items.front().name.isEmpty())
        return translated(QT_TRANSLATE_NOOP("problem_lines", "Could not save %1: %2"))
            .arg(items.front().name, items.front().reason);
    if (items.size() == 1)
        return translated(QT_TRANSLATE_NOOP("problem_lines", "Could not save: %1")).arg(items.front().reason);
    return translated(QT_TRANSLATE_NOOP("problem_lines", "Could not save %1 files: %2"))
        .arg(static_cast<int>(items.size()))
        .arg(by_reason(items));
}

QString untagged_files_line(const QStringList& listed)
{
    const std::vector<file_reason> items = split_all(listed);
    if (items.size() == 1 && !items.front().name.isEmpty())
        return translated(QT_TRANSLATE_NOOP("problem_lines", "%1: %2")).arg(items.front().name, items.front().reason);
    if (items.size() == 1)
        return items.front().reason;
    return translated(QT_TRANSLATE_NOOP("problem_lines", "%1 files: %2"))
        .arg(static_cast<int>(items.size()))
        .arg(by_reason(items));
}
