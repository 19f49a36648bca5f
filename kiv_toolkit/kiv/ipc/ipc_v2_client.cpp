/*
 * Connects out to a loopback port worked out from the endpoint name and carries the channel's
 * frames over one TCP socket. After start() the socket's signals drive the rest: connecting
 * attaches the base class's stream, arriving bytes go to on_ready_read(), and disconnecting
 * detaches the stream before peer_left() runs. Outgoing frames pass through send_data().
 */
#include "kiv/ipc/ipc_v2_client.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace kiv {

ipc_v2_client::ipc_v2_client(QObject* parent)
    : ipc_v2(parent)
    , socket(new QTcpSocket(this))
{
    connect(socket, &QTcpSocket::connected, this, [this] {
        qDebug("Connected to %s.", qUtf8Printable(endpoint_name()));
        stream.setDevice(socket);
        emit ready();
    });
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        qDebug("Disconnected from %s.", qUtf8Printable(name));
        stream.setDevice(nullptr);
        peer_left();
    });
    connect(socket, &QTcpSocket::readyRead, this, [this] { on_ready_read(socket); });
}

ipc_v2_client::~ipc_v2_client()
{
    // Deleting a connected socket emits disconnected; with the handlers cut first, that no longer
    // calls peer_left() on an object being destroyed. The stream lets go of the socket before it
    // is deleted.
    QObject::disconnect(socket, nullptr, this, nullptr);
    stream.setDevice(nullptr);
    delete socket;
}

bool ipc_v2_client::start(const QString& endpoint)
{
    name = endpoint;
    if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->abort();
    drop_queued_calls();
    socket->connectToHost(QHostAddress(QHostAddress::LocalHost), name_to_port(endpoint), QIODevice::ReadWrite);
    // The connected handler runs inside this wait, so ready() can be emitted before start()
    // returns.
    socket->waitForConnected(100);
    return is_connected();
}

bool ipc_v2_client::is_connected() const
{
    return socket->state() == QAbstractSocket::ConnectedState && socket->isValid() && socket->isOpen();
}

int ipc_v2_client::error() const
{
    return int(socket->error());
}

QString ipc_v2_client::errorString() const
{
    return socket->errorString();
}

void ipc_v2_client::send_data(const QByteArray& frame)
{
    const qint64 written = socket->write(frame);
    if (written == -1)
        qWarning("%s: write() failed: %s (%d).", qUtf8Printable(endpoint_name()),
                 qUtf8Printable(socket->errorString()), int(socket->error()));
    if (written < frame.size())
        qWarning("%s: Failed to write all data to socket. (%lld/%lld)", qUtf8Printable(endpoint_name()),
                 written, qint64(frame.size()));
    socket->flush();
}

QString ipc_v2_client::endpoint_name() const
{
    return name;
}

} // namespace kiv
