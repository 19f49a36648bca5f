#pragma once
#include "kiv/ipc/ipc_v2.h"

class QTcpSocket;

namespace kiv {

// The connecting end of the command channel, for peers of the application.
class ipc_v2_client : public ipc_v2 {
    Q_OBJECT
public:
    explicit ipc_v2_client(QObject* parent = nullptr);
    ~ipc_v2_client() override;

    // Connects to the server listening under name on 127.0.0.1; waits at most 100 ms.
    bool start(const QString& name);
    bool is_connected() const override;
    int error() const override;
    QString errorString() const override;
    void send_data(const QByteArray& frame) override;
    QString endpoint_name() const override;

private:
    QTcpSocket* socket;
    QString name;
};

} // namespace kiv
