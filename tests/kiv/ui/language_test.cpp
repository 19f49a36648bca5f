/*
 * Checks how the interface language is chosen and what follows from it: the help page, the offer
 * to restart, the translated texts and the number format. The tests steer the code through the
 * stored "lang" setting and replaceable process-wide hooks for the system locale and for opening a
 * URL. The fixture saves those hooks before each test and puts them back afterwards, while opened
 * collects the URLs that would have been shown.
 */
#include "kiv/ui/language.h"
#include "support/message_box_recorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QUrl>
#include <gtest/gtest.h>

#include <vector>

namespace {

class Language : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_supported = kiv::supported_languages;
        saved_locale = kiv::system_locale;
        saved_opener = kiv::help_url_opener;
        // Records the URL and reports success, so no browser starts and a test can look at the
        // written page afterwards.
        kiv::help_url_opener = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
    }
    // Settings, hooks and application name outlive a single test, so each is put back here. A
    // setting left behind would decide the language in the next test.
    void TearDown() override
    {
        kiv::supported_languages = saved_supported;
        kiv::system_locale = saved_locale;
        kiv::help_url_opener = saved_opener;
        QSettings().remove("lang");
        QCoreApplication::setApplicationName("Moravel");
    }
    static void set_lang(const QString& value) { QSettings().setValue("lang", value); }
    static void set_system(QLocale::Language language)
    {
        // The language is captured by value because the hook is called after this function has
        // returned.
        kiv::system_locale = [language] { return QLocale(language, QLocale::AnyCountry); };
    }
    // The marker text makes a missing file show up in a failed comparison instead of looking like
    // an empty page.
    static QString read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("<unreadable>");
    }

    QList<QLocale> saved_supported;
    std::function<QLocale()> saved_locale;
    std::function<bool(const QUrl&)> saved_opener;
    std::vector<QUrl> opened;
};

TEST_F(Language, SuffixFollowsTheSettingThenTheSupportedSystemLanguageThenEnglish)
{
    struct Case {
        QString setting;
        QLocale::Language system;
        bool french_added; // start-up adds French to the supported languages
        QString expected;
    };
    const Case cases[] = {
        {"", QLocale::Korean, true, "en"}, // Korean has a code but no translation
        {"", QLocale::German, false, "de"},
        {"", QLocale::French, false, "en"},
        {"", QLocale::French, true, "fr"},
        {"", QLocale::Japanese, true, "en"},
        {"fr", QLocale::German, false, "fr"},
        {"xx", QLocale::German, true, "xx"}, // a set value wins even without a code for it
    };
    for (const Case& c : cases) {
        // Starts each row from the saved list. Without this, French added by one row would still
        // be supported in the next, and a row expecting "en" on a French system would depend on
        // the order of the rows.
        kiv::supported_languages = saved_supported;
        // This is the only difference between the two rows with a French system: without the
        // addition the result is "en", with it "fr".
        if (c.french_added)
            kiv::supported_languages.append(QLocale(QLocale::French));
        set_lang(c.setting);
        set_system(c.system);
        EXPECT_EQ(kiv::get_language_suffix("lang"), c.expected)
            << c.setting.toStdString() << " / " << QLocale::languageToString(c.system).toStdString();
    }
    // Having a code is not enough to be chosen: Korean maps to "kr" here, yet the table above
    // expects "en" on a Korean system.
    EXPECT_EQ(kiv::get_lang_value_for_locale(QLocale(QLocale::Korean)), "kr");
    EXPECT_EQ(kiv::get_lang_value_for_locale(QLocale(QLocale::Japanese)), "");
}

