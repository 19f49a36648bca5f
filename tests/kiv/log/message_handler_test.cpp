/*
 * Checks what the Qt message handler prints, on which stream, and what happens on a fatal message.
 * The MessageHandler fixture installs the handler for each test, and capture() collects both
 * standard streams while a log call runs. Fatal messages cannot be tested in the same process, so
 * run_child() starts this program again with an environment variable that selects the scenario.
 * MessageHandlerChild.Fatal plays that scenario, and the MessageHandlerFatal tests judge the child
 * by its standard error and the way it ended.
 */
#include "kiv/log/message_handler.h"
#include "kiv/ui/widget_boxes.h"
#include "support/std_stream_capture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <thread>

namespace {

Q_LOGGING_CATEGORY(test_category, "kiv.test")

const char* const plain_pattern = "%{if-category}%{category}: %{endif}%{message}";

class MessageHandler : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set again before each test because the pattern is global to the process and TearDown()
        // does not restore it: StartupPatternPutsTimeFirst leaves its own behind.
        qSetMessagePattern(QString::fromLatin1(plain_pattern));
        kiv::install_qt_message_handler(true, false);
    }
    void TearDown() override { kiv::install_qt_message_handler(false, false); }

    static std_stream_capture::result capture(const std::function<void()>& log)
    {
        std_stream_capture capture;
        log();
        return capture.take();
    }
};

TEST_F(MessageHandler, LevelWordsAndStreams)
{
    struct row {
        const char* name;
        std::function<void()> log;
        QByteArray out;
        QByteArray err;
    };
    // Streamed with noquote() below, since QDebug would otherwise put the string in quotes and
    // escape the NUL, and the handler would never see a raw one.
    const QString nul_text = QStringLiteral("ab") + QChar(0) + QStringLiteral("cd");
    // The libpng rows show that the match is exact: a trailing newline or one capital letter keeps
    // the line. In the newline row the message brings its own line end and the handler adds
    // another, hence two.
    const std::vector<row> rows = {
        {"debug", [] { qDebug("d 1"); }, "Debug: d 1\n", ""},
        {"info", [] { qInfo("i 2"); }, "Info: i 2\n", ""},
        {"warning goes to stdout", [] { qWarning("w 3"); }, "Warning: w 3\n", ""},
        {"critical goes to stderr", [] { qCritical("c 4"); }, "", "Critical: c 4\n"},
        {"category", [] { qCWarning(test_category, "with cat"); }, "Warning: kiv.test: with cat\n", ""},
        {"utf-8", [] { qWarning("%s", "gr\xc3\xbc\xc3\x9f"); }, "Warning: gr\xc3\xbc\xc3\x9f\n", ""},
        {"embedded NUL ends the line", [&] { qWarning().noquote() << nul_text; }, "Warning: ab\n", ""},
        {"known libpng line dropped", [] { qWarning("libpng warning: iCCP: known incorrect sRGB profile"); }, "", ""},
        {"libpng line with newline kept", [] { qWarning("libpng warning: iCCP: known incorrect sRGB profile\n"); },
         "Warning: libpng warning: iCCP: known incorrect sRGB profile\n\n", ""},
        {"libpng line in other case kept", [] { qWarning("libpng warning: iCCP: Known incorrect sRGB profile"); },
         "Warning: libpng warning: iCCP: Known incorrect sRGB profile\n", ""},
    };
    for (const row& r : rows) {
        const auto got = capture(r.log);
        // Both streams are compared for each row, so a line printed to the wrong stream, or to
        // both, fails.
        EXPECT_EQ(got.out, r.out) << r.name;
        EXPECT_EQ(got.err, r.err) << r.name;
    }
}

TEST_F(MessageHandler, LocationSuffixOnlyWithFileAndFunction)
{
    struct row {
        bool with_location;
        const char* file;
        int line;
        const char* function;
        QByteArray out;
    };
    const std::vector<row> rows = {
        {true, "src/a", 12, "f", "Warning: m (src/a:12, f)\n"},
        {true, nullptr, 12, "f", "Warning: m\n"},
        {true, "src/a", 12, nullptr, "Warning: m\n"},
        {false, "src/a", 12, "f", "Warning: m\n"},
    };
    for (const row& r : rows) {
        kiv::install_qt_message_handler(true, r.with_location);
        // The logger is built by hand because the qWarning() macro fills in the location itself,
        // leaving no way to pass a null file or function.
        const auto got = capture([&] { QMessageLogger(r.file, r.line, r.function).warning("m"); });
        EXPECT_EQ(got.out, r.out) << (r.file ? r.file : "(no file)") << " " << (r.function ? r.function : "(no function)");
    }
}

