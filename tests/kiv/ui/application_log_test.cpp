/*
 * Drives the application log through its real widgets: output is captured, moved by a timer into
 * one category per source, filtered, saved and cleared, and the filter field doubles as a command
 * line. Tests built on the ApplicationLog fixture share one log, so text and commands can outlive
 * the test that added them, and distinct category names or markers keep the tests apart. Printed
 * text becomes visible only after the window is open and a timer tick has passed, which is why
 * those tests print, call sync_capture(), open the window and then wait. Message boxes are
 * answered and noted by a recorder, whose list the tests inspect after each click.
 */
#include "kiv/ui/application_log.h"
#include "support/installed_translators.h"
#include "support/message_box_recorder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

const QString separator = QString(80, '-');

// The log is one per process: every test works on the same instance and
// leaves its window hidden and its filter empty.
class ApplicationLog : public ::testing::Test {
protected:
    // init() runs before every test although the log exists after the first, so it has to accept
    // repeated calls.
    void SetUp() override
    {
        kiv::application_log::init(qApp);
        log = kiv::application_log::instance();
        ASSERT_NE(log, nullptr);
        boxes.clear();
    }
    void TearDown() override
    {
        log->filter->clear();
        log->window->hide();
    }

    // Gives what the view shows, which is the text after filtering; the category's own text member
    // holds the unfiltered lines.
    QString app_view_text()
    {
        return log->category_for(QCoreApplication::applicationName()).view->toPlainText();
    }

    // Setting the text applies it as a filter first, and Return then tries it as a command. A line
    // that matches no command therefore simply stays in force as a filter.
    void run_command(const QString& line)
    {
        log->filter->setText(line);
        QTest::keyClick(log->filter, Qt::Key_Return);
    }

    kiv::application_log* log = nullptr;
    message_box_recorder recorder{QMessageBox::Ok};
    std::vector<recorded_box>& boxes = recorder.boxes;
    // Refers into recorder, so it must be declared after it. Assigning to it decides how the next
    // message box is answered.
    QMessageBox::StandardButton& answer = recorder.answer;
};

TEST_F(ApplicationLog, OutputWhileHiddenArrivesAtTheFirstTransferAfterShowing)
{
    // The shared log may already hold output of other tests, so a marker made from the current
    // time lets each line be counted as exactly one.
    const QString marker = QString("hidden-%1").arg(QDateTime::currentMSecsSinceEpoch());
    const QByteArray m = marker.toUtf8();
    // Every way the process writes: C stdio and iostreams on both streams, and the raw descriptor.
    std::printf("%s printf\n", m.constData());
    // std::endl flushes, so this text is out before the raw write below, which bypasses the
    // buffers. Without the flush, the check that cout comes before write need not hold.
    std::cout << m.constData() << " cout" << std::endl;
    std::fprintf(stderr, "%s fprintf\n", m.constData());
    std::cerr << m.constData() << " cerr\n";
    const QByteArray raw = m + " write\n";
    ASSERT_EQ(::write(STDOUT_FILENO, raw.constData(), raw.size()), raw.size());
    log->sync_capture();

    QTest::qWait(350); // several transfer ticks pass while the window is hidden
    EXPECT_FALSE(app_view_text().contains(marker));

    // Must be set up before the window opens, or the first tick could pass uncounted.
    QSignalSpy ticks(log->transfer_timer, &QTimer::timeout);
    log->open_log_window();
    EXPECT_FALSE(app_view_text().contains(marker)) << "text moves with the timer, not with show()";
    ASSERT_TRUE(QTest::qWaitFor([&] { return app_view_text().contains(marker + " write"); }, 5000));
    EXPECT_GE(ticks.count(), 1);

    const QString text = app_view_text();
    for (const char* how : {"printf", "cout", "fprintf", "cerr", "write"})
        EXPECT_EQ(text.count(marker + " " + how + "\n"), 1) << how;
    // Each stream keeps its own order.
    EXPECT_LT(text.indexOf(marker + " printf"), text.indexOf(marker + " cout"));
    EXPECT_LT(text.indexOf(marker + " cout"), text.indexOf(marker + " write"));
    // Nothing is checked between standard output and standard error, whose relative order is left
    // open.
    EXPECT_LT(text.indexOf(marker + " fprintf"), text.indexOf(marker + " cerr"));
}