TEST_F(Language, HelpPageFallsBackToEnglishAndKeepsPlatformKeyNames)
{
    QTemporaryDir pages;
    ASSERT_TRUE(pages.isValid());
    // The ASSERT inside leaves only this lambda, not the test, so after a failed write the test
    // goes on and fails later on the page content.
    auto write_page = [&](const QString& code, const QByteArray& body) {
        QFile file(pages.path() + "/index_" + code + ".html");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
    };
    // The explicit length carries the zero byte into the page: 53 characters of markup, the zero
    // byte and four more letters make 58. Without it the array would end at the zero byte. The
    // expected content stops after the closing tag, so nothing from the zero byte on may reach the
    // written page.
    write_page("en", QByteArray("<p>Ctrl+S Strg+S StXrg+Q CtXrl+W <b>&lt;x&gt;</b></p>\0ignored", 58));
    write_page("de", "<p>Strg+S speichert, StXrg+Q</p>");
    const QString pattern = pages.path() + "/index_%1.html";

    // The content column shows the key name rule: StXrg and CtXrl both become Ctrl, while a plain
    // Strg or Ctrl stays as written. The file name uses the application name in lower case without
    // spaces, so "Two Words" gives "twowords_help_en.html".
    struct Case {
        QString lang;
        QString app;
        QString file_name;
        QString content;
    };
    const Case cases[] = {
        {"fr", "Moravel", "moravel_help_en.html", "<p>Ctrl+S Strg+S Ctrl+Q Ctrl+W <b>&lt;x&gt;</b></p>"},
        {"de", "Moravel", "moravel_help_de.html", "<p>Strg+S speichert, Ctrl+Q</p>"},
        {"en", "Two Words", "twowords_help_en.html", "<p>Ctrl+S Strg+S Ctrl+Q Ctrl+W <b>&lt;x&gt;</b></p>"},
        // A setting that would lead out of the pages folder does not name a page.
        {"../" + QFileInfo(pages.path()).fileName() + "/index_de", "Moravel", "moravel_help_en.html",
         "<p>Ctrl+S Strg+S Ctrl+Q Ctrl+W <b>&lt;x&gt;</b></p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang.toStdString());
        set_lang(c.lang);
        QCoreApplication::setApplicationName(c.app);
        // Emptied before each call so that the size check below counts this call alone.
        opened.clear();
        kiv::open_help(pattern);
        ASSERT_EQ(opened.size(), 1u);
        ASSERT_TRUE(opened[0].isLocalFile());
        const QFileInfo written(opened[0].toLocalFile());
        EXPECT_EQ(written.fileName(), c.file_name);
        EXPECT_EQ(read(written.filePath()), c.content);

        // A private folder of its own inside the temporary location.
        const QFileInfo folder(written.absolutePath());
        // Both sides are made canonical so that a symbolic link in the temporary path does not
        // make equal folders look different.
        EXPECT_EQ(QFileInfo(folder.absolutePath()).canonicalFilePath(),
                  QFileInfo(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).canonicalFilePath());
        EXPECT_NE(folder.fileName(), "");
        // Masks out the owner's bits and expects nothing to remain: group and others may neither
        // read, write nor enter the folder.
        EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                          | QFile::WriteOther | QFile::ExeOther),
                  QFile::Permissions());
    }

    // A page that cannot be written is not opened (a folder stands in its place).
    QCoreApplication::setApplicationName("Moravel");
    const QString help_folder = QFileInfo(opened.back().toLocalFile()).absolutePath();
    // The page written by the German row has to go first, since a folder cannot be created under
    // the name of an existing file. The check relies on open_help using the same help folder
    // again.
    QFile::remove(help_folder + "/moravel_help_de.html");
    ASSERT_TRUE(QDir().mkpath(help_folder + "/moravel_help_de.html"));
    set_lang("de");
    opened.clear();
    kiv::open_help(pattern);
    EXPECT_TRUE(opened.empty());
    QDir(help_folder + "/moravel_help_de.html").removeRecursively();

    // Without an English page nothing is opened.
    QFile::remove(pages.path() + "/index_en.html");
    // No French page was ever written and the English one is now gone. The German page still
    // exists but must not serve as a substitute.
    set_lang("fr");
    opened.clear();
    kiv::open_help(pattern);
    EXPECT_TRUE(opened.empty());
}

