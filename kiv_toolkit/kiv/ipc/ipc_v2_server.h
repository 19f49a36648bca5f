#pragma once
#include "kiv/ipc/ipc_v2.h"

class QTcpServer;
class QTcpSocket;

namespace kiv {

// The listening end of the command channel: 127.0.0.1 only, one peer at a time
// (a new peer replaces the old one).
class ipc_v2_server : public ipc_v2 {
    Q_OBJECT
public:
    explicit ipc_v2_server(QObject* parent = nullptr);
    ~ipc_v2_server() override;

    // Listens on the port of the name (the rule the peers know).
    bool start(const QString& name, bool paused);
    // Listens on the given port instead (0: any free one).
    bool start_on_port(quint16 port, bool paused);
    // The port it listens on (0: none).
    quint16 port() const;
    bool is_listening() const;
    bool is_connected() const override;
    int error() const override;
    QString errorString() const override;
    void disconnect_peer();
    void send_data(const QByteArray& frame) override;
    QString endpoint_name() const override;

private:
    void new_connection();
    void peer_disconnected(QTcpSocket* socket);
    void release_peer();

    QTcpServer* server;
    QTcpSocket* peer = nullptr;
};

} // namespace kiv