// The window speaks the person's language, its filter field's hint included.
TEST(ApplicationLogWindow, ItsWordsAreInThePersonsLanguage)
{
    const struct {
        const char* code;
        const char* title;
        const char* filter;
        const char* clear;
    } rows[] = {
        {"de", "Anwendungsprotokoll", "Filtern...", "Protokoll leeren"},
        {"fr", "Journal de l'application", "Filtrer...", "Effacer le journal"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        // The translators have to be in place before the log is constructed, because its widgets
        // are compared right afterwards. Being declared first, they are also removed only after
        // the log is destroyed.
        const kiv_test::installed_translators language(QString::fromLatin1(row.code));
        ASSERT_TRUE(language.installed);
        // A separate log for each language; the shared one may have been built while no translator
        // was installed.
        const kiv::application_log log(nullptr);
        EXPECT_EQ(log.window->windowTitle().toStdString(), row.title);
        EXPECT_EQ(log.filter->placeholderText().toStdString(), row.filter);
        EXPECT_EQ(log.button_clear->text().toStdString(), row.clear);
    }
}

TEST_F(ApplicationLog, FilterKeepsMatchingLinesInAnyCaseAndShowsTextPlain)
{
    // Holds a blank line, a tag and an entity. Inserted as rich text, "<b>bold</b>" would come
    // back from toPlainText() as "bold", so getting the input back unchanged proves that it is
    // shown as plain text.
    const QString data = "Warning: disk\n\nDebug: <b>bold</b> &amp; x\nWARN upper\nswarnish\nInfo: done\n";
    kiv::log_category& category = log->category_for("filter test");
    log->add_data("filter test", data);
    log->tabs->setCurrentWidget(category.view);

    struct Case {
        QString filter;
        QString shown;
    };
    // A line is kept when the filter occurs anywhere in it, so "warn" also keeps "swarnish". The
    // blank line contains no filter text and disappears under any filter that is not empty.
    const Case cases[] = {
        {"warn", "Warning: disk\nWARN upper\nswarnish\n"},
        {"WARN", "Warning: disk\nWARN upper\nswarnish\n"},
        {"<b>", "Debug: <b>bold</b> &amp; x\n"},
        {"nothing like it", ""},
        {"", data}, // a cleared filter gives back everything, blank line included
    };
    for (const Case& c : cases) {
        log->filter->setText(c.filter);
        EXPECT_EQ(category.view->toPlainText(), c.shown) << c.filter.toStdString();
    }

    // New text under an active filter is filtered too.
    log->filter->setText("warn");
    log->add_data("filter test", "late warning\nlate info\n");
    EXPECT_EQ(category.view->toPlainText(), "Warning: disk\nWARN upper\nswarnish\nlate warning\n");
    log->filter->clear();
    // "late info" was hidden when it arrived and appears now, so the filter affects the view and
    // not what the category stores.
    EXPECT_EQ(category.view->toPlainText(), data + "late warning\nlate info\n");
}

TEST_F(ApplicationLog, CommandLineRunsTheLongestMatchingCommand)
{
    std::vector<std::pair<QString, QString>> calls;
    // Makes a callback that notes the command's name and argument. The name is captured by value
    // because the parameter ends with this call. Inside this test the local name hides the
    // fixture's message box recorder.
    auto recorder = [&](const QString& name) {
        return [&calls, name](QString argument) { calls.emplace_back(name, argument); };
    };
    log->register_command("multi", recorder("multi"));
    log->register_command("multithreading", recorder("multithreading"));
    log->register_command("MultiThreading", recorder("duplicate")); // the first registration stays
    // The last argument keeps the command out of the list printed by "help"; it can still be run,
    // as the cases below show.
    log->register_command("secret", recorder("secret"), true);

    struct Case {
        QString line;
        QString command; // empty: nothing runs and the text stays as a filter
        QString argument;
    };
    // Matching ignores case and needs no word boundary: "multiX" runs multi with "X". With
    // "multithreading 4" both multi and multithreading fit, and the longer one wins. The argument
    // is the rest of the line as typed, leading space included.
    const Case cases[] = {
        {"multithreading 4", "multithreading", " 4"},
        {"MULTITHREADING 4", "multithreading", " 4"},
        {"multi x", "multi", " x"},
        {"multiX", "multi", "X"},
        {"secret", "secret", ""},
        {"mult", "", ""},
        {"unknown thing", "", ""},
    };
    for (const Case& c : cases) {
        calls.clear();
        run_command(c.line);
        if (c.command.isEmpty()) {
            EXPECT_TRUE(calls.empty()) << c.line.toStdString();
            EXPECT_EQ(log->filter->text(), c.line);
        } else {
            ASSERT_EQ(calls.size(), 1u) << c.line.toStdString();
            EXPECT_EQ(calls[0].first, c.command);
            EXPECT_EQ(calls[0].second, c.argument);
            // A command that ran empties the field, so its line does not go on filtering the log.
            EXPECT_TRUE(log->filter->text().isEmpty());
        }
    }
    log->filter->clear();

    // "help" lists the visible commands in name order through standard output.
    run_command("HELP");
    // The list is printed to standard output, so it reaches the view by the same path as other
    // output: capture first, then a timer tick with the window open.
    log->sync_capture();
    log->open_log_window();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return app_view_text().contains("List of commands:\n    help\n    multi\n    multithreading\n"); }, 5000));
    EXPECT_FALSE(app_view_text().contains("    secret"));
}

