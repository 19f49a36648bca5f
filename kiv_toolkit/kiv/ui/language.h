#pragma once
#include <QList>
#include <QLocale>
#include <QMap>
#include <QString>
#include <functional>

class QUrl;
class QWidget;

namespace kiv {

// Language of a locale -> its code, the suffix of translation files and help pages.
extern const QMap<QLocale::Language, QString> language_codes;
// The languages the application has translations for (start-up may add more).
extern QList<QLocale> supported_languages;

QString get_lang_value_for_locale(const QLocale& locale);

// The language code to use: the setting named key when it is set, else the
// system's language when supported, else "en".
QString get_language_suffix(const QString& key);

// Installs Qt's, the application's and the toolkit's translators for the code
// and makes it the language of numbers (set_number_language); true when all
// three were found.
bool install_translators(const QString& code);

// The default locale becomes the language's, so that numbers written for the
// person (QLocale().toString) follow the language of the texts around them:
// the system's own locale where it speaks that language (its country's
// ways), else the language's usual one.
void set_number_language(const QString& code);

// Asks for a restart when the language setting no longer equals previous;
// true when the user chose to quit. Quitting is the application's own way
// out when it gives one (its window's close, with the questions that asks),
// otherwise the end of the event loop.
bool ask_for_application_restart_if_language_changed(QWidget* parent, const QString& previous,
                                                     const std::function<void()>& quit = {});

// Writes the help page for the current language (pattern with %1 for the code,
// English when the language has none) to a private temporary folder and opens
// it in the desktop's browser.
void open_help(const QString& pattern);

// Where the system's locale comes from; tests put another one in.
extern std::function<QLocale()> system_locale;
// Opens the written help page; tests replace it to see what would open.
extern std::function<bool(const QUrl&)> help_url_opener;

} // namespace kiv
