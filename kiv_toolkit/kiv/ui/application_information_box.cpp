/*
 * Turns system, build and version facts into plain text and shows them in a message box when a
 * shortcut is pressed. The handler made in install() passes its entries to show(), which has
 * text() assemble the lines afresh for each display.
 */
#include "kiv/ui/application_information_box.h"

#include "kiv/base/git_version.h"
#include "kiv/ui/message_box.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QSysInfo>
#include <QWidget>

namespace kiv {

void application_information_box::install(QWidget* widget, QMap<QString, QString> entries)
{
    // The shortcut is a child of widget and goes away with it.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_G), widget);
    // Application-wide: it also answers while the log window is the active one.
    shortcut->setContext(Qt::ApplicationShortcut);
    // The lambda holds its own copy of entries, so the caller's map need not outlive this call.
    QObject::connect(shortcut, &QShortcut::activated, widget,
                     [widget, entries] { application_information_box::show(widget, entries); });
}

void application_information_box::show(QWidget* widget, const QMap<QString, QString>& entries)
{
    message_box::information(widget, QObject::tr("Application Information"), text(entries), QMessageBox::Ok,
                             QMessageBox::NoButton);
}

// Clang defines __GNUC__ as well, so its test has to come first, or a clang build would report
// itself as GCC.
QString application_information_box::compiler_line()
{
    // Named after the compiler that really built this unit, which builds with the program.
#if defined(__clang__)
    return QStringLiteral("clang Version: \"%1\"\n").arg(QStringLiteral(__clang_version__));
#elif defined(__GNUC__)
    return QStringLiteral("GCC Version: \"%1\"\n").arg(QStringLiteral(__VERSION__));
#else
    return QStringLiteral("Compiler Version: \"unknown\"\n");
#endif
}

QString application_information_box::text(const QMap<QString, QString>& entries)
{
    QString out;
    out += QStringLiteral("OS: %1\n").arg(QSysInfo::prettyProductName());
    out += QStringLiteral("ABI: %1\n").arg(QSysInfo::buildAbi());
    out += compiler_line();
    // The two-argument arg() fills both places in one pass, so a "%2" inside the application name
    // stays plain text.
    out += QStringLiteral("\nApplication: %1\nVersion: %2\n")
               .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion());
    // The preprocessor fills in the moment this source file was compiled, which can be older than
    // the last link.
    out += QStringLiteral("Build: " __DATE__ " " __TIME__ "\n");
    out += QStringLiteral("\n") + QString::fromStdString(git_version::versions_formatted());
    if (!entries.isEmpty()) {
        out += QStringLiteral("\n");
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            out += QStringLiteral("%1:\t\t%2\n").arg(it.key(), it.value());
    }
    return out;
}

} // namespace kiv
