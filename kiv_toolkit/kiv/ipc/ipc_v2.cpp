/*
 * Runs a two-way command channel over a socket: either side can call the other, and replies are
 * matched to calls by id. on_ready_read cuts the incoming bytes into frames and fills two queues.
 * Calls go to execute_next_call, which runs one handler at a time and sends back its result;
 * replies go to execute_next_reply, which hands them to the response that call_async left in
 * pending_responses. Timers drain both queues, and events run during handlers and waits, so
 * methods can be entered again or lose the channel midway; executing_command, holds, peer_serial
 * and the QPointer checks deal with that.
 */
#include "kiv/ipc/ipc_v2.h"
#include "kiv/base/event_turns.h"
#include "kiv/base/loggable.h"
#include "kiv/ipc/ipc_wire.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QMetaType>
#include <QTimer>
#include <utility>

namespace kiv {

// ---------------------------------------------------------------- response

ipc_v2_response::ipc_v2_response(QObject* parent)
    : QObject(parent)
{
    // The static makes the registration run once per process; the name lets the error kind travel
    // through queued signals.
    static const int registered = qRegisterMetaType<kiv::ipc_v2_response::ipc_v2_error>("ipc_v2_error");
    Q_UNUSED(registered);
}

bool ipc_v2_response::await(int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms, Qt::PreciseTimer);
    // Wakes the wait below at least every 10 ms even when nothing else happens.
    QTimer tick;
    tick.setInterval(10);
    tick.start();
    while (deadline.remainingTime() > 0) {
        // The person's input waits for the answer, unless something in front
        // of it refuses it at once (an input_screened_scope).
        let_events_run(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
        if (arrived) {
            if (aborted) {
                mark_error(Aborted);
                return false;
            }
            return true;
        }
        if (aborted) {
            mark_error(Aborted);
            return false;
        }
    }
    // Matters when the loop never ran: with a timeout of 0, a reply that is already here still
    // counts.
    if (arrived && !aborted)
        return true;
    mark_error(Timeout);
    return false;
}

void ipc_v2_response::abort()
{
    aborted = true;
}

bool ipc_v2_response::is_ready() const
{
    return arrived && !aborted;
}

QVariant ipc_v2_response::get_data() const
{
    return result;
}

// The signals are queued, so listeners run from the event loop after process_reply has finished,
// ready before finished. If the response is deleted first, they are dropped with it. After abort
// nothing is emitted.
void ipc_v2_response::mark_ready()
{
    if (aborted)
        return;
    arrived = true;
    QMetaObject::invokeMethod(this, [this] { emit ready(this); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, [this] { emit finished(); }, Qt::QueuedConnection);
}

void ipc_v2_response::mark_error(ipc_v2_error kind)
{
    if (aborted)
        return;
    arrived = false;
    QMetaObject::invokeMethod(this, [this, kind] { emit error(kind); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, [this] { emit finished(); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- channel

ipc_v2::ipc_v2(QObject* parent)
    : QObject(parent)
{
    stream.setVersion(ipc_stream_version);
}

ipc_v2::~ipc_v2()
{
    stream.setDevice(nullptr);
}

// Adds the UTF-8 bytes as signed values, keeps the low 16 bits and maps them to ports 1025 to
// 65535. "ab" gives 97 + 98 = 195 and port 1220. "é" has the bytes -61 and -87, whose sum -148
// becomes 65388; that is not below 64511, so it wraps round to 65388 - 64511 + 1025 = 1902. Names
// with the same letters in another order get the same port.
quint16 ipc_v2::name_to_port(const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    quint32 sum = 0;
    for (const char byte : utf8)
        sum += quint32(qint32(static_cast<signed char>(byte)));
    sum &= 0xffffu;
    const quint32 port = sum < 64511u ? sum + 1025u : sum - 64511u + 1025u;
    return quint16(port);
}

void ipc_v2::register_command(const QString& name, handler command_handler)
{
    command_handlers.insert(name, std::move(command_handler));
}

void ipc_v2::register_void_command(const QString& name, void_handler command_handler)
{
    // Wrapped in the lambda below, an empty function would look like a real handler and throw when
    // called.
    if (!command_handler) {
        command_handlers.insert(name, handler());
        return;
    }
    command_handlers.insert(name, [command_handler](QMap<QString, QVariant> arguments) {
        command_handler(std::move(arguments));
        return QVariant();
    });
}

void ipc_v2::register_query_command(const QString& name, handler command_handler, query_order ahead_of_calls)
{
    query_commands.insert(name, std::move(ahead_of_calls));
    register_command(name, std::move(command_handler));
}

// The running call has already left the queue and is not counted.
bool ipc_v2::work_waiting() const
{
    for (const ipc_v2_call& call : command_queue)
        if (!query_commands.contains(call.command))
            return true;
    return false;
}

// A pause stops queries as well, while a hold still lets them be answered. Calls that come in
// during a pause are queued without a timer, so resuming has to start one.
void ipc_v2::pause_command_queue()
{
    command_queue_paused = true;
}

void ipc_v2::resume_command_queue()
{
    command_queue_paused = false;
    QTimer::singleShot(0, this, &ipc_v2::execute_next_call);
}

void ipc_v2::hold_command_queue()
{
    ++holds;
}

void ipc_v2::release_command_queue()
{
    // Holds nest: after two holds the first release only counts down and the second wakes the
    // queue. A release too many is ignored.
    if (holds > 0 && --holds == 0)
        QTimer::singleShot(0, this, &ipc_v2::execute_next_call);
}

// The command and its arguments are encoded into a body of their own, so the reader learns the id
// and can go on to the next frame even when it refuses what the body holds.
QByteArray ipc_v2::make_call_frame(int id, const QString& command, const QVariantMap& arguments)
{
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out.setVersion(ipc_stream_version);
        out << command << QVariant(arguments);
    }
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    out.setVersion(ipc_stream_version);
    out << QStringLiteral(">") << qint32(id) << body;
    return frame;
}

QByteArray ipc_v2::make_reply_frame(int id, const QVariant& result)
{
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out.setVersion(ipc_stream_version);
        out << result;
    }
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    out.setVersion(ipc_stream_version);
    out << QStringLiteral("<") << qint32(id) << body;
    return frame;
}

// The response is a child of the channel, so it lives no longer than the channel even if nobody
// deletes it. Its entry in pending_responses is made after sending; that works because replies are
// handed over from a timer, so send_data must not run events.
ipc_v2_response* ipc_v2::call_async(const QString& command, const QVariantMap& arguments)
{
    auto* response = new ipc_v2_response(this);
    response->call_id = next_id++;
    response->send_time = QDateTime::currentMSecsSinceEpoch();
    response->command = command;
    const int id = response->call_id;
    qDebug("%s: Sending command '%s' (%d)", qUtf8Printable(endpoint_name()), qUtf8Printable(command), id);
    send_data(make_call_frame(id, command, arguments));
    pending_responses.insert(id, response);
    return response;
}

// The response deletes itself after finished, and its destruction takes its id out of void_calls.
void ipc_v2::call_async_void(const QString& command, const QVariantMap& arguments)
{
    ipc_v2_response* response = call_async(command, arguments);
    connect(response, &ipc_v2_response::finished, response, &QObject::deleteLater);
    void_calls.insert(response->call_id);
    connect(response, &QObject::destroyed, this, [this, id = response->call_id] { void_calls.remove(id); });
    // Nobody to answer: without this the response would wait for the channel's end.
    if (!is_connected())
        forget_void_calls();
}

// Walks a copy, as the destruction of a response changes void_calls. Other calls stay pending, so
// a call_sync that is waiting runs on until its timeout.
void ipc_v2::forget_void_calls()
{
    const QSet<int> ids = void_calls;
    for (const int id : ids) {
        const QPointer<ipc_v2_response> response = pending_responses.take(id);
        if (response)
            response->deleteLater();
    }
}

// Events run during the wait and may delete the response, hence the QPointer. An invalid QVariant
// comes back on a timeout and also for a command without a result, so the caller cannot tell the
// two apart.
QVariant ipc_v2::call_sync(const QString& command, const QVariantMap& arguments, int timeout_ms)
{
    const QPointer<ipc_v2_response> response = call_async(command, arguments);
    const int id = response->call_id;
    QVariant result;
    if (response->await(timeout_ms)) {
        result = response->get_data();
    } else {
        // A reply that comes too late then finds no entry and is ignored by process_reply.
        pending_responses.remove(id);
        response->abort();
        qDebug("%s: Command '%s' (%d) timed out after %dms", qUtf8Printable(endpoint_name()),
               qUtf8Printable(command), id, timeout_ms);
    }
    if (response)
        response->deleteLater();
    return result;
}

void ipc_v2::on_ready_read(QAbstractSocket* socket)
{
    // Only the socket the stream reads from; a replaced peer's leftovers are not ours.
    if (!socket || stream.device() != socket)
        return;
    for (;;) {
        QByteArray frame;
        const ipc_frame_reader::status_kind status = reader.take(*socket, frame);
        if (status == ipc_frame_reader::too_large) {
            qWarning("%s: The peer announced a frame above %lld bytes; closing the connection.",
                     qUtf8Printable(endpoint_name()), ipc_max_frame_size);
            drop_peer(socket);
            return;
        }
        if (status == ipc_frame_reader::incomplete)
            return;

        // Each frame is read from its own bytes: a damaged one cannot leave the
        // connection's reading out of step.
        QDataStream framing(frame);
        framing.setVersion(ipc_stream_version);
        QString tag;
        qint32 id = 0;
        QByteArray body;
        framing >> tag >> id >> body;
        if (framing.status() != QDataStream::Ok || !framing.atEnd()) {
            // An odd byte count in the tag, say: the peer does not speak our protocol.
            qWarning("%s: The peer sent an unreadable frame; closing the connection.",
                     qUtf8Printable(endpoint_name()));
            drop_peer(socket);
            return;
        }

        QDataStream in(body);
        in.setVersion(ipc_stream_version);
        QString reason;
        // Any other tag is taken for a reply.
        if (tag == QLatin1String(">")) {
            QString command;
            QVariant arguments;
            in >> command;
            if (ipc_read_plain_variant(in, arguments, &reason) == ipc_variant_status::not_plain) {
                refuse_frame(QStringLiteral("Dropped call '%1' (%2): its arguments hold %3.")
                                 .arg(loggable(command)).arg(id).arg(reason));
                // The frame itself was well formed, so reading goes on. The peer gets no reply to
                // the dropped call.
                continue;
            }
            // Bounds the queue, which grows while it is paused or held or while a handler takes
            // long.
            if (command_queue.size() >= max_waiting_calls) {
                qWarning("%s: The peer has more than %d calls waiting; closing the connection.",
                         qUtf8Printable(endpoint_name()), max_waiting_calls);
                drop_peer(socket);
                return;
            }
            // The serial records which connection the call came on; its reply is sent only while
            // that connection still stands.
            command_queue.append({command, id, arguments.toMap(), peer_serial});
            if (!command_queue_paused)
                QTimer::singleShot(0, this, &ipc_v2::execute_next_call);
            emit call_received(command, command_queue.last().arguments);
        } else {
            QVariant result;
            if (ipc_read_plain_variant(in, result, &reason) == ipc_variant_status::not_plain) {
                refuse_frame(QStringLiteral("Dropped reply (%1): it holds %2.").arg(id).arg(reason));
                continue;
            }
            reply_queue.append({id, result});
            QTimer::singleShot(0, this, &ipc_v2::execute_next_reply);
        }
    }
}

// With a limit of 3, frames 1 to 3 are logged and the note follows the third; from the fourth on
// only the count grows, until peer_left reports it.
void ipc_v2::refuse_frame(const QString& text)
{
    ++refused_frames;
    if (refused_frames <= logged_refusals)
        qWarning("%s: %s", qUtf8Printable(endpoint_name()), qUtf8Printable(text));
    if (refused_frames == logged_refusals)
        qWarning("%s: Further refused frames of this peer are counted, not logged.",
                 qUtf8Printable(endpoint_name()));
}

void ipc_v2::drop_peer(QAbstractSocket* socket)
{
    drop_queued_calls();
    // Ends the connection at once; the socket's owner hears of it through
    // its disconnected signal.
    socket->abort();
    peer_left();
}

// The new serial cuts off replies to calls of the old connection, including one whose handler is
// still running. The reader is reset so that half a frame of the old peer is not joined to bytes
// of the next.
void ipc_v2::peer_left()
{
    ++peer_serial;
    reader.reset();
    if (refused_frames > logged_refusals)
        qWarning("%s: The peer had %d frames refused in all.", qUtf8Printable(endpoint_name()), refused_frames);
    refused_frames = 0;
    forget_void_calls();
}

void ipc_v2::drop_queued_calls()
{
    // The queue is emptied before the signals go out, so a slot that reads it or adds to it does
    // not disturb the loop. A slot may also delete the channel, which the check in the loop
    // catches.
    const QList<ipc_v2_call> dropped = std::exchange(command_queue, {});
    if (dropped.isEmpty())
        return;
    qInfo("%s: Dropped %d calls of the previous peer.", qUtf8Printable(endpoint_name()), int(dropped.size()));
    const QPointer<ipc_v2> alive(this);
    for (const ipc_v2_call& call : dropped) {
        if (!alive)
            return;
        emit call_dropped(call.command, call.arguments);
    }
}

// Answers the first query that may go now and returns false when there is none. Take a queue of
// work A, query B without a rule and query C whose rule returns true: A clears
// only_queries_before, B has to wait for A, and C is taken from index 2, ahead of both. With B at
// the front, B would be taken, as no work stands before it.
bool ipc_v2::answer_waiting_query()
{
    // A query behind another call is answered in its order unless its answer
    // cannot depend on what that call does.
    int index = -1;
    bool only_queries_before = true;
    for (int i = 0; i < command_queue.size() && index < 0; ++i) {
        const ipc_v2_call& waiting = command_queue.at(i);
        const auto query = query_commands.constFind(waiting.command);
        if (query == query_commands.constEnd()) {
            only_queries_before = false;
            continue;
        }
        if (only_queries_before || (query.value() && query.value()(waiting.arguments)))
            index = i;
    }
    if (index < 0)
        return false;
    const ipc_v2_call call = command_queue.takeAt(index);
    const handler command_handler = command_handlers.value(call.command);
    const quint64 serial = peer_serial;
    const QPointer<ipc_v2> alive(this);
    qDebug("%s: Answering query '%s' (%d) while the queue waits.", qUtf8Printable(endpoint_name()),
           qUtf8Printable(loggable(call.command)), call.id);
    const QVariant result = command_handler ? command_handler(call.arguments) : QVariant();
    // True although the channel is gone: the caller's loop tests its own pointer and stops.
    if (!alive)
        return true;
    // The first test asks whether the call came on the connection that stood when the handler
    // began, the second whether that connection still stands.
    if (call.peer == serial && peer_serial == serial)
        send_reply(call.id, result, call.command);
    return true;
}

void ipc_v2::execute_next_call()
{
    if (command_queue.isEmpty() || command_queue_paused)
        return;
    if (executing_command || holds > 0) {
        // The running call (or the holder) waits with events running: a
        // query is answered from the state as it stands, anything else waits.
        const QPointer<ipc_v2> alive(this);
        while (alive && answer_waiting_query()) {
        }
        if (alive && !command_queue.isEmpty())
            qDebug("%s: Command '%s' (%d) waits: %s.", qUtf8Printable(endpoint_name()),
                   qUtf8Printable(loggable(command_queue.first().command)), command_queue.first().id,
                   executing_command ? "another call runs" : "the queue is held");
        return;
    }
    // Stays set until the events after the handler have run as well, so a timer that fires inside
    // either takes the branch above and does not start a second call.
    executing_command = true;
    const ipc_v2_call call = command_queue.takeFirst();
    const QByteArray name = endpoint_name().toUtf8();
    // The queries behind this call are answered while it runs and while a
    // hold it begins lasts (it may run the held work in its own events),
    // also when their wake-ups were spent while the call before it ran.
    if (!command_queue.isEmpty())
        QTimer::singleShot(0, this, &ipc_v2::execute_next_call);

    // A copy: the handler may register commands while it runs.
    const handler command_handler = command_handlers.value(call.command);
    const quint64 serial = peer_serial;
    const QPointer<ipc_v2> alive(this);
    QVariant result;
    if (!command_handler) {
        qDebug("%s: No handler registered for command '%s' (%d) .", name.constData(),
               qUtf8Printable(loggable(call.command)), call.id);
    } else {
        qDebug("%s: Executing handler for command '%s' (%d) .", name.constData(),
               qUtf8Printable(loggable(call.command)), call.id);
        result = command_handler(call.arguments);
    }
    // A handler or the events below may end the channel (a "Quit" command).
    if (!alive)
        return;
    // The reply belongs to the connection the call came on; another peer must
    // never see it.
    if (call.peer == serial && peer_serial == serial)
        send_reply(call.id, result, call.command);
    else
        qDebug("%s: No reply for command '%s' (%d): its peer is gone.", name.constData(),
               qUtf8Printable(loggable(call.command)), call.id);

    let_events_run();
    if (!alive)
        return;

    executing_command = false;
    // The calls behind this one spent their wake-ups while it ran: the next
    // runs, or, while the queue is held (the call may have begun a hold of
    // its own), the queries among them are answered.
    if (!command_queue.isEmpty() && !command_queue_paused)
        QTimer::singleShot(holds == 0 ? 5 : 0, this, &ipc_v2::execute_next_call);
}

void ipc_v2::send_reply(int id, const QVariant& result, const QString& command)
{
    const QByteArray frame = make_reply_frame(id, result);
    qDebug("%s: Sending reply for command '%s' (%d).", qUtf8Printable(endpoint_name()),
           qUtf8Printable(loggable(command)), id);
    send_data(frame);
}

// Replies have a queue and a flag of their own, so they are handed over while a command handler
// runs. This is what lets a handler use call_sync: its wait would otherwise last until the
// timeout.
void ipc_v2::execute_next_reply()
{
    if (executing_reply || reply_queue.isEmpty()) {
        qDebug("%s Returning. executing_reply=%d, reply_queue.isEmpty()=%d",
               "void kiv::ipc_v2::execute_next_reply()", int(executing_reply), int(reply_queue.isEmpty()));
        return;
    }
    executing_reply = true;
    const ipc_v2_reply reply = reply_queue.takeFirst();
    process_reply(reply.id, reply.result);
    executing_reply = false;
    if (!reply_queue.isEmpty())
        QTimer::singleShot(5, this, &ipc_v2::execute_next_reply);
}

void ipc_v2::process_reply(int id, const QVariant& result)
{
    // Replies to calls that timed out in call_sync or were forgotten with their peer end here.
    if (!pending_responses.contains(id))
        return;
    const QPointer<ipc_v2_response> response = pending_responses.take(id);
    if (!response)
        return; // its caller deleted it already
    qDebug("%s: Received reply for command '%s' (%d, took %lld ms)", qUtf8Printable(endpoint_name()),
           qUtf8Printable(response->command), id,
           QDateTime::currentMSecsSinceEpoch() - response->send_time);
    // The result goes in first, because await returns once mark_ready has set arrived and its
    // caller then reads get_data.
    response->result = result;
    response->mark_ready();
}

} // namespace kiv
