/*
 * Sends named commands with argument maps over a local socket between a client and a server that
 * serves one peer at a time. On the sending side call encodes the arguments, the subclass's
 * do_call picks the socket and write_message writes name and payload. On the receiving side
 * readyRead leads to read_messages, which takes complete messages off the socket through the
 * shared stream; decode_payload queues them and execute_next runs their callbacks from timers, one
 * at a time. The stream must be attached to the socket being read, and is detached before that
 * socket goes away.
 */
#include "kiv/ipc/ipc_legacy.h"
#include "kiv/ipc/ipc_wire.h"

#include <QDebug>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/stat.h>

namespace kiv {

namespace {

// Where QLocalServer puts the socket of a name on this system.
QString socket_path(const QString& endpoint)
{
    // An absolute path is taken as it stands; a plain name such as "viewer" becomes /tmp/viewer
    // when the temporary folder is /tmp.
    if (endpoint.startsWith(QLatin1Char('/')))
        return endpoint;
    return QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + endpoint;
}

bool path_exists(const QString& path)
{
    // lstat looks at a link itself, so a dangling link counts as existing, and a link to a socket
    // does not count as a socket file below.
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool is_socket_file(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// Whether some process serves the endpoint. Only a refused or missing endpoint
// counts as free: a busy server that is slow to accept is still somebody's.
bool endpoint_answers(const QString& endpoint)
{
    QLocalSocket probe;
    probe.connectToServer(endpoint, QIODevice::ReadWrite);
    if (probe.waitForConnected(1000)) {
        probe.abort();
        return true;
    }
    // A timeout or a denied access counts as an answer, so listen then leaves the endpoint alone.
    const QLocalSocket::LocalSocketError error = probe.error();
    return error != QLocalSocket::ConnectionRefusedError && error != QLocalSocket::ServerNotFoundError;
}

} // namespace

// ---------------------------------------------------------------- ipc

ipc::ipc(QObject* parent)
    : QObject(parent)
{
    stream.setVersion(ipc_stream_version);
}

ipc::~ipc()
{
    stream.setDevice(nullptr);
}

// The latest callback for a name wins. An empty one is stored too and turns up as an error when
// its command is run.
void ipc::register_callback(const QString& name, callback function)
{
    if (callbacks.contains(name))
        qWarning() << "Overwriting callback" << name;
    if (!function)
        qWarning() << "Callback for command" << name << "is null!";
    callbacks.insert(name, std::move(function));
}

void ipc::call(const QString& name, const IPCFunctionArgsType& arguments)
{
    qDebug() << "Trying to call" << name << "with args" << arguments;
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(ipc_stream_version);
        out << QVariant(arguments);
    }
    do_call(name, payload);
}

// Puts the message together first so that it goes out in a single write. Name and payload each
// carry a 4-byte length in front: the name "ab" and a payload of 10 bytes make 4 + 4 + 4 + 10 = 22
// bytes.
void ipc::write_message(QLocalSocket& socket, const QString& name, const QByteArray& payload)
{
    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out.setVersion(ipc_stream_version);
        out << name << payload;
    }
    const qint64 written = socket.write(message);
    if (written == message.size())
        qDebug() << "Wrote" << written << "bytes to named pipe";
    else
        qCritical() << "Could not write all data. Wrote" << written << "but needed to write" << message.size() << "!";
    socket.flush();
}

void ipc::read_messages(QLocalSocket* socket)
{
    // The server's delayed read may fire after its peer has gone, when socket is null.
    if (!socket || stream.device() != socket)
        return;
    // One readyRead may stand for several messages or for part of one. If 15 of 22 bytes are
    // there, the method returns with those bytes still on the socket, and the next readyRead tries
    // again.
    while (socket->bytesAvailable() > 0) {
        const ipc_frame_size size = ipc_peek_frame_size(*socket, 0);
        if (size.status == ipc_frame_size::too_large) {
            qWarning() << "A message above" << ipc_max_frame_size << "bytes was announced; closing the connection.";
            // abort can run the disconnected handlers before it returns, and the server's handler
            // detaches the stream, so nothing may be read after it.
            socket->abort();
            return;
        }
        if (size.status == ipc_frame_size::incomplete || socket->bytesAvailable() < size.bytes)
            return;
        stream.startTransaction();
        QString name;
        QByteArray payload;
        stream >> name >> payload;
        if (!stream.commitTransaction())
            return;
        decode_payload(name, payload);
    }
}

// Arguments that are not plain values drop the command. An invalid variant is reported yet still
// queued, with an empty map. The timer makes the callback start after read_messages has returned.
void ipc::decode_payload(const QString& name, const QByteArray& payload)
{
    QDataStream in(payload);
    in.setVersion(ipc_stream_version);
    QVariant arguments;
    QString reason;
    if (ipc_read_plain_variant(in, arguments, &reason) == ipc_variant_status::not_plain) {
        qWarning() << "Dropped command" << name << "- its arguments hold" << reason;
        return;
    }
    if (!arguments.isValid())
        qCritical() << "Deserialized variant is not valid!" << arguments;
    queue.append(qMakePair(name, arguments.toMap()));
    QTimer::singleShot(0, this, &ipc::execute_next);
}

void ipc::execute_next()
{
    // A callback that runs an event loop lets the timers of later messages fire here. They find
    // executing set and are spent, which is why the end of this method starts a new timer: with
    // three commands queued, the second follows about 5 ms after the first returns.
    if (executing || queue.isEmpty())
        return;
    executing = true;
    const QPair<QString, IPCFunctionArgsType> next = queue.takeFirst();
    run_callback(next.first, next.second);
    executing = false;
    if (!queue.isEmpty())
        QTimer::singleShot(5, this, &ipc::execute_next);
}

void ipc::run_callback(const QString& name, const IPCFunctionArgsType& arguments)
{
    qDebug() << "Trying to run" << name << "with args" << arguments;
    const auto found = callbacks.constFind(name);
    if (found == callbacks.constEnd()) {
        qWarning() << "No callback found for command" << name;
        return;
    }
    const callback function = found.value(); // a copy: the callback may register others
    if (!function) {
        qCritical() << "Callback for command" << name << "is null!";
        return;
    }
    function(arguments);
}

// ---------------------------------------------------------------- client

ipc_client::ipc_client(QObject* parent)
    : ipc(parent)
    , socket(new QLocalSocket(this))
{
    stream.setDevice(socket);
    connect(socket, &QLocalSocket::readyRead, this, &ipc_client::on_received_data);
    connect(socket, &QLocalSocket::disconnected, this, &ipc_client::on_server_closed);
}

ipc_client::~ipc_client()
{
    // Cut first: closing the socket could otherwise call on_server_closed on an object being
    // destroyed.
    QObject::disconnect(socket, nullptr, this, nullptr);
    if (socket->isOpen())
        socket->close();
    stream.setDevice(nullptr);
}

void ipc_client::use(const QString& name)
{
    if (name.isEmpty()) {
        qCritical("ipc_client::use called with empty endpoint. Returning now.");
        return;
    }
    // While the socket is open the endpoint stays as it is, so another name is taken up only by a
    // call made after the connection has closed.
    if (socket->isOpen())
        return;
    endpoint = name;
    socket->connectToServer(endpoint, QIODevice::ReadWrite);
    socket->waitForConnected(100);
}

bool ipc_client::is_connected() const
{
    return socket->isOpen();
}

// A lost connection is taken up again on the next call, with one attempt that blocks for up to 100
// ms. If it fails, the command is dropped with a logged error, not queued.
void ipc_client::do_call(const QString& name, const QByteArray& payload)
{
    if (!is_connected()) {
        if (endpoint.isEmpty()) {
            qCritical("IPC endpoint is not set! Aborting do_call");
            return;
        }
        if (!socket->isOpen()) {
            socket->connectToServer(endpoint, QIODevice::ReadWrite);
            socket->waitForConnected(100);
        }
        if (!is_connected()) {
            qCritical("IPC connection %s not open!", qUtf8Printable(endpoint));
            return;
        }
    }
    write_message(*socket, name, payload);
}

void ipc_client::on_received_data()
{
    read_messages(socket);
}

void ipc_client::on_server_closed()
{
    qWarning("Server closed connection");
    // Closing makes is_connected false, so that the next do_call connects again.
    if (socket->isOpen())
        socket->close();
}

// ---------------------------------------------------------------- server

ipc_server::ipc_server(QObject* parent)
    : ipc(parent)
    , server(new QLocalServer(this))
{
    // The commands act on the user's files: other users get no access to the socket.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    server->setMaxPendingConnections(1);
    connect(server, &QLocalServer::newConnection, this, &ipc_server::on_server_connection_pending);
}

ipc_server::~ipc_server()
{
    QObject::disconnect(peer_read_connection);
    QObject::disconnect(peer_closed_connection);
    stream.setDevice(nullptr);
    if (peer && peer->isOpen())
        peer->close();
    if (server->isListening())
        server->close();
}

bool ipc_server::listen(const QString& endpoint)
{
    // Our own server would otherwise answer the probe below when the endpoint is the same.
    if (server->isListening())
        server->close();
    // Listening with access options replaces whatever sits at the endpoint's
    // path; only a socket nobody answers on is a leftover we may replace.
    const QString path = socket_path(endpoint);
    if (path_exists(path) && !is_socket_file(path)) {
        qWarning() << "Failed to listen on endpoint" << endpoint << "- a file that is not a socket is in the way";
        return false;
    }
    if (endpoint_answers(endpoint)) {
        qWarning() << "Failed to listen on endpoint" << endpoint << "- another server is answering there";
        return false;
    }
    if (server->listen(endpoint))
        return true;
    qWarning() << "Failed to listen on endpoint" << endpoint
               << " trying to clean up a previously exising LocalServer that didn't shutdown properly";
    // Probed again right before the removal, since another server may have started after the first
    // probe.
    if (is_socket_file(path) && !endpoint_answers(endpoint))
        QLocalServer::removeServer(endpoint);
    return server->listen(endpoint);
}

bool ipc_server::is_listening() const
{
    return server->isListening();
}

bool ipc_server::is_connected() const
{
    return peer != nullptr;
}

void ipc_server::do_call(const QString& name, const QByteArray& payload)
{
    if (!peer) {
        qCritical("Trying to call a function without peer connected");
        return;
    }
    write_message(*peer, name, payload);
}

// Takes a peer only when the place is free. Another client stays in the server's queue until
// on_peer_closed empties the place and starts this slot again.
void ipc_server::on_server_connection_pending()
{
    if (!server->hasPendingConnections())
        return;
    qDebug("New pending IPC connection");
    if (peer) {
        qDebug("Already have a peer. Skipping");
        return;
    }
    qDebug("Accepting new peer");
    peer = server->nextPendingConnection();
    stream.setDevice(peer);
    peer_read_connection = connect(peer, &QLocalSocket::readyRead, this, &ipc_server::on_peer_received_data);
    peer_closed_connection = connect(peer, &QLocalSocket::disconnected, this, &ipc_server::on_peer_closed);
    // Messages may have arrived before the peer was taken.
    if (peer->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &ipc_server::on_peer_received_data);
}

void ipc_server::on_peer_received_data()
{
    read_messages(peer);
}

void ipc_server::on_peer_closed()
{
    if (!peer) {
        qDebug("Peer closing connection but no peer assigned. What is going on?");
        return;
    }
    qDebug("Peer closing connection");
    QObject::disconnect(peer_read_connection);
    QObject::disconnect(peer_closed_connection);
    stream.setDevice(nullptr);
    // Deleted later because this slot may run inside a signal of the socket, with read_messages
    // still holding the pointer further up the stack.
    peer->deleteLater();
    peer = nullptr;
    // A client that arrived meanwhile would otherwise wait forever.
    QTimer::singleShot(0, this, &ipc_server::on_server_connection_pending);
}

} // namespace kiv
