#pragma once
#include "kiv/ipc/ipc_wire.h"
#include <QDataStream>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>

class QAbstractSocket;

namespace kiv {

// The awaitable answer to one call sent over an ipc_v2 channel.
class ipc_v2_response : public QObject {
    Q_OBJECT
public:
    enum ipc_v2_error { Aborted = 0, Timeout = 1 };
    Q_ENUM(ipc_v2_error)

    explicit ipc_v2_response(QObject* parent = nullptr);

    // True when the reply arrived within timeout_ms; false on time-out or abort.
    // Runs the event loop (user input held back) while it waits.
    bool await(int timeout_ms);
    void abort();
    bool is_ready() const;
    QVariant get_data() const;
    void mark_ready();
    void mark_error(ipc_v2_error kind);

    int call_id = 0;
    bool arrived = false; // the reply is here
    bool aborted = false; // once set, nothing marks or signals this response any more
    QVariant result;
    qint64 send_time = 0; // ms since 1970
    QString command;

signals:
    void ready(kiv::ipc_v2_response* request);
    void error(kiv::ipc_v2_response::ipc_v2_error);
    void finished();
};

struct ipc_v2_call {
    QString command;
    int id = 0;
    QVariantMap arguments;
    quint64 peer = 0; // the connection it came from (ipc_v2::peer_serial)
};

struct ipc_v2_reply {
    int id = 0;
    QVariant result;
};

// One end of the local command channel: named calls with an argument map go out
// as frames and come back as replies; received calls run one at a time from a
// pausable queue. The socket side belongs to ipc_v2_server and ipc_v2_client.
class ipc_v2 : public QObject {
    Q_OBJECT
public:
    using handler = std::function<QVariant(QMap<QString, QVariant>)>;
    using void_handler = std::function<void(QMap<QString, QVariant>)>;
    // Whether a query with these arguments may be answered before calls that
    // wait ahead of it: its answer does not depend on what they will do.
    using query_order = std::function<bool(const QVariantMap&)>;

    explicit ipc_v2(QObject* parent = nullptr);
    ~ipc_v2() override;

    static quint16 name_to_port(const QString& name);
    // Calls waiting in the queue beyond which a peer is dropped: it is not
    // waiting for answers, only taking memory and time from the next peer.
    static constexpr int max_waiting_calls = 1000;
    // Refused frames logged one by one per peer; the rest are counted.
    static constexpr int logged_refusals = 5;

    void register_command(const QString& name, handler command_handler);
    void register_void_command(const QString& name, void_handler command_handler);
    // A command that only reads: it is answered also while another call runs
    // or the queue is held, as long as no other call waits before it, or
    // ahead_of_calls says its answer does not depend on the calls before it.
    void register_query_command(const QString& name, handler command_handler, query_order ahead_of_calls = {});
    // Paused, nothing runs (start-up, shutdown).
    void pause_command_queue();
    void resume_command_queue();
    // Held, calls wait as they do while another call runs (queries at the
    // queue's head are answered) until every hold is released; holds nest.
    void hold_command_queue();
    void release_command_queue();
    // Calls received and not yet run.
    int calls_waiting() const { return command_queue.size(); }
    // Whether a call that is no query waits to run: work the peer asked for.
    bool work_waiting() const;

    virtual bool is_connected() const = 0;
    virtual int error() const = 0;
    virtual QString errorString() const = 0;
    // The response is owned by the channel until the caller deletes it.
    virtual ipc_v2_response* call_async(const QString& command, const QVariantMap& arguments);
    virtual void call_async_void(const QString& command, const QVariantMap& arguments);
    virtual QVariant call_sync(const QString& command, const QVariantMap& arguments, int timeout_ms);
    virtual void send_data(const QByteArray& frame) = 0;
    virtual void on_ready_read(QAbstractSocket* socket);
    virtual QString endpoint_name() const = 0;

signals:
    void ready();
    // A call came in and joins the queue (it runs now or later, in turn).
    void call_received(const QString& command, const QVariantMap& arguments);
    // A call that came in will never run: its peer was dropped or replaced
    // before its turn. What its arrival set off is to be undone.
    void call_dropped(const QString& command, const QVariantMap& arguments);

protected:
    static QByteArray make_call_frame(int id, const QString& command, const QVariantMap& arguments);
    static QByteArray make_reply_frame(int id, const QVariant& result);

    // The peer is gone (or a frame could not be sent): no reply will come for the
    // fire-and-forget calls still waiting, so they are freed now.
    void forget_void_calls();
    // The peer's connection ended: its calls may still run, but no reply of
    // theirs will reach another peer.
    void peer_left();
    // A new peer arrived (or the old one was dropped): what the previous one
    // queued is dropped.
    void drop_queued_calls();

    QDataStream stream;
    bool command_queue_paused = false;
    bool executing_command = false;
    QList<ipc_v2_call> command_queue;
    bool executing_reply = false;
    QList<ipc_v2_reply> reply_queue;
    int next_id = 1;
    QMap<QString, handler> command_handlers;
    // QPointer: a caller may delete its call_async response before the reply.
    QMap<int, QPointer<ipc_v2_response>> pending_responses;

private:
    void execute_next_call();
    // While a call runs or the queue is held: answers the first waiting
    // query that may be answered now (nothing but queries before it, or its
    // order allows); false when there is none.
    bool answer_waiting_query();
    void execute_next_reply();
    void process_reply(int id, const QVariant& result);
    void send_reply(int id, const QVariant& result, const QString& command);
    void refuse_frame(const QString& text);
    void drop_peer(QAbstractSocket* socket);

    QSet<int> void_calls;
    QMap<QString, query_order> query_commands;
    int holds = 0;
    ipc_frame_reader reader;
    quint64 peer_serial = 1; // grows with every connection that ends
    int refused_frames = 0;  // of the current peer
};

} // namespace kiv