// Gives each test an empty home folder of its own, so that saving cannot touch the real desktop,
// and a fixed version for the header line of the saved file.
class SaveLog : public ApplicationLog {
protected:
    void SetUp() override
    {
        ApplicationLog::SetUp();
        ASSERT_TRUE(home.isValid());
        // Read before being overwritten below, since TearDown() puts this value back for the tests
        // that follow.
        old_home = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        old_version = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion("1.0");
    }
    void TearDown() override
    {
        qputenv("HOME", old_home);
        QCoreApplication::setApplicationVersion(old_version);
        ApplicationLog::TearDown();
    }
    // Asked anew at each call, so it follows HOME as it is set at that moment.
    QString desktop() const { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); }

    // Deletes the folder with everything saved in it when the fixture is destroyed, which happens
    // after TearDown() has restored HOME.
    QTemporaryDir home;
    QByteArray old_home;
    QString old_version;
};

TEST_F(SaveLog, WritesTheLogFileOnTheDesktopOrElseInHome)
{
    log->add_data("save test", QString::fromUtf8("Grüße <b>bold</b>\n"));
    struct Case {
        const char* name;
        bool block_desktop; // a plain file where the desktop folder should be
        bool in_home;
    };
    for (const Case& c : {Case{"missing desktop is made", false, false}, Case{"desktop impossible", true, true}}) {
        SCOPED_TRACE(c.name);
        // The path may hold a folder or a plain file from an earlier pass. This call removes the
        // folder, the next one the file, and each leaves the other kind alone.
        QDir(desktop()).removeRecursively();
        QFile::remove(desktop());
        if (c.block_desktop) {
            QFile blocker(desktop());
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        // The file name carries the second of saving, and the clock may move on during the click,
        // so a name with any second from before to after is accepted.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        boxes.clear();
        log->button_save->click();
        const qint64 after = QDateTime::currentSecsSinceEpoch();

        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, "Application logs saved");
        // The first line of the box is the message; everything after the first line break is the
        // path.
        const QString path = boxes[0].text.section('\n', 1);
        EXPECT_EQ(QFileInfo(path).absolutePath(), c.in_home ? home.path() : desktop());
        bool name_ok = false;
        for (qint64 s = before; s <= after; ++s)
            name_ok = name_ok || QFileInfo(path).fileName() == QString("Moravel Log %1.log").arg(s);
        EXPECT_TRUE(name_ok) << path.toStdString();

        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(file.readAll());
        const QStringList lines = content.split('\n');
        ASSERT_GT(lines.size(), 5);
        EXPECT_EQ(lines[0], "Application: Moravel (1.0)");
        EXPECT_EQ(lines[1], "Installed at: " + QCoreApplication::applicationDirPath());
        EXPECT_TRUE(lines[2].startsWith("Date: "));
        EXPECT_EQ(lines[3], separator);
        const QString app_text = log->category_for("Moravel").text;
        // The application's own text comes straight after the network report without a heading.
        // Other categories follow, each under a separator and an "Application:" line, as the next
        // check shows.
        EXPECT_TRUE(content.contains(separator + "\n" + QString(log->network_report()) + separator + "\n\n" + app_text));
        EXPECT_TRUE(content.contains("\n\n" + separator + "\nApplication: save test\n"
                                     + QString::fromUtf8("Grüße <b>bold</b>\n")));
    }
}

