/*
 * Chooses the interface language, loads its translations and opens the help page written in it.
 * get_language_suffix() makes the choice: the stored setting first, then the system language if it
 * is supported, then English. The restart question and open_help() both ask it under the key
 * "lang", while install_translators() gets its code from the caller. The system locale and the URL
 * opener are replaceable functions.
 */
#include "kiv/ui/language.h"

#include "kiv/ui/message_box.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QFile>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QUrl>

#include <memory>

namespace kiv {

const QMap<QLocale::Language, QString> language_codes = {
    {QLocale::English, "en"},
    {QLocale::French, "fr"},
    {QLocale::German, "de"},
    {QLocale::Korean, "kr"},
};

// The system language is followed only if it is listed here and in language_codes. French and
// Korean have a code but are not in this default list, so such a system gets English until the
// list is extended.
QList<QLocale> supported_languages = {QLocale(QLocale::German), QLocale(QLocale::English)};

std::function<QLocale()> system_locale = [] { return QLocale::system(); };

std::function<bool(const QUrl&)> help_url_opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

namespace {

// Codes come from the settings file and end up in a file name: anything but
// a plain word cannot name one of our pages anyway.
bool is_plain_code(const QString& code)
{
    static const QRegularExpression plain("^[A-Za-z0-9_-]{1,32}$");
    return plain.match(code).hasMatch();
}

// One private folder per process (mode 0700, unpredictable name), so no other
// user can plant or swap the page the browser opens.
QString help_folder()
{
    // QTemporaryDir deletes its folder when destroyed; as a static it lasts until the process
    // ends, so the browser has time to load the page.
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder || !folder->isValid()) {
        const QString app = QCoreApplication::applicationName().toLower().remove(' ');
        folder = std::make_unique<QTemporaryDir>(QStandardPaths::writableLocation(QStandardPaths::TempLocation)
                                                 + "/" + (app.isEmpty() ? QString("kiv") : app) + "-help-XXXXXX");
        if (!folder->isValid())
            return QString();
    }
    return folder->path();
}

} // namespace

// A language without a code gives an empty string.
QString get_lang_value_for_locale(const QLocale& locale)
{
    return language_codes.value(locale.language());
}

// A stored value is returned as it is, without a look at the table, so it may be a code that has
// no files.
QString get_language_suffix(const QString& key)
{
    const QString value = QSettings().value(key, QString()).toString();
    if (!value.isEmpty())
        return value;
    const QLocale::Language language = system_locale().language();
    // The locale is rebuilt from its language alone, so the country plays no part: a de_AT system
    // matches the German entry and gives "de".
    if (language_codes.contains(language) && supported_languages.contains(QLocale(language)))
        return language_codes.value(language);
    return language_codes.value(QLocale::English);
}

// Returns true only if all three translations were loaded. Qt searches the translator installed
// last first, so the toolkit's texts come before the application's, and those before Qt's own.
bool install_translators(const QString& code)
{
    auto install = [](const QString& file, const QString& folder) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(file, folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
        qDebug() << "No translation" << file << "in" << folder;
        delete translator;
        return false;
    };
    bool all = install("qt_" + code, QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    // install() stands before "&& all" so that it still runs after an earlier failure.
    all = install(":/translations/" + code, QString()) && all;
    all = install(":/translations/toolkit_" + code, QString()) && all;
    set_number_language(code);
    return all;
}

// If the languages agree, the system locale is used and keeps its regional formats: code "de" on a
// de_AT system gives de_AT, while "en" there gives the plain English locale.
void set_number_language(const QString& code)
{
    const QLocale language(code);
    const QLocale system = system_locale();
    QLocale::setDefault(system.language() == language.language() ? system : language);
}

bool ask_for_application_restart_if_language_changed(QWidget* parent, const QString& previous,
                                                     const std::function<void()>& quit)
{
    if (get_language_suffix("lang") == previous)
        return false;
    const auto answer = message_box::question(
        parent, QObject::tr("Application language changed"),
        QObject::tr("The application language has been changed.\n"
                    "The application needs to be restarted to use the new language."),
        QObject::tr("Continue working"), QObject::tr("Quit now"), QMessageBox::Yes);
    // No is the answer that quits; any other leaves the program running in the old language.
    if (answer != QMessageBox::No)
        return false;
    if (quit)
        quit();
    else
        QCoreApplication::quit();
    return true;
}

// Fills the language code into pattern, copies that page to the private folder and opens the copy.
// Failures are logged and end the call without a message to the user.
void open_help(const QString& pattern)
{
    QString code = get_language_suffix("lang");
    QString path = pattern.arg(code);
    // The code is checked before it is used to look for a file. An unusable code or a missing page
    // leads to the English page.
    if (!is_plain_code(code) || !QFile::exists(path)) {
        code = "en";
        path = pattern.arg(code);
    }
    QFile page(path);
    if (!page.open(QIODevice::ReadOnly)) {
        qWarning() << "Could not open help file for language" << code << "with template" << pattern
                   << "resulting in" << path;
        return;
    }
    QByteArray bytes = page.readAll();
    const int nul = bytes.indexOf('\0');
    // The page ends at the first zero byte; whatever follows is not part of the text.
    if (nul >= 0)
        bytes.truncate(nul);
    QString text = QString::fromUtf8(bytes);
    // The pages name the keys as this platform does; only the escapes that
    // must stay "Ctrl" everywhere are turned back.
    text.replace("StXrg", "Ctrl");
    text.replace("CtXrl", "Ctrl");

    const QString folder = help_folder();
    if (folder.isEmpty()) {
        qWarning() << "Could not create a private temporary folder for the help page";
        return;
    }
    const QString target = folder
        + QString("/%1_help_%2.html").arg(QCoreApplication::applicationName().toLower().remove(' '), code);
    QFile file(target);
    const QByteArray out = text.toUtf8();
    // The flush is part of the test because write() may only have filled the buffer, and the
    // browser must find the complete page.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out) != out.size() || !file.flush()) {
        qWarning() << "Could not write the help page" << target << ":" << file.errorString();
        return;
    }
    file.close();
    if (help_url_opener)
        help_url_opener(QUrl::fromLocalFile(target));
}

} // namespace kiv
