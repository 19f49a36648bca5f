// The ThreadSanitizer build runs its tests with options and suppressions that
// quiet Debian's uninstrumented Qt and glibc. A race in the project's own code
// must still fail: on a thread of its own, in a QThread, and in a slot that Qt
// delivers on a worker thread. Each case runs in a child (this program again,
// with the environment the tests have) that races on purpose.
#include "support/sanitizer_build.h"
#include <QCoreApplication>
#include <QMetaObject>
#include <QProcess>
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

} // namespace

TEST(race_reports, a_race_in_the_projects_code_still_fails)
{
    if (!kiv_test::under_thread_sanitizer)
        GTEST_SKIP() << "only the ThreadSanitizer build reports races";
    for (const char* which : {"std_thread", "qthread", "queued_slot"}) {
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
        EXPECT_TRUE(err.contains("WARNING: ThreadSanitizer: data race")) << err.toStdString();
        EXPECT_TRUE(err.contains("touch(int)")) << err.toStdString();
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
    } else {
        FAIL() << "unknown case " << which.constData();
    }
    EXPECT_NE(racy_value, 0);
}

#include "race_reports_test.moc"
