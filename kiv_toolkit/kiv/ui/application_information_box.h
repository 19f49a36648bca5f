#pragma once
#include <QMap>
#include <QString>

class QWidget;

namespace kiv {

// The facts support staff ask for (system, build, compiler, versions), shown
// in an information box with Ctrl+Shift+G from anywhere in the application.
class application_information_box {
public:
    application_information_box() = delete;

    // Adds the application-wide shortcut on widget; entries are extra lines
    // ("key:\t\tvalue") listed in key order after the versions.
    static void install(QWidget* widget, QMap<QString, QString> entries);
    // Shows the box with widget as its parent.
    static void show(QWidget* widget, const QMap<QString, QString>& entries);
    // The box's text.
    static QString text(const QMap<QString, QString>& entries);
    // "GCC Version: "..."" or "clang Version: "..."": the compiler that built the program.
    static QString compiler_line();
};

} // namespace kiv
