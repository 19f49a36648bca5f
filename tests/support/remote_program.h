#pragma once
// The built program in remote mode on a settings store of its own, driven
// over its command port as the companion drives it. For the tests of
// application/startup/, which know the program (MORAVEL_PROGRAM).
#include "support/event_wait.h"
#include "support/ipc_peer.h"
#include "support/sanitizer_build.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kiv_test {

// The most a program here may keep resident, in MB: it needs about 160. Under
// ThreadSanitizer its shadow memory and access history come to some 1.4 GB
// more. /dev/zero read whole, 2 GB more, goes over either limit.
inline constexpr long resident_limit_megabytes = under_thread_sanitizer ? 2560 : 1024;

// The resident memory of a process in MB (0 when it cannot be read).
inline long resident_megabytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong() / 1024;
    return 0;
}

// The program, started with "--enable-remote" on a settings store of its own.
struct remote_program {
    QTemporaryDir config;
    QProcess process;
    raw_peer peer;
    qint32 next_id = 1;

    // arguments: after "--enable-remote" (a photo to open, say).
    explicit remote_program(const QString& settings_file, const QStringList& arguments = {})
    {
        QDir(config.path()).mkpath("Norvath");
        if (!settings_file.isEmpty()) {
            EXPECT_TRUE(QFile::copy(settings_file, config.filePath("Norvath/Moravel.conf")));
        }
        QFile::setPermissions(config.filePath("Norvath/Moravel.conf"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", config.path());
        // A port of its own: the companion's is left to a Moravel that runs beside the tests.
        const quint16 port = free_local_port();
        env.insert("MORAVEL_REMOTE_PORT", QString::number(port));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(MORAVEL_PROGRAM), QStringList{"--enable-remote"} + arguments);
        EXPECT_TRUE(process.waitForStarted(30000));
        // The port opens at the end of the constructor.
        EXPECT_TRUE(wait_for(
            [&] {
                if (process.state() != QProcess::Running)
                    return true;
                if (peer.socket.state() == QAbstractSocket::UnconnectedState)
                    peer.socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
                return peer.socket.state() == QAbstractSocket::ConnectedState;
            },
            120000));
    }

    ~remote_program()
    {
        if (process.state() == QProcess::Running) {
            process.kill();
            process.waitForFinished(30000);
        }
    }

    QVariant call(const QString& command, const QVariantMap& arguments)
    {
        const qint32 id = next_id++;
        peer.send(call_frame(id, command, arguments));
        const received_frame* reply = nullptr;
        const bool arrived = wait_for(
            [&] {
                for (const auto& f : peer.frames)
                    if (f.tag == "<" && f.id == id)
                        reply = &f;
                return reply != nullptr || process.state() != QProcess::Running;
            },
            120000);
        EXPECT_TRUE(arrived && reply) << command.toStdString();
        return reply ? reply->value : QVariant("no reply");
    }

    // "LoadFiles" of a photo, and the wait until the program has done with
    // it (saved it, when it saves on load).
    void load(const QString& photo)
    {
        EXPECT_EQ(call("LoadFiles", {{"Photo", photo}}), QVariant());
        EXPECT_TRUE(wait_for([&] { return call("Query", {{"Value", "IsBusy"}}) == QVariant(false); }, 120000));
        ASSERT_EQ(process.state(), QProcess::Running);
    }

    // "Quit" ends the program, which writes its settings on the way.
    QByteArray quit()
    {
        call("DoAction", {{"Name", "Quit"}});
        EXPECT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return process.readAllStandardError();
    }
};

// A settings file that has each photo saved into the output folder once it is loaded.
inline QString settings_saving_on_load(const QTemporaryDir& config, const QString& output)
{
    const QString settings = config.filePath("Moravel.conf");
    QSettings store(settings, QSettings::IniFormat);
    store.setValue("path_save", output + "/");
    store.setValue("auto_save_only_when_loading", true);
    return settings;
}

// The outputs saved of a photo: its stem and "_mv", whatever follows.
inline QStringList outputs_of(const QString& photo, const QStringList& outputs)
{
    const QString stem = QRegularExpression::escape(QFileInfo(photo).completeBaseName() + "_mv");
    return outputs.filter(QRegularExpression("^" + stem));
}

} // namespace kiv_test