TEST_F(SaveLog, FailuresAreReportedAndNeverCalledSaved)
{
    QDir().mkpath(desktop());
    // Opening fails: a folder stands where the file would go.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The name depends on the second in which the save happens, so folders are placed for this
    // second and the next 30. A save later than that would find a free name and succeed.
    for (qint64 s = now; s <= now + 30; ++s)
        QDir().mkpath(desktop() + QString("/Moravel Log %1.log").arg(s));
    boxes.clear();
    log->button_save->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes[0].title, "Failed to save application logs");
    EXPECT_TRUE(boxes[0].text.startsWith("Can't save the application logs to\n" + desktop() + "/Moravel Log "));
    // Takes the blocking folders away so that the second half can open its file and fail while
    // writing instead.
    QDir(desktop()).removeRecursively();

    // Writing stops part-way, as on a full disk.
    log->add_data("save test", QString(20000, 'x') + "\n");
    // Counted in UTF-8 bytes, the unit in which the file is written and limited, not in
    // characters.
    const int full_size = log->log_text().toUtf8().size();
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // Going over the file size limit raises SIGXFSZ, which by default ends the process. Ignored,
    // it lets the write fail with an error that save_log() can report.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    // Only the soft limit is lowered; the hard limit stays, so the old value can be set again
    // without special rights.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    boxes.clear();
    const QString returned = log->save_log();
    log->button_save->click();
    // Restored before any check runs: the limit applies to every file the process writes, and a
    // failing ASSERT would leave the test before reaching a later restore.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_TRUE(returned.isEmpty());
    ASSERT_EQ(boxes.size(), 2u) << "one warning per attempt and no 'saved' box";
    for (const recorded_box& box : boxes) {
        EXPECT_EQ(box.title, "Failed to save application logs");
        EXPECT_TRUE(box.text.startsWith("Failed to write the complete application logs to\n")) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QString("Could only write 1000/")));
        // Takes the number between the last slash and the next space, so "1000/23456 bytes" would
        // give 23456. Counting from the end skips the slashes of the path. The total may exceed
        // full_size, as the log can gain text between measuring and saving.
        const int total = box.text.section('/', -1).section(' ', 0, 0).toInt();
        EXPECT_GE(total, full_size);
    }
}

TEST_F(ApplicationLog, ClearEmptiesEveryCategoryOnlyWhenConfirmed)
{
    log->add_data("clear test", "something\n");
    // No has to come first: after Yes the text is gone, and a refusal could no longer show that it
    // keeps anything.
    for (auto reply : {QMessageBox::No, QMessageBox::Yes}) {
        answer = reply;
        boxes.clear();
        log->button_clear->click();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, "Clear application logs");
        ASSERT_EQ(boxes[0].buttons.size(), 2u);
        EXPECT_EQ(boxes[0].buttons.count(QMessageBox::Yes) + boxes[0].buttons.count(QMessageBox::No), 2u);
        const bool cleared = reply == QMessageBox::Yes;
        EXPECT_EQ(log->category_for("clear test").text.isEmpty(), cleared);
        EXPECT_EQ(log->category_for("clear test").view->toPlainText().isEmpty(), cleared);
    }
}

