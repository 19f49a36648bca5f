#pragma once
// A stand-in for the companion application: a plain QTcpSocket that writes
// hand-encoded frames and records what comes back.
#include "kiv/ipc/ipc_v2_server.h"
#include "support/event_wait.h"
#include "support/test_endpoints.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDataStream>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QVariant>

namespace kiv_test {

inline QByteArray encode_frame(const QString& tag, qint32 id, const QByteArray& body)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_5_9);
    s << tag << id << body;
    return out;
}

inline QByteArray call_body(const QString& command, const QVariant& arguments)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_5_9);
    s << command << arguments;
    return out;
}

inline QByteArray call_frame(qint32 id, const QString& command, const QVariant& arguments)
{
    return encode_frame(QStringLiteral(">"), id, call_body(command, arguments));
}

inline QByteArray reply_frame(qint32 id, const QVariant& result)
{
    QByteArray body;
    QDataStream s(&body, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_5_9);
    s << result;
    return encode_frame(QStringLiteral("<"), id, body);
}

struct received_frame {
    QString tag;
    qint32 id = 0;
    QString command;   // calls
    QVariant value;    // the arguments of a call, the result of a reply
    qint64 arrived_ms = 0; // on the peer's clock
};

class raw_peer : public QObject {
public:
    raw_peer()
    {
        clock.start();
        connect(&socket, &QTcpSocket::readyRead, this, [this] {
            const QByteArray data = socket.readAll();
            bytes += data;
            pending += data;
            parse();
        });
    }

    bool connect_to(quint16 port)
    {
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        return wait_for([this] { return socket.state() == QAbstractSocket::ConnectedState; });
    }

    void send(const QByteArray& data)
    {
        socket.write(data);
        socket.flush();
    }

    QTcpSocket socket;
    QElapsedTimer clock;           // started with the peer
    QByteArray bytes;              // everything received, as it came
    QList<received_frame> frames;  // the same, decoded
    QVariant auto_reply;           // when valid, every call received is answered with it

private:
    void parse()
    {
        for (;;) {
            QDataStream in(pending);
            in.setVersion(QDataStream::Qt_5_9);
            received_frame f;
            QByteArray body;
            in >> f.tag >> f.id >> body;
            if (in.status() != QDataStream::Ok)
                return;
            pending.remove(0, int(in.device()->pos()));
            QDataStream b(body);
            b.setVersion(QDataStream::Qt_5_9);
            if (f.tag == QLatin1String(">"))
                b >> f.command;
            b >> f.value;
            f.arrived_ms = clock.elapsed();
            frames.append(f);
            if (f.tag == QLatin1String(">") && auto_reply.isValid())
                send(reply_frame(f.id, auto_reply));
        }
    }

    QByteArray pending;
};

// The reply to the call of that id; null until it came.
inline const received_frame* reply_to(const raw_peer& peer, qint32 id)
{
    for (const received_frame& f : peer.frames)
        if (f.tag == QLatin1String("<") && f.id == id)
            return &f;
    return nullptr;
}

// Sends one call and returns the value of its reply; a call that gets no
// reply fails the test and gives the text "no reply".
inline QVariant call_and_wait(raw_peer& peer, qint32 id, const QString& command, const QVariantMap& arguments)
{
    peer.send(call_frame(id, command, arguments));
    QVariant value;
    const bool arrived = wait_for([&] {
        for (const received_frame& f : peer.frames)
            if (f.tag == QLatin1String("<") && f.id == id) {
                value = f.value;
                return true;
            }
        return false;
    });
    EXPECT_TRUE(arrived) << command.toStdString();
    return arrived ? value : QVariant("no reply");
}

// The arguments of every call of that command the peer received, in order.
inline QList<QVariantMap> calls_received(const raw_peer& peer, const QString& command)
{
    QList<QVariantMap> calls;
    for (const received_frame& f : peer.frames)
        if (f.tag == QLatin1String(">") && f.command == command)
            calls << f.value.toMap();
    return calls;
}

// A port on 127.0.0.1 that nothing listens on just now, for a program started
// in remote mode (MORAVEL_REMOTE_PORT): the companion's own port stays free
// for a Moravel the developer runs, and such tests run side by side.
inline quint16 free_local_port()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress(QHostAddress::LocalHost), 0)) {
        ADD_FAILURE() << "no free port on 127.0.0.1: " << probe.errorString().toStdString();
        return 0;
    }
    return probe.serverPort();
}

// Starts the server under one of the names in test_endpoints.h, whose ports no
// other test program takes; returns the name, or an empty one after a failure.
// Where another program holds that port (a second suite run beside this one),
// the server listens under the name with a suffix whose port is free, and that
// name is returned: callers reach the server by the name they get back.
inline QString start_server(kiv::ipc_v2_server& server, const QString& name, bool paused = false)
{
    if (!all_endpoints().contains(name)) {
        ADD_FAILURE() << "\"" << name.toStdString() << "\" is not in tests/support/test_endpoints.h: "
                      << "give the program a name there whose port no other name has";
        return QString();
    }
    QString error;
    for (int suffix = 0; suffix < 64; ++suffix) {
        const QString taken = suffix == 0 ? name : name + QStringLiteral("~%1").arg(suffix);
        if (server.start(taken, paused))
            return taken;
        error = server.errorString();
    }
    ADD_FAILURE() << "cannot listen as " << name.toStdString() << " on port " << kiv::ipc_v2::name_to_port(name)
                  << " nor under a suffix: " << error.toStdString();
    return QString();
}

// Connects the peer to the server listening under that name; true once the
// server sees the connection too.
inline bool connect_raw(raw_peer& peer, kiv::ipc_v2_server& server, const QString& name)
{
    return peer.connect_to(kiv::ipc_v2::name_to_port(name)) && wait_for([&] { return server.is_connected(); });
}

} // namespace kiv_test