TEST_F(MessageHandler, StartupPatternPutsTimeFirst)
{
    qSetMessagePattern(QStringLiteral("%{time hh:mm:ss.zzz} %{if-category}%{category}: %{endif}%{message}"));
    const auto got = capture([] { qCInfo(test_category, "ready"); });
    // The level word comes before the whole pattern, so the line starts with "Info: " and the time
    // follows it, ahead of the category.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Info: \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d kiv\\.test: ready\\n$"))
                    .match(QString::fromUtf8(got.out))
                    .hasMatch())
        << got.out.constData();
}

// Fatal messages end the process, so they run in a child copy of this test
// program; the parent checks the child's standard error and that it died.
const char* const child_env = "KIV_MESSAGE_HANDLER_CHILD";

struct child_result {
    QByteArray err;
    bool crashed_or_failed = false;
};

// Runs the fatal scenario named by which in a second process and returns its standard error. The
// filter limits the child to one test, and the variable keeps that test from skipping itself.
child_result run_child(const char* which)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(child_env), QString::fromLatin1(which));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=MessageHandlerChild.Fatal")});
    child_result r;
    // A child that hangs for two minutes is killed and the default result returned. Its
    // crashed_or_failed is false, so the calling test fails instead of taking the kill for the
    // expected death.
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        return r;
    }
    r.err = child.readAllStandardError();
    // A nonzero exit code counts as well as a crash, so the callers also look for "still alive" to
    // rule out a child that outlived its fatal message.
    r.crashed_or_failed = child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0;
    // The child ends by abort(), so a sanitizer's exit code cannot tell that it
    // found something on the way: its report on standard error can.
    EXPECT_FALSE(r.err.contains("Sanitizer: ")) << r.err.constData();
    return r;
}

TEST(MessageHandlerChild, Fatal)
{
    const QByteArray which = qgetenv(child_env);
    if (which.isEmpty())
        GTEST_SKIP() << "only runs as the child of the fatal-message tests";
    qSetMessagePattern(QString::fromLatin1(plain_pattern));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Norvath - Moravel"));
    kiv::install_widget_boxes();
    kiv::install_qt_message_handler(true, false);

    // Reports any modal box on standard error and closes it.
    auto* poll = new QTimer(qApp);
    // A modal box runs its own event loop, in which this timer keeps firing. Without the click
    // nobody would close the box and the child would hang until run_child() gives up. Ticks with
    // no box open do nothing, as the cast of a null widget yields null.
    QObject::connect(poll, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::fprintf(stderr, "box title=[%s] text=[%s]\n", box->windowTitle().toUtf8().constData(),
                         box->text().toUtf8().constData());
            // Flushed before the click, because closing the box lets the fatal message go on to
            // end the process.
            std::fflush(stderr);
            box->button(QMessageBox::Ok)->click();
        }
    });
    poll->start(20);

    if (which == "gui") {
        qFatal("boom %d", 7);
    } else {
        std::thread worker([] { qFatal("off thread"); });
        // The GUI thread is blocked here, so the timer above cannot run. A handler that waited for
        // this thread to show a box would never return, and the child would run into the timeout.
        worker.join();
    }
    // Reached only if the fatal message returned, so this text in the output means that the
    // process was not ended.
    std::fprintf(stderr, "still alive\n");
}

TEST(MessageHandlerFatal, GuiThreadWritesLineThenShowsBoxThenEnds)
{
    const child_result r = run_child("gui");
    EXPECT_TRUE(r.crashed_or_failed);
    const QString err = QString::fromUtf8(r.err);
    // indexOf() gives -1 for missing text. Requiring line to be at least 0 and box to be greater
    // therefore proves that both were written, and that the line came first, so the message is
    // already printed while the box waits.
    const int line = err.indexOf(QLatin1String("Fatal: boom 7\n"));
    const int box = err.indexOf(QLatin1String(
        "box title=[Fatal error] text=[Norvath - Moravel encountered a fatal error and must be terminated:\nboom 7]"));
    EXPECT_GE(line, 0) << r.err.constData();
    EXPECT_GT(box, line) << r.err.constData();
    EXPECT_FALSE(err.contains(QLatin1String("still alive")));
}

TEST(MessageHandlerFatal, OtherThreadOnlyPrints)
{
    // Any value other than "gui" selects the worker thread in the child.
    const child_result r = run_child("thread");
    EXPECT_TRUE(r.crashed_or_failed);
    const QString err = QString::fromUtf8(r.err);
    EXPECT_TRUE(err.contains(QLatin1String("Fatal: off thread\n"))) << r.err.constData();
    EXPECT_FALSE(err.contains(QLatin1String("box title="))) << r.err.constData();
    // Qt's own complaints about widgets or pixmaps used off the main thread contain these words,
    // so their absence is a further sign that no box was attempted.
    EXPECT_FALSE(err.contains(QLatin1String("GUI thread"))) << r.err.constData();
    EXPECT_FALSE(err.contains(QLatin1String("still alive")));
}

} // namespace
