// Remote mode when its port is taken: the log line and at once a failure exit
// code, with no box waiting for a person and nothing saved. The window runs in a child copy of this program (the
// failure ends the process) started with "--enable-remote" first.
#include "kiv/ipc/ipc_v2.h"
#include "kiv/ui/message_box.h"
#include "support/test_endpoints.h"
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
    kiv::message_box::set_test_hook([](const kiv::message_box& box) {
        std::printf("BOX|%s|%s|%d\n", qUtf8Printable(box.windowTitle()), qUtf8Printable(box.text()),
                    int(box.icon()));
        std::fflush(stdout);
        return QMessageBox::Ok;
    });
    {
        MainWindow window;
        std::printf("CONSTRUCTED\n");
    }
    std::fflush(stdout);
}

TEST(main_window_remote, taken_port_is_logged_and_fails_the_process_without_a_box)
{
    // Held for the child's whole life; when another program holds it, it is taken all the same.
    QTcpServer holder;
    holder.listen(QHostAddress(QHostAddress::LocalHost), kiv::ipc_v2::name_to_port(kiv_test::endpoint::application));
    ASSERT_EQ(kiv::ipc_v2::name_to_port(kiv_test::endpoint::application), 2521);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(child_variable, "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--enable-remote", "--gtest_filter=main_window_remote_child.*"});
    ASSERT_TRUE(child.waitForStarted(30000));
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const QString err = QString::fromUtf8(child.readAllStandardError());

    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("Enabling IPC remote mode\n"));
    EXPECT_FALSE(out.contains("BOX|")) << out.toStdString();
    EXPECT_TRUE(err.contains("Failed to start IPC server: ")) << err.toStdString();
    EXPECT_TRUE(err.contains("Startup failed: The IPC remote mode failed to start.\nError: ")) << err.toStdString();
    // The process ended inside the constructor: no window, no destructor, nothing saved.
    EXPECT_FALSE(out.contains("CONSTRUCTED"));
    EXPECT_FALSE(out.contains("timer time: "));
}

} // namespace
