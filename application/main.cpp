// The program's start: the application object, its names and languages, the
// log window, then the one main window and the event loop.
#include "kiv/log/message_handler.h"
#include "kiv/ui/application.h"
#include "kiv/ui/application_log.h"
#include "kiv/ui/language.h"
#include "kiv/ui/proxy_style.h"
#include "kiv/ui/widget_boxes.h"
#include "window/main_window.h"

#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char** argv)
{
    qSetMessagePattern(QStringLiteral("%{time hh:mm:ss.zzz} %{if-category}%{category}: %{endif}%{message}"));
    kiv::install_qt_message_handler(true, false);

    // The display name below is joined from these two names, so they have to be set first.
    // QSettings objects made without arguments also find their store through them.
    QCoreApplication::setOrganizationName(QStringLiteral("Norvath"));
    QCoreApplication::setApplicationName(QStringLiteral("Moravel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.6.1"));
    // Qt reads this attribute while the application object is constructed, so it must be set
    // before app exists.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QGuiApplication::setApplicationDisplayName(QCoreApplication::organizationName() + QStringLiteral(" - ") +
                                               QCoreApplication::applicationName());

    kiv::application<MainWindow> app(argc, argv, nullptr);
    kiv::install_widget_boxes();

    // QApplication takes ownership of the style, so nothing here deletes it.
    auto* style = new kiv::proxy_style;
    style->set_tooltip_delay(2000);
    QApplication::setStyle(style);

    kiv::supported_languages.append(QLocale(QLocale::French, QLocale::AnyCountry));
    const QString language = kiv::get_language_suffix(QStringLiteral("lang"));
    // For the suffix "de" this gives qt_de from Qt's own folder, then de and toolkit_de from the
    // resources. Qt asks the translator installed last first, so a later entry wins where two hold
    // the same text.
    const QString sources[] = {
        QLibraryInfo::location(QLibraryInfo::TranslationsPath) + QStringLiteral("/qt_") + language,
        QStringLiteral(":/translations/") + language,
        QStringLiteral(":/translations/toolkit_") + language,
    };
    for (const QString& source : sources) {
        auto* translator = new QTranslator(&app);
        // Installed even when missing: the interface then stays in English.
        translator->load(source);
        QCoreApplication::installTranslator(translator);
    }
    kiv::set_number_language(language);

    kiv::application_log::init(&app);

    auto* window = new MainWindow(nullptr);
    app.window = window;
    QGuiApplication::setQuitOnLastWindowClosed(true);
    // Closing the window deletes it, so it has to live on the heap; a stack object would be
    // destroyed a second time when main returns.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return app.exec();
}
