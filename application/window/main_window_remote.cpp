// Remote mode and the files named on the command line.
#include "window/main_window.h"
#include "window/startup_arguments.h"

#include "kiv/base/global_storage.h"
#include "kiv/ui/application_log.h"
#include "kiv/ui/message_box.h"

#include <QAbstractSocket>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <unistd.h>

bool remote_mode_requested(const QStringList& arguments)
{
    return arguments.size() >= 2 && arguments.at(1) == QLatin1String("--enable-remote");
}

remote_port remote_listening_port(const QByteArray& variable)
{
    remote_port chosen;
    if (variable.isEmpty()) {
        chosen.port = kiv::ipc_v2::name_to_port(QStringLiteral("kiv.moravel.ipc"));
        return chosen;
    }
    bool number = false;
    const uint value = variable.toUInt(&number);
    if (number && value >= 1 && value <= 65535) {
        chosen.port = static_cast<quint16>(value);
        return chosen;
    }
    chosen.error = QStringLiteral("MORAVEL_REMOTE_PORT is not a port number (1 to 65535): \"%1\"")
                       .arg(QString::fromLocal8Bit(variable.left(40)));
    return chosen;
}

void MainWindow::start_remote_mode()
{
    qDebug("Enabling IPC remote mode");
    std::printf("Enabling IPC remote mode\n");
    std::fflush(stdout);
    QGuiApplication::setApplicationDisplayName(QGuiApplication::applicationDisplayName() +
                                               QStringLiteral(" [Remote Mode]"));
    kiv::global_storage<std::string, bool>::set("in_remote_mode", true);

    workflow().register_ipc_commands(*remote_server);

    // Paused: what the companion sends while the window is still being built
    // (the restore lets events through) waits until construction is complete.
    const remote_port chosen = remote_listening_port(qgetenv("MORAVEL_REMOTE_PORT"));
    QString error = chosen.error;
    int number = int(QAbstractSocket::UnknownSocketError);
    if (error.isEmpty()) {
        if (!qEnvironmentVariableIsEmpty("MORAVEL_REMOTE_PORT"))
            qInfo("Remote mode listens on port %d (MORAVEL_REMOTE_PORT).", int(chosen.port));
        if (remote_server->start_on_port(chosen.port, true))
            return;
        error = remote_server->errorString();
        number = remote_server->error();
    }
    // A start that fails is no unattended work (none has been asked for yet):
    // the person who started the program learns why, on standard error
    // first, which the log window's copy of the stream must not hold back,
    // then in the box, before the process ends.
    qCritical("Failed to start IPC server: %s (%d)", qUtf8Printable(error), number);
    std::fflush(stderr);
    if (kiv::application_log* log = kiv::application_log::instance())
        log->sync_capture();
    kiv::message_box::critical(this, tr("Startup failed"),
                               tr("The IPC remote mode failed to start.\nError: %1 (%2)").arg(error).arg(number));
    std::fflush(stdout);
    std::fflush(stderr);
    // Whatever started the program must learn that it failed. Nothing is
    // saved: the window was never complete.
    _exit(1);
}

QStringList startup_files(const QStringList& arguments)
{
    if (arguments.size() == 2) {
        if (QFile::exists(arguments.at(1)))
            return {arguments.at(1)};
        return {};
    }
    if (arguments.size() > 2 && QFile::exists(arguments.at(1)) && QFile::exists(arguments.at(2))) {
        const QString& a = arguments.at(1);
        const QString& b = arguments.at(2);
        return b < a ? QStringList{b, a} : QStringList{a, b};
    }
    return {};
}

void MainWindow::open_startup_files(const QStringList& arguments)
{
    const QStringList files = startup_files(arguments);
    if (files.isEmpty())
        return;
    workflow().load_photo(files.at(0), true, true, true);
    workflow().tell_if_not_loaded(files.at(0));
    if (files.size() > 1)
        workflow().load_mask(files.at(1), true, true, true, true);
}