TEST_F(Language, RestartIsOfferedOnlyWhenTheLanguageChanged)
{
    message_box_recorder recorder;
    // The previous language is compared with the stored "de". Equal values show no box and return
    // false, whatever answer is prepared. Otherwise only No, labelled "Quit now", returns true;
    // Yes and Cancel both keep the program running.
    struct Case {
        QString previous;
        QMessageBox::StandardButton answer;
        bool asked;
        bool quits;
    };
    const Case cases[] = {
        {"de", QMessageBox::Yes, false, false},
        {"en", QMessageBox::Yes, true, false},
        {"en", QMessageBox::No, true, true},
        {"en", QMessageBox::Cancel, true, false},
    };
    set_lang("de");
    for (const Case& c : cases) {
        recorder.boxes.clear();
        recorder.answer = c.answer;
        EXPECT_EQ(kiv::ask_for_application_restart_if_language_changed(nullptr, c.previous), c.quits);
        // Must stop the test on a mismatch, because boxes[0] below is read only on the strength of
        // this count.
        ASSERT_EQ(recorder.boxes.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            const recorded_box& box = recorder.boxes[0];
            EXPECT_EQ(box.title, "Application language changed");
            EXPECT_EQ(box.buttons.at(QMessageBox::Yes), "Continue working");
            EXPECT_EQ(box.buttons.at(QMessageBox::No), "Quit now");
            EXPECT_EQ(box.default_button, QMessageBox::Yes);
        }
    }
}

TEST_F(Language, PagesAndTranslationsAreBuiltIn)
{
    // The ":/" prefix addresses Qt resources compiled into the program, so no installed files are
    // needed.
    for (const char* code : {"de", "en", "fr"})
        EXPECT_TRUE(QFile::exists(QString(":/help/index_%1.html").arg(code))) << code;

    struct Case {
        QString code;
        QString translated; // "Clear log" in the log window's context
    };
    // English is a row too: installing it must succeed although the text stays the same as the
    // source.
    for (const Case& c : {Case{"de", "Protokoll leeren"}, Case{"fr", "Effacer le journal"}, Case{"en", "Clear log"}}) {
        ASSERT_TRUE(kiv::install_translators(c.code)) << c.code.toStdString();
        EXPECT_EQ(QCoreApplication::translate("kiv::application_log", "Clear log"), c.translated);
        // Takes the translators away before the next row, or texts from an earlier language could
        // still be found. They are looked up as children of the application object. Removal comes
        // before deletion, and findChildren returns a list of its own, so deleting while looping
        // is fine.
        for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
}

// Numbers written for the person follow the language of the texts around
// them: with a German or French text, 5,0 seconds; in the system's own ways
// where it speaks that language.
TEST_F(Language, NumbersFollowTheLanguageOfTheTexts)
{
    // The system locale counts only if it speaks the language of the texts. German texts on a US
    // system give "5,0" by German rules, but on a Swiss German system the Swiss form "5.0" wins.
    // English texts on a German system keep "5.0".
    const struct {
        const char* code;
        QLocale system;
        const char* written; // 5.0 with one decimal
    } rows[] = {
        {"de", QLocale(QLocale::English, QLocale::UnitedStates), "5,0"},
        {"fr", QLocale(QLocale::English, QLocale::UnitedStates), "5,0"},
        {"en", QLocale(QLocale::German, QLocale::Germany), "5.0"},
        {"de", QLocale(QLocale::German, QLocale::Switzerland), "5.0"},
    };
    // The default QLocale belongs to the whole process and the fixture does not save it, so this
    // test keeps it here and restores it at the end.
    const QLocale before;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.code) + " on " + row.system.name().toStdString());
        const QLocale system = row.system;
        kiv::system_locale = [system] { return system; };
        kiv::install_translators(QString::fromLatin1(row.code));
        // A QLocale built without arguments is the current default, so this reads what
        // install_translators has set.
        EXPECT_EQ(QLocale().toString(5.0, 'f', 1).toStdString(), row.written);
        for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
    QLocale::setDefault(before);
}

} // namespace