// A long session prints without end: a category keeps its newest lines up to
// the bound, its view shows just those (filtered or not), and so does a saved log.
TEST_F(ApplicationLog, KeepsOnlyTheNewestTextOfALongSession)
{
    // The bound belongs to the shared log, so it is kept here and put back at the end.
    const std::size_t kept = log->kept_text;
    log->kept_text = 4000;
    kiv::log_category& category = log->category_for("long session");
    log->tabs->setCurrentWidget(category.view);
    for (const QString& filter : {QString(), QString("saved")}) {
        log->filter->setText(filter);
        // Each round adds two lines of 17 characters, 34000 in all against a bound of 4000, so old
        // text must be dropped many times over.
        for (int i = 0; i < 1000; ++i)
            log->add_data("long session", QString("photo %1 saved\nphoto %1 keyed\n").arg(i, 4, 10, QChar('0')));
        SCOPED_TRACE(filter.toStdString());
        EXPECT_LE(category.text.size(), 4000);
        // Trimming may remove a good part at once, but at least half of the bound must remain.
        EXPECT_GE(category.text.size(), 2000);
        // Text is dropped in whole lines, so what is left begins at the start of one.
        EXPECT_TRUE(category.text.startsWith("photo ")) << category.text.left(30).toStdString();
        EXPECT_TRUE(category.text.endsWith("photo 0999 saved\nphoto 0999 keyed\n"));
        EXPECT_EQ(category.view->toPlainText(), log->filtered(category.text));
    }
    EXPECT_TRUE(log->log_text().contains(category.text));
    EXPECT_FALSE(log->log_text().contains("photo 0000 saved"));
    log->filter->clear();
    log->kept_text = kept;
}

TEST_F(ApplicationLog, NetworkReportListsInterfacesFlagsAndAddresses)
{
    const QString report = log->network_report();
    const QStringList lines = report.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // Three forms are allowed: an interface heading, a tabbed list of flags joined by "|", and a
    // tabbed address with its prefix length. The flag list may be empty, since an interface can
    // have none set.
    QRegularExpression line_form("^(Interface: \\S+ \\(.*\\) HW: .*"
                                 "|\\t((IsUp|IsRunning|CanBroadcast|IsLoopBack|IsPointToPoint|CanMulticast)\\|?)*"
                                 "|\\tAddress: \\S+/\\d+)$");
    for (const QString& line : lines)
        EXPECT_TRUE(line_form.match(line).hasMatch()) << line.toStdString();
    EXPECT_TRUE(report.contains("\tAddress: 127.0.0.1/8\n"));
    // Flags appear in a fixed order and those not set are left out, here CanBroadcast. The pattern
    // has no end anchor, so CanMulticast may follow.
    EXPECT_TRUE(report.contains(QRegularExpression("\\tIsUp\\|IsRunning\\|IsLoopBack")));
}

} // namespace

namespace {

// All three channels must be below 80: rgb(47,47,47) passes, while a strong blue such as (0,0,200)
// does not.
bool is_dark(QRgb c)
{
    return qRed(c) < 80 && qGreen(c) < 80 && qBlue(c) < 80;
}

} // namespace

// The log window wears the application's dark look, not the platform's light
// default: its background, its filter field and its text view are dark and
// their text is light. A person looks at the screenshot.
TEST_F(ApplicationLog, WindowIsDarkLikeTheRestOfTheApplication)
{
    log->add_data(QCoreApplication::applicationName(), "Info: a line of the log\n");
    log->add_data("second source", "Debug: another source, so that the tabs show\n");
    log->filter->setText("line");
    const kiv::log_category& category = log->category_for(QCoreApplication::applicationName());
    log->tabs->setCurrentWidget(category.view);
    log->window->resize(640, 300);
    log->open_log_window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(log->window, 120000));
    const QImage shot = log->window->grab().toImage();
    // QImage::save() does not create folders, so the folder is made first, relative to the working
    // directory.
    QDir().mkpath("screenshots");
    EXPECT_TRUE(shot.save("screenshots/ApplicationLog.WindowIsDarkLikeTheRestOfTheApplication.png"));

    struct probe {
        const char* what;
        QWidget* widget;
    };
    // The text view is probed through its viewport, because that is the child widget on which a
    // QTextEdit paints its background and text.
    for (const probe& p : {probe{"window", log->window}, probe{"filter", log->filter},
                           probe{"text view", category.view->viewport()}, probe{"save button", log->button_save}}) {
        const QImage part = p.widget->grab().toImage();
        // Just inside the frame, away from text.
        EXPECT_TRUE(is_dark(part.pixel(part.width() - 4, part.height() / 2))) << p.what;
    }
    // Lightness runs from 0 to 255, so a value above 150 means light text on the dark field.
    const QColor text = log->filter->palette().color(QPalette::Text);
    EXPECT_GT(text.lightness(), 150);
    EXPECT_TRUE(log->window->styleSheet().contains("background-color: rgb(47,47,47)"));
}
