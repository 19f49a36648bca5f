#include "kiv/ipc/ipc_v2_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace kiv {

ipc_v2_server::ipc_v2_server(QObject* parent)
    : ipc_v2(parent)
    , server(new QTcpServer(this))
{
    connect(server, &QTcpServer::newConnection, this, &ipc_v2_server::new_connection);
}

ipc_v2_server::~ipc_v2_server()
{
    // Sockets emit disconnected while they die; this object is half gone by then.
    for (QTcpSocket* socket : server->findChildren<QTcpSocket*>())
        QObject::disconnect(socket, nullptr, this, nullptr);
    stream.setDevice(nullptr);
    peer = nullptr;
    delete server;
}

bool ipc_v2_server::start(const QString& name, bool paused)
{
    return start_on_port(name_to_port(name), paused);
}

bool ipc_v2_server::start_on_port(quint16 port, bool paused)
{
    command_queue_paused = paused;
    // Loopback only: the commands open and write files and must not be reachable
    // from the network.
    return server->listen(QHostAddress(QHostAddress::LocalHost), port);
}

quint16 ipc_v2_server::port() const
{
    return server->isListening() ? server->serverPort() : quint16(0);
}

bool ipc_v2_server::is_listening() const
{
    return server->isListening();
}

bool ipc_v2_server::is_connected() const
{
    return peer && peer->isValid() && peer->isOpen() && peer->state() == QAbstractSocket::ConnectedState;
}

int ipc_v2_server::error() const
{
    return int(server->serverError());
}

QString ipc_v2_server::errorString() const
{
    return server->errorString();
}

void ipc_v2_server::new_connection()
{
    if (peer) {
        QTcpSocket* old = peer;
        old->close(); // its disconnection line and deletion come from peer_disconnected
        if (peer == old) {
            // Still closing (unsent bytes): it stops being the peer all the same.
            stream.setDevice(nullptr);
            peer = nullptr;
            peer_left();
        }
    }
    QTcpSocket* next = server->nextPendingConnection();
    if (!next)
        return;
    // Whatever the previous peer left waiting is not the new peer's to answer.
    drop_queued_calls();
    peer = next;
    stream.setDevice(peer);
    connect(peer, &QTcpSocket::readyRead, this, [this, next] { on_ready_read(next); });
    connect(peer, &QTcpSocket::disconnected, this, [this, next] { peer_disconnected(next); });
    qInfo("Peer connected from %s:%d", qUtf8Printable(peer->peerAddress().toString()), int(peer->peerPort()));
}

void ipc_v2_server::peer_disconnected(QTcpSocket* socket)
{
    qInfo("Peer %s:%d disconnected", qUtf8Printable(socket->peerAddress().toString()), int(socket->peerPort()));
    socket->deleteLater();
    // A replaced peer may finish closing after its successor arrived: leave the successor be.
    if (socket != peer)
        return;
    stream.setDevice(nullptr);
    peer = nullptr;
    peer_left();
}

void ipc_v2_server::disconnect_peer()
{
    if (!peer)
        return;
    QTcpSocket* old = peer;
    QObject::disconnect(old, nullptr, this, nullptr);
    old->close();
    old->deleteLater();
    stream.setDevice(nullptr);
    peer = nullptr;
    peer_left();
}

void ipc_v2_server::send_data(const QByteArray& frame)
{
    if (!peer) {
        // A reply to a peer that left, or a notice sent with nobody listening.
        qWarning("%s: No peer connected; %lld bytes not sent.", qUtf8Printable(endpoint_name()),
                 qint64(frame.size()));
        return;
    }
    const qint64 written = peer->write(frame);
    if (written == -1)
        qWarning("%s: write() failed: %s (%d).", qUtf8Printable(endpoint_name()),
                 qUtf8Printable(peer->errorString()), int(peer->error()));
    if (written < frame.size())
        qWarning("%s: Failed to write all data to peer %s. (%lld/%lld)",
                 "virtual void kiv::ipc_v2_server::send_data(const QByteArray &)",
                 qUtf8Printable(endpoint_name()), written, qint64(frame.size()));
    peer->flush();
}

QString ipc_v2_server::endpoint_name() const
{
    return QStringLiteral("<server>");
}

} // namespace kiv
