// Remote mode when its port is taken: a start-up that fails, with no work
// under way yet. The reason goes to standard error first, then the
// "Startup failed" box waits for the person who started the program, then the
// process ends with a failure exit code and nothing saved. The window runs in
// a child copy of this program (the failure ends the process) started with
// "--enable-remote" first.
#include "kiv/ui/message_box.h"
#include "window/main_window.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

const char* const child_variable = "MORAVEL_REMOTE_CHILD";

// Runs only in the child: builds the window, which must end the process.
TEST(main_window_remote_child, build_the_window)
{
    if (qEnvironmentVariableIsEmpty(child_variable))
        GTEST_SKIP() << "runs in the child process only";
    // Written to standard error too, so that the parent sees what came first.
    kiv::message_box::set_test_hook([](const kiv::message_box& box) {
        std::fprintf(stderr, "BOX|%s|%s|%d|%s\n", qUtf8Printable(box.windowTitle()), qUtf8Printable(box.text()),
                     int(box.icon()), box.parentWidget() && box.parentWidget()->inherits("MainWindow") ? "window" : "");
        std::fflush(stderr);
        return QMessageBox::Ok;
    });
    {
        MainWindow window;
        std::printf("CONSTRUCTED\n");
    }
    std::fflush(stdout);
}

// The program is given a port of its own (MORAVEL_REMOTE_PORT), held here
// for the child's whole life, so no other program's port is touched; a
// variable that names no port fails the start the same way.
TEST(main_window_remote, a_taken_port_is_told_first_then_shown_in_a_box_and_fails_the_process)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress(QHostAddress::LocalHost), 0));
    struct cas {
        QByteArray variable;
        const char* reason; // in the error text
    };
    const cas cases[] = {
        {QByteArray::number(holder.serverPort()), ""},
        {"not-a-port", "MORAVEL_REMOTE_PORT is not a port number"},
    };
    for (const cas& c : cases) {
        SCOPED_TRACE(c.variable.toStdString());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(child_variable, "1");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("MORAVEL_REMOTE_PORT", QString::fromLatin1(c.variable));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--enable-remote", "--gtest_filter=main_window_remote_child.*"});
        ASSERT_TRUE(child.waitForStarted(30000));
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        const QString err = QString::fromUtf8(child.readAllStandardError());

        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 1) << out.toStdString();
        EXPECT_TRUE(out.contains("Enabling IPC remote mode\n"));
        const int reason = err.indexOf("Failed to start IPC server: ");
        const int box = err.indexOf("BOX|Startup failed|The IPC remote mode failed to start.\nError: ");
        ASSERT_GE(reason, 0) << err.toStdString();
        ASSERT_GE(box, 0) << err.toStdString();
        EXPECT_LT(reason, box) << err.toStdString();
        EXPECT_TRUE(err.mid(reason).contains(c.reason)) << err.toStdString();
        // A critical box over the window, and only one.
        EXPECT_TRUE(err.mid(box).contains(QStringLiteral("|%1|window\n").arg(int(QMessageBox::Critical))))
            << err.toStdString();
        EXPECT_EQ(err.count("BOX|"), 1);
        // The process ended inside the constructor: no window, no destructor, nothing saved.
        EXPECT_FALSE(out.contains("CONSTRUCTED"));
        EXPECT_FALSE(out.contains("timer time: "));
    }
}

} // namespace
