// The ThreadSanitizer build runs its tests with options and suppressions that
// quiet Debian's uninstrumented Qt and glibc. A race in the project's own code
// must still fail: on a thread of its own, in a QThread, in a slot that Qt
// delivers on a worker thread, and inside a slot of the metadata tool's worker
// (whose calls Qt hands over). Each case runs in a child (this program again,
// with the environment the tests have) that races on purpose.
#include "kiv/metadata/exiftool.h"
#include "support/sanitizer_build.h"
#include <QCoreApplication>
#include <QMetaObject>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace {

const char* const case_variable = "KIV_RACE_CASE";

// Read at the end, so that the racing stores stay.
volatile int racy_value = 0;

__attribute__((noinline)) void touch(int v)
{
    racy_value = v;
}

class racing_thread : public QThread {
    void run() override { touch(1); }
};

class racing_worker : public QObject {
    Q_OBJECT
public:
    std::atomic<bool> done{false};
public slots:
    void work()
    {
        touch(1);
        done.store(true);
    }
};

// The racing access of the report is touch: the innermost frame of a stack.
// Without debug information the symbol table names it with its parameters,
// "touch(int)"; with it (RelWithDebInfo, Debug) the debug information names it
// "touch".
bool report_names_touch(const QByteArray& report)
{
    static const QRegularExpression frame(QStringLiteral(R"(^\s*#0 (\(anonymous namespace\)::)?touch(\(int\))? )"),
                                          QRegularExpression::MultilineOption);
    return frame.match(QString::fromLocal8Bit(report)).hasMatch();
}

} // namespace

TEST(race_reports, the_racing_frame_is_found_by_either_name)
{
    const struct {
        const char* report;
        bool names_touch;
    } cases[] = {
        {"  Write of size 4 at 0x55 by thread T1:\n    #0 touch(int) <null> (race_reports_test+0x1e5a4)\n", true},
        {"  Write of size 4 at 0x55 by thread T1:\n    #0 (anonymous namespace)::touch(int) <null> (x+0x1)\n", true},
        {"  Write of size 4 at 0x55 by main thread:\n    #0 touch tests/tools/race_reports_test.cpp:25 (x+0x1)\n",
         true},
        {"  Write of size 4 at 0x55 by main thread:\n    #0 (anonymous namespace)::touch race_reports_test.cpp:25\n",
         true},
        {"    #0 untouched(int) <null> (x+0x1)\n    #1 touch(int) <null> (x+0x2)\n", false},
        {"    #0 touch_all <null> (x+0x1)\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(report_names_touch(c.report), c.names_touch) << c.report;
}

TEST(race_reports, a_race_in_the_projects_code_still_fails)
{
    if (!kiv_test::under_thread_sanitizer)
        GTEST_SKIP() << "only the ThreadSanitizer build reports races";
    for (const char* which : {"std_thread", "qthread", "queued_slot", "metadata_worker_slot"}) {
        SCOPED_TRACE(which);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(case_variable), QString::fromLatin1(which));
        // The report on standard error, even where one's own options log to files.
        env.insert("TSAN_OPTIONS", env.value("TSAN_OPTIONS") + ":log_path=stderr");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_also_run_disabled_tests", "--gtest_filter=race_reports_child.DISABLED_race"});
        ASSERT_TRUE(child.waitForStarted(60000));
        ASSERT_TRUE(child.waitForFinished(300000));
        const QByteArray err = child.readAllStandardError();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 66) << err.toStdString(); // ThreadSanitizer's own exit code
        // The race made on purpose, and no other: a hand-over the build cannot
        // see would be reported beside it.
        EXPECT_EQ(err.count("WARNING: ThreadSanitizer: data race"), 1) << err.toStdString();
        EXPECT_TRUE(report_names_touch(err)) << err.toStdString();
    }
}

// Run only by the test above, in a process of its own.
TEST(race_reports_child, DISABLED_race)
{
    const QByteArray which = qgetenv(case_variable);
    if (which == "std_thread") {
        std::thread t([] { touch(1); });
        touch(2);
        t.join();
    } else if (which == "qthread") {
        racing_thread t;
        t.start();
        touch(2);
        t.wait();
    } else if (which == "queued_slot") {
        QThread t;
        racing_worker worker;
        worker.moveToThread(&t);
        t.start();
        QMetaObject::invokeMethod(&worker, "work", Qt::QueuedConnection);
        touch(2);
        // The slot's touch and ours are unordered; waiting for it afterwards
        // (quit() could end the loop before it ran) orders nothing before them.
        while (!worker.done.load())
            QThread::yieldCurrentThread();
        t.quit();
        t.wait();
    } else if (which == "metadata_worker_slot") {
        // Without perl the worker's start slot warns that the tool could not
        // be started; the message handler takes that warning on the worker's
        // thread, inside the slot, while another thread touches too.
        qputenv("PATH", "/nonexistent");
        static std::atomic<bool> warned{false};
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
                if (text.contains(QLatin1String("Could not start exiftool"))) {
                    touch(1);
                    warned.store(true);
                }
            });
        std::thread other([] { touch(2); });
        kiv::exiftool_worker_init();
        other.join();
        kiv::exiftool::shutdown();
        qInstallMessageHandler(previous);
        EXPECT_TRUE(warned.load());
    } else {
        FAIL() << "unknown case " << which.constData();
    }
    EXPECT_NE(racy_value, 0);
}

#include "race_reports_test.moc"
