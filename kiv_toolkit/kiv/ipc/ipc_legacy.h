#pragma once
#include <QDataStream>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace kiv {

// The first command channel, over a local socket: named commands with an
// argument map, run one at a time by the receiver's callback; no replies.
class ipc : public QObject {
    Q_OBJECT
public:
    using IPCFunctionArgsType = QVariantMap;
    using callback = std::function<void(const IPCFunctionArgsType&)>;

    explicit ipc(QObject* parent = nullptr);
    ~ipc() override;

    void register_callback(const QString& name, callback function);
    void call(const QString& name, const IPCFunctionArgsType& arguments);

    virtual bool is_connected() const = 0;
    virtual void do_call(const QString& name, const QByteArray& payload) = 0;

public slots:
    void execute_next();

protected:
    // Reads the messages waiting on the socket the stream reads from.
    void read_messages(QLocalSocket* socket);
    void decode_payload(const QString& name, const QByteArray& payload);
    void run_callback(const QString& name, const IPCFunctionArgsType& arguments);
    // Writes one message; a short write is reported, not retried.
    static void write_message(QLocalSocket& socket, const QString& name, const QByteArray& payload);

    QMap<QString, callback> callbacks;
    bool executing = false;
    QList<QPair<QString, IPCFunctionArgsType>> queue;
    QDataStream stream;
};

class ipc_client : public ipc {
    Q_OBJECT
public:
    explicit ipc_client(QObject* parent = nullptr);
    ~ipc_client() override;

    void use(const QString& endpoint);
    bool is_connected() const override;
    void do_call(const QString& name, const QByteArray& payload) override;

private slots:
    void on_received_data();
    void on_server_closed();

private:
    QLocalSocket* socket;
    QString endpoint;
};

class ipc_server : public ipc {
    Q_OBJECT
public:
    explicit ipc_server(QObject* parent = nullptr);
    ~ipc_server() override;

    bool listen(const QString& endpoint);
    bool is_listening() const;
    bool is_connected() const override;
    void do_call(const QString& name, const QByteArray& payload) override;

private slots:
    void on_server_connection_pending();
    void on_peer_received_data();
    void on_peer_closed();

private:
    QLocalServer* server;
    QLocalSocket* peer = nullptr;
    QMetaObject::Connection peer_read_connection;
    QMetaObject::Connection peer_closed_connection;
};

} // namespace kiv
