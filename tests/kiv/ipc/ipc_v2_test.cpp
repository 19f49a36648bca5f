/*
 * Drives a two-way call channel over local TCP and checks its exact bytes, its order of work, its
 * timeouts and its handling of malformed input. Tests of byte layouts or broken frames write
 * hand-built frames through a raw peer, while tests of both ends together use the real client.
 * State changes only as events are handled, so results are polled with wait_for, and a fixed spin
 * gives unwanted effects time to show up. Frames carry a tag, an id and a body; ">" marks a call
 * and "<" its reply, which repeats the call's id. Small server subclasses expose the order of
 * sends and the queue length.
 */
#include "kiv/base/event_turns.h"
#include "kiv/ipc/ipc_v2.h"
#include "kiv/ipc/ipc_v2_client.h"
#include "kiv/ipc/ipc_v2_server.h"
#include "support/event_wait.h"
#include "support/ipc_peer.h"
#include "support/hostile_fixtures.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QRect>
#include <QSignalSpy>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <memory>

using kiv_test::connect_raw;
using kiv_test::raw_peer;
using kiv_test::start_server;
using kiv_test::wait_for;

namespace {

// The second wait is entered only when start() reports failure, so a connection that comes up late
// still counts as success.
bool start_client(kiv::ipc_v2_client& client, const QString& name)
{
    // start() waits only 100 ms; a loaded machine may need longer.
    return client.start(name) || wait_for([&] { return client.is_connected(); });
}

// Turns two hex digits into one raw byte, so "7ffffff0" becomes four bytes. Callers pass adjacent
// string literals, which the compiler joins first; that lets a frame be written field by field.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// Logs each handler run and each frame sent, in the order they happen.
class recording_server : public kiv::ipc_v2_server {
public:
    // Sees outgoing frames of both kinds, the server's own calls and its replies. The entry is
    // added before the frame is passed on, so a handler's "run" entry stands ahead of the reply it
    // produced.
    void send_data(const QByteArray& frame) override
    {
        QDataStream in(frame);
        // The encoding of a QDataStream depends on its version, so it is set before the first
        // read. Only the tag and the id are taken out; the body is left unread.
        in.setVersion(QDataStream::Qt_5_9);
        QString tag;
        qint32 id = 0;
        in >> tag >> id;
        // Gives short entries to compare and wait for: the reply to call 3 becomes "<3", and the
        // server's own first call ">1".
        log << QStringLiteral("%1%2").arg(tag).arg(id);
        kiv::ipc_v2_server::send_data(frame);
    }
    QStringList log;
};

// Shows how many calls wait in the queue.
class counting_server : public kiv::ipc_v2_server {
public:
    // The queue belongs to the base class; a call that is already running has left it and is not
    // counted.
    int waiting() const { return command_queue.size(); }
};

} // namespace

TEST(IpcV2, NameToPort)
{
    // The expected ports fit a base of 1025 plus the sum of the name's UTF-8 bytes. "abc" gives 97
    // + 98 + 99 = 294, hence 1319, and the empty name gives the bare 1025. For the two-byte name,
    // -61 - 87 = -148 is 65388 as an unsigned 16-bit value; 65388 modulo 64511 is 877, and 1025 +
    // 877 = 1902.
    const struct {
        QString name;
        quint16 port;
    } cases[] = {
        {QStringLiteral("abc"), 1319},
        {QString(), 1025},
        {QString::fromUtf8("\xC3\xA9"), 1902}, // bytes count as signed: the sum wraps
        {QStringLiteral("kiv.moravel.ipc"), 2521},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kiv::ipc_v2::name_to_port(c.name), c.port) << c.name.toStdString();
}

TEST(IpcV2, ServerListensOnLoopbackOnlyAndClientConnects)
{
    kiv::ipc_v2_server server;
    const QString name = start_server(server, kiv_test::endpoint::ipc_v2);
    ASSERT_TRUE(server.is_listening());
    const quint16 port = kiv::ipc_v2::name_to_port(name);

    // Tries the server's port on the machine's own outward IPv4 addresses. A server bound to all
    // interfaces would accept here, while one bound to loopback cannot be reached. On a machine
    // without such an address the loop checks nothing.
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        // A fresh socket per address keeps one attempt's state out of the next. A refusal and a
        // silent timeout of 2 seconds both count as not connected.
        QTcpSocket outside;
        outside.connectToHost(address, port);
        EXPECT_FALSE(outside.waitForConnected(2000)) << address.toString().toStdString();
    }

    kiv::ipc_v2_client client;
    ASSERT_TRUE(start_client(client, name));
    EXPECT_EQ(client.endpoint_name(), name);
    EXPECT_EQ(server.endpoint_name(), QStringLiteral("<server>"));
    // The client can see its connection before the server has handled the event that accepts it,
    // so this side is polled rather than read at once.
    EXPECT_TRUE(wait_for([&] { return server.is_connected(); }));
}

TEST(IpcV2, FramesOnTheWireAreExact)
{
    kiv::ipc_v2_server server;
    server.register_void_command(QStringLiteral("Nothing"), [](QVariantMap) {});
    const QString name = start_server(server, kiv_test::endpoint::ipc_v2);
    raw_peer peer;
    ASSERT_TRUE(connect_raw(peer, server, name));

    // The reply to call 7 of a command without result: tag "<", id, body holding an invalid variant.
    peer.send(kiv_test::call_frame(7, QStringLiteral("Nothing"), QVariantMap()));
    // 19 bytes is the whole reply: 4 + 2 for the tag's length and its one UTF-16 character, 4 for
    // the id, 4 for the body length and 5 for the body. The body is a variant of type 0 followed
    // by a null flag of 1.
    ASSERT_TRUE(wait_for([&] { return peer.bytes.size() >= 19; }));
    EXPECT_EQ(peer.bytes.toHex(), QByteArray("00000002003c" "00000007" "00000005" "0000000001"));

    // The channel's own calls count from 1: tag ">", id, body of command "A" and an empty map.
    peer.bytes.clear();
    // The response object is of no interest here, so it is released through the event loop; the
    // frame must go out all the same.
    server.call_async(QStringLiteral("A"), QVariantMap())->deleteLater();
    // The body length 0x0f counts 15 bytes: 6 for the command "A", 4 for the variant type 8 (a
    // map), 1 for the null flag and 4 for the entry count of zero. With 14 bytes of tag, id and
    // length in front, that makes 29.
    ASSERT_TRUE(wait_for([&] { return peer.bytes.size() >= 29; }));
    EXPECT_EQ(peer.bytes.toHex(),
              QByteArray("00000002003e" "00000001" "0000000f" "000000020041" "00000008" "00" "00000000"));
    server.call_async(QStringLiteral("A"), QVariantMap())->deleteLater();
    // Only the raw bytes were cleared above, not the parsed frames. Index 0 is therefore still the
    // reply to call 7, and index 2 is the second call, which shows the id moving from 1 to 2.
    ASSERT_TRUE(wait_for([&] { return peer.frames.size() == 3; }));
    EXPECT_EQ(peer.frames[2].id, 2);
}

TEST(IpcV2, SplitAndJoinedFramesAreReadWhole)
{
    kiv::ipc_v2_server server;
    QList<QVariantMap> seen;
    server.register_void_command(QStringLiteral("Note"), [&](QVariantMap args) { seen << args; });
    const QString name = start_server(server, kiv_test::endpoint::ipc_v2);
    raw_peer peer;
    ASSERT_TRUE(connect_raw(peer, server, name));

    const QByteArray first = kiv_test::call_frame(1, QStringLiteral("Note"), QVariantMap{{"n", 1}});
    // Nine bytes end inside the header: 6 for the tag and 3 of the 4 id bytes. The reader has to
    // keep what it has and wait, without treating a partial id as a whole one.
    peer.send(first.left(9));
    kiv_test::spin(150);
    EXPECT_TRUE(seen.isEmpty());
    peer.send(first.mid(9));
    ASSERT_TRUE(wait_for([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], (QVariantMap{{"n", 1}}));

    // Two frames in a single write usually arrive in one read, so the reader must go on to the
    // next frame without waiting for new data. Void commands are answered as well, which is why
    // three reply frames are expected.
    peer.send(kiv_test::call_frame(2, QStringLiteral("Note"), QVariantMap{{"n", 2}})
              + kiv_test::call_frame(3, QStringLiteral("Note"), QVariantMap{{"n", 3}}));
    ASSERT_TRUE(wait_for([&] { return seen.size() == 3 && peer.frames.size() == 3; }));
    EXPECT_EQ(seen[1].value("n").toInt(), 2);
    EXPECT_EQ(seen[2].value("n").toInt(), 3);
    kiv_test::spin(50);
    EXPECT_EQ(seen.size(), 3); // each read once
}

TEST(IpcV2, QueueRunsInOrderPausesAndKeepsTakingReplies)
{
    recording_server server;
    for (const QString& command : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        server.register_command(command, [&server, command](QVariantMap args) {
            server.log << QStringLiteral("run ") + command;
            return QVariant(command + args.value("x").toString());
        });
    // Started paused, so that the three calls can be seen waiting before any handler runs.
    const QString name = start_server(server, kiv_test::endpoint::ipc_v2, /*paused=*/true);
    raw_peer peer;
    ASSERT_TRUE(connect_raw(peer, server, name));

    peer.send(kiv_test::call_frame(1, QStringLiteral("A"), QVariantMap{{"x", "1"}})
              + kiv_test::call_frame(2, QStringLiteral("B"), QVariantMap{{"x", "2"}})
              + kiv_test::call_frame(3, QStringLiteral("C"), QVariantMap{{"x", "3"}}));
    kiv_test::spin(200);
    EXPECT_TRUE(server.log.isEmpty()) << server.log.join(", ").toStdString();

    // Paused commands do not hold up replies to our own calls.
    peer.auto_reply = QStringLiteral("pong");
    // The wait inside call_sync handles incoming data, which gives the queued commands a chance to
    // run. The log must hold ">1" alone afterwards, since a pause has to last through such a wait.
    EXPECT_EQ(server.call_sync(QStringLiteral("Ping"), QVariantMap(), 10000), QVariant(QStringLiteral("pong")));
    EXPECT_EQ(server.log, QStringList{QStringLiteral(">1")});
    server.log.clear();

    server.resume_command_queue();
    ASSERT_TRUE(wait_for([&] { return server.log.size() == 6; }));
    // Each reply goes out before the next handler starts; handlers are not run as a batch with
    // their replies after them.
    EXPECT_EQ(server.log, (QStringList{"run A", "<1", "run B", "<2", "run C", "<3"}));
    ASSERT_TRUE(wait_for([&] { return peer.frames.size() == 4; }));
    // Frame 0 is the server's own Ping call, so the replies start at index 1. Their values join
    // command and argument: "A1", "B2", "C3". Ids 1 to 3 are the peer's numbers and do not clash
    // with the server's own call 1, because the tags differ.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(peer.frames[i].tag, QStringLiteral("<"));
        EXPECT_EQ(peer.frames[i].id, i);
        EXPECT_EQ(peer.frames[i].value, QVariant(QString(QChar('A' + i - 1)) + QString::number(i)));
    }
}

// While a call runs or the queue is held (a load waiting with events
// running), a query at the queue's head is answered from the state as it
// stands; every other call, and a query behind one, waits its turn, unless
// the query's answer does not depend on the calls before it. Queries behind
// a call that begins a hold are answered during the hold, also when their
// wake-ups were spent while a call before it ran.
TEST(IpcV2, QueriesAtTheHeadAreAnsweredWhileTheQueueWaits)
{
    recording_server server;
    // Builds a handler that logs its run and returns the command name, so the ways of registering
    // differ only in how the queue treats them.
    const auto logged = [&server](const QString& command) {
        return [&server, command](QVariantMap) {
            server.log << QStringLiteral("run ") + command;
            return QVariant(command);
        };
    };
    server.register_command(QStringLiteral("Do"), logged(QStringLiteral("Do")));
    server.register_query_command(QStringLiteral("Ask"), logged(QStringLiteral("Ask")));
    // The extra predicate looks at one call's arguments: with "now" true, that call may be
    // answered ahead of the calls waiting in front of it.
    server.register_query_command(QStringLiteral("Busy"), logged(QStringLiteral("Busy")),
                                  [](const QVariantMap& arguments) { return arguments.value("now").toBool(); });
    // Waits with events running until the query sent after it was answered,
    // or until a number of calls wait behind it.
    server.register_command(QStringLiteral("Slow"), [&server](QVariantMap arguments) {
        server.log << QStringLiteral("run Slow");
        // With "behind" the handler stays until that many calls are queued after it. Without it,
        // it waits for "<2", which can appear only if the query is answered while this handler is
        // still running.
        if (arguments.contains("behind"))
            wait_for([&] { return server.calls_waiting() == arguments.value("behind").toInt(); });
        else
            wait_for([&] { return server.log.contains(QStringLiteral("<2")); });
        return QVariant();
    });
    // Begins a hold and runs the held work in the events after its own
    // reply, as the call that starts a batch does: the work waits until the
    // queries behind the call are answered, which only a wake-up taken when
    // the call began can do.
    server.register_command(QStringLiteral("Hold"), [&server](QVariantMap) {
        server.log << QStringLiteral("run Hold");
        // This hold is not released in the handler or in its timer. It stays in force into the
        // last part of the test, where a single release ends it.
        server.hold_command_queue();
        // A zero timer fires from the event loop and so after this handler has returned. Waiting
        // right here instead would keep the handler's own reply "<8" back.
        QTimer::singleShot(0, &server, [&server] {
            wait_for([&] { return server.log.contains(QStringLiteral("<10")); });
            server.log << QStringLiteral("held work done");
        });
        return QVariant();
    });
    const QString name = start_server(server, kiv_test::endpoint::ipc_v2);
    raw_peer peer;
    ASSERT_TRUE(connect_raw(peer, server, name));

    // Slow leaves the queue when it starts, which puts Ask at the head. Ask is answered inside
    // Slow's wait, so "<2" is sent before "<1"; Do is no query and starts only after Slow has
    // replied. A caller must therefore match replies by id and not by order.
    peer.send(kiv_test::call_frame(1, QStringLiteral("Slow"), QVariantMap()) +
              kiv_test::call_frame(2, QStringLiteral("Ask"), QVariantMap()) +
              kiv_test::call_frame(3, QStringLiteral("Do"), QVariantMap()));
    ASSERT_TRUE(wait_for([&] { return server.log.contains(QStringLiteral("<3")); }));
    EXPECT_EQ(server.log, (QStringList{"run Slow", "run Ask", "<2", "<1", "run Do", "<3"}));

    // Held twice, released once: still held.
    server.log.clear();
    // Holds are counted, so each needs its own release. Call 4 is a query at the head and is
    // answered at once; call 6 is a query too, but it stands behind Do and has to wait with it.
    server.hold_command_queue();
    server.hold_command_queue();
    peer.send(kiv_test::call_frame(4, QStringLiteral("Ask"), QVariantMap()) +
              kiv_test::call_frame(5, QStringLiteral("Do"), QVariantMap()) +
              kiv_test::call_frame(6, QStringLiteral("Ask"), QVariantMap()));
    ASSERT_TRUE(wait_for([&] { return server.log.contains(QStringLiteral("<4")); }));
    server.release_command_queue();
    kiv_test::spin(200);
    EXPECT_EQ(server.log, (QStringList{"run Ask", "<4"}));
    server.release_command_queue();
    ASSERT_TRUE(wait_for([&] { return server.log.contains(QStringLiteral("<6")); }));
    EXPECT_EQ(server.log, (QStringList{"run Ask", "<4", "run Do", "<5", "run Ask", "<6"}));

    // In one write: a call that waits with events running (the queries'
    // wake-ups are spent there), a call that begins a hold and runs the held
    // work in its own events, two queries.
    server.log.clear();
    // The value 3 stands for calls 8, 9 and 10. Slow returns only once all three are queued, so
    // their arrival has been handled before Hold starts and no later arrival can prompt the queue.
    peer.send(kiv_test::call_frame(7, QStringLiteral("Slow"), QVariantMap{{"behind", 3}}) +
              kiv_test::call_frame(8, QStringLiteral("Hold"), QVariantMap()) +
              kiv_test::call_frame(9, QStringLiteral("Ask"), QVariantMap()) +
              kiv_test::call_frame(10, QStringLiteral("Ask"), QVariantMap()));
    EXPECT_TRUE(wait_for([&] { return server.log.contains(QStringLiteral("<10")); }))
        << "the queries wait for the hold's end: " << server.log.join(", ").toStdString();
    // The timer's callback waits inside the outer wait_for, which cannot return before the
    // callback does. That is why the last entry can be compared without another wait.
    EXPECT_EQ(server.log.join(", ").toStdString(),
              "run Slow, <7, run Hold, <8, run Ask, <9, run Ask, <10, held work done");

    // Still held: a query that may pass is answered behind the waiting call,
    // one that may not waits behind it; the waiting call is work to come.
    server.log.clear();
    peer.send(kiv_test::call_frame(11, QStringLiteral("Do"), QVariantMap()) +
              kiv_test::call_frame(12, QStringLiteral("Busy"), QVariantMap{{"now", false}}) +
              kiv_test::call_frame(13, QStringLiteral("Busy"), QVariantMap{{"now", true}}));
    // Call 13 is sent last but answered first. Once "<13" is in the log, the absence of "run Do"
    // and of call 12 shows that these two were passed over and not merely slow.
    ASSERT_TRUE(wait_for([&] { return server.log.contains(QStringLiteral("<13")); }));
    EXPECT_EQ(server.log, (QStringList{"run Busy", "<13"}));
    EXPECT_TRUE(server.work_waiting());
    // One release is enough, as only the hold taken by the Hold handler is left. The remaining
    // calls then run in the order they arrived, 11 before 12.
    server.release_command_queue();
    ASSERT_TRUE(wait_for([&] { return server.log.contains(QStringLiteral("<12")); }));
    EXPECT_EQ(server.log, (QStringList{"run Busy", "<13", "run Do", "<11", "run Busy", "<12"}));
    EXPECT_FALSE(server.work_waiting());
}

TEST(IpcV2, ClientAndServerCallEachOther)
{
    // Covers the kinds of value that must survive the trip both ways: a number beyond 32 bits,
    // text outside ASCII, nested lists and maps, and an invalid variant. The byte array is given
    // its length of 3 because it starts with a zero byte, which would otherwise end it.
    const QVariantMap plain{
        {"bool", true}, {"int", -7}, {"uint", 7u}, {"long", qlonglong(1) << 40},
        {"double", 0.25}, {"string", QString::fromUtf8("d\xC3\xA9j\xC3\xA0")}, {"bytes", QByteArray("\0\1\2", 3)},
        {"strings", QStringList{"a", "b"}}, {"list", QVariantList{1, "two", QVariantList{3}}},
        {"map", QVariantMap{{"k", QVariantMap{{"deep", 1.5}}}}}, {"color", QColor(10, 20, 30, 40)},
        {"nothing", QVariant()},
    };
    kiv::ipc_v2_server server;
    server.register_command(QStringLiteral("Echo"), [](QVariantMap) { return QVariant(QStringLiteral("first")); });
    // Registering a name again replaces its handler, so the call below must return its arguments
    // and not "first".
    server.register_command(QStringLiteral("Echo"), [](QVariantMap args) { return QVariant(args); });
    const QString name = start_server(server, kiv_test::endpoint::ipc_v2);

    kiv::ipc_v2_client client;
    client.register_command(QStringLiteral("Hello"), [](QVariantMap args) { return args.value("who"); });
    ASSERT_TRUE(start_client(client, name));
    ASSERT_TRUE(wait_for([&] { return server.is_connected(); }));

    // Both ends live in this process, so call_sync has to keep handling events while it blocks;
    // otherwise the other end could not read the call or answer it.
    EXPECT_EQ(client.call_sync(QStringLiteral("Echo"), plain, 10000), QVariant(plain));
    EXPECT_EQ(server.call_sync(QStringLiteral("Hello"), QVariantMap{{"who", "server"}}, 10000),
              QVariant(QStringLiteral("server")));
    // No handler: answered all the same, with nothing.
    const QVariant unknown = client.call_sync(QStringLiteral("Unknown"), QVariantMap(), 10000);
    EXPECT_FALSE(unknown.isValid());
}

// A wait for an answer holds the person's input for after it, as every wait
// does; where something in front of the input refuses it at once (a screened
// scope), the wait lets it through to be refused rather than carried out on
// what the answer brought.
TEST(IpcV2, AWaitForAnAnswerHoldsInputUnlessItIsScreened)
{
    kiv::ipc_v2_server server;
    const QString name = start_server(server, kiv_test::endpoint::ipc_v2);
    raw_peer peer; // answers every call as it reads it, letting no event run
    peer.auto_reply = QStringLiteral("pong");
    ASSERT_TRUE(connect_raw(peer, server, name));

    // Counts the key presses that reach it, which shows whether input was delivered during the
    // wait or after it.
    struct key_window : QWindow {
        int keys = 0;
        void keyPressEvent(QKeyEvent*) override { ++keys; }
    } window;
    window.show();
    for (const bool screened : {false, true}) {
        SCOPED_TRACE(screened ? "screened" : "not screened");
        // The window is shared by both rounds, so the count starts again from zero for each.
        window.keys = 0;
        // As the window system brings a key: queued for the event loop.
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            &window, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        // Held by pointer so that the scope exists in the screened round only and can be ended
        // early, before the final check.
        std::unique_ptr<kiv::input_screened_scope> screen;
        if (screened)
            screen = std::make_unique<kiv::input_screened_scope>();
        EXPECT_EQ(server.call_sync(QStringLiteral("Ping"), QVariantMap(), 60000), QVariant(QStringLiteral("pong")));
        // Unscreened, the key is still queued when the call returns and arrives in the wait below.
        // Screened, it has already been delivered during the call. Both rounds end with exactly
        // one key press, so input is neither lost nor doubled.
        EXPECT_EQ(window.keys, screened ? 1 : 0);
        screen.reset();
        EXPECT_TRUE(wait_for([&] { return window.keys == 1; }));
    }
}

TEST(IpcV2, CallSyncTimesOutAndLateRepliesAreIgnored)
{
    kiv::ipc_v2_server server;
    const QString name = start_server(server, kiv_test::endpoint::ipc_v2);
    raw_peer peer;
    ASSERT_TRUE(connect_raw(peer, server, name));

    QElapsedTimer clock;
    clock.start();
    const QVariant result = server.call_sync(QStringLiteral("Ping"), QVariantMap(), 100);
    const qint64 took = clock.elapsed();
    EXPECT_FALSE(result.isValid());
    // The lower bound allows 10 ms for timer rounding, and the upper one leaves room for a slow
    // machine while still catching a wait that ignores its timeout.
    EXPECT_GE(took, 90);
    EXPECT_LT(took, 5000);
    ASSERT_TRUE(wait_for([&] { return peer.frames.size() == 1; }));

    // A response its caller already deleted must not be touched by its reply either.
    kiv::ipc_v2_response* dropped = server.call_async(QStringLiteral("Dropped"), QVariantMap());
    // Read before the delete, as the reply below still needs the id.
    const int dropped_id = dropped->call_id;
    delete dropped;

    kiv::ipc_v2_response* live = server.call_async(QStringLiteral("Live"), QVariantMap());
    QSignalSpy ready(live, &kiv::ipc_v2_response::ready);
    // The two stale replies go first in the same write. Frames are read in order, so when the live
    // response reports ready, the others have already been dealt with.
    peer.send(kiv_test::reply_frame(1, QStringLiteral("late")) + kiv_test::reply_frame(dropped_id, 1)
              + kiv_test::reply_frame(live->call_id, QStringLiteral("on time")));
    ASSERT_TRUE(wait_for([&] { return ready.size() == 1; }));
    EXPECT_TRUE(live->is_ready());
    EXPECT_EQ(live->get_data(), QVariant(QStringLiteral("on time")));
    EXPECT_EQ(ready[0][0].value<kiv::ipc_v2_response*>(), live);
}

TEST(IpcV2, ResponseAwaitReportsTimeoutOnce)
{
    kiv::ipc_v2_server server; // no peer: nothing will answer
    const QString name = start_server(server, kiv_test::endpoint::ipc_v2);
    kiv::ipc_v2_response* response = server.call_async(QStringLiteral("Ping"), QVariantMap());
    QSignalSpy errors(response, &kiv::ipc_v2_response::error);
    QSignalSpy finished(response, &kiv::ipc_v2_response::finished);
    EXPECT_FALSE(response->await(50));
    // Polled because the signals may come only after await has returned.
    ASSERT_TRUE(wait_for([&] { return finished.size() == 1; }));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0][0].value<kiv::ipc_v2_response::ipc_v2_error>(), kiv::ipc_v2_response::Timeout);

    // The second await also runs out of time, and finished must still stand at 1 after it: an
    // aborted response stays silent.
    response->abort(); // aborted: neither marks nor signals any more
    EXPECT_FALSE(response->await(50));
    kiv_test::spin(50);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(response->is_ready());
}

TEST(IpcV2, SecondClientReplacesTheFirst)
{
    kiv::ipc_v2_server server;
    server.register_command(QStringLiteral("Echo"), [](QVariantMap args) { return args.value("v"); });
    const QString name = start_server(server, kiv_test::endpoint::ipc_v2);

    kiv::ipc_v2_client first;
    ASSERT_TRUE(start_client(first, name));
    EXPECT_EQ(first.call_sync(QStringLiteral("Echo"), QVariantMap{{"v", 1}}, 10000), QVariant(1));

    auto second = std::make_unique<kiv::ipc_v2_client>();
    ASSERT_TRUE(start_client(*second, name));
    // The server serves one client at a time, and the newcomer wins: the first client is
    // disconnected although it did nothing wrong.
    ASSERT_TRUE(wait_for([&] { return !first.is_connected(); }));
    EXPECT_EQ(second->call_sync(QStringLiteral("Echo"), QVariantMap{{"v", 2}}, 10000), QVariant(2));
    EXPECT_TRUE(server.is_connected());

    second.reset();
    // Waiting for the server to notice the departure lets the third client connect to an idle
    // server, which is a different case from replacing a live one.
    ASSERT_TRUE(wait_for([&] { return !server.is_connected(); }));
    kiv::ipc_v2_client third;
    ASSERT_TRUE(start_client(third, name));
    EXPECT_EQ(third.call_sync(QStringLiteral("Echo"), QVariantMap{{"v", 3}}, 10000), QVariant(3));
}

TEST(IpcV2, HostileFramesAreDroppedWithoutHarm)
{
    // Wraps the number 1 in 100 lists, each holding only the next.
    const auto nested = [] {
        QVariant v = 1;
        for (int i = 0; i < 100; ++i)
            v = QVariantList{v};
        return v;
    };
    // "Probe" takes 14 bytes, 4 for its length and 10 for five UTF-16 characters, so left(14)
    // keeps the command and cuts off its arguments. A variant written by hand follows: a user
    // type's id, the null flag and a 16-byte type name that includes its closing zero.
    const QByteArray user_type_body = kiv_test::call_body(QStringLiteral("Probe"), QVariant()).left(14)
        + hex("00000400" "00" "00000010") + QByteArray("kiv_secret_type\0", 16);
    // The first two frames stop right after a length that is too large: 0x04000001 is one byte
    // more than 64 MiB. No such data is ever sent, so the peer must be dropped on the announced
    // length alone. The forged list claims 0xfffffff0 entries but brings one, and is still read as
    // a call.
    const struct {
        const char* what;
        QByteArray frame;
        bool drops_peer;
        bool probe_runs; // the frame is read as a call, with empty arguments
    } cases[] = {
        {"body above the cap", hex("00000002003e" "00000001" "04000001"), true, false},
        {"tag above the cap", hex("7ffffff0"), true, false},
        {"rectangle argument", kiv_test::call_frame(1, "Probe", QVariantMap{{"r", QRect(1, 2, 3, 4)}}), false, false},
        {"url argument", kiv_test::call_frame(1, "Probe", QVariantMap{{"u", QUrl("file:///x")}}), false, false},
        {"unknown user type", kiv_test::encode_frame(">", 1, user_type_body), false, false},
        {"nesting too deep", kiv_test::call_frame(1, "Probe", QVariantMap{{"n", nested()}}), false, false},
        {"list count forged", kiv_test::encode_frame(">", 1, kiv_test::call_body("Probe", QVariant()).left(14)
                                  + hex("00000009" "00" "fffffff0" "00000002" "00" "00000001")), false, true},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kiv::ipc_v2_server server;
        QList<QVariantMap> probes;
        server.register_void_command(QStringLiteral("Probe"), [&](QVariantMap args) { probes << args; });
        const QString name = start_server(server, kiv_test::endpoint::ipc_v2);
        auto peer = std::make_unique<raw_peer>();
        ASSERT_TRUE(connect_raw(*peer, server, name));

        peer->send(c.frame);
        if (c.drops_peer) {
            // With its length refused, the end of the frame cannot be found, so the connection has
            // to go; the server itself must accept the next peer.
            ASSERT_TRUE(wait_for([&] { return peer->socket.state() == QAbstractSocket::UnconnectedState; }));
            EXPECT_FALSE(server.is_connected());
            peer = std::make_unique<raw_peer>();
            ASSERT_TRUE(connect_raw(*peer, server, name));
        } else if (c.probe_runs) {
            // Takes this run out of the list again, so that the check at the end of the loop is
            // the same for every case.
            ASSERT_TRUE(wait_for([&] { return probes.size() == 1; }));
            EXPECT_TRUE(probes.takeFirst().isEmpty());
        }
        // The channel still reads the next frame right.
        peer->send(kiv_test::call_frame(2, "Probe", QVariantMap{{"ok", true}}));
        ASSERT_TRUE(wait_for([&] { return !probes.isEmpty(); }));
        // An exact comparison also covers the refused frames: had one of them reached the handler,
        // its arguments would stand in the list before this entry.
        EXPECT_EQ(probes, (QList<QVariantMap>{QVariantMap{{"ok", true}}}));
        EXPECT_TRUE(server.is_connected());
    }
}

TEST(IpcV2, NonPlainReplyIsDroppedAndTheCallStillWaits)
{
    kiv::ipc_v2_server server;
    const QString name = start_server(server, kiv_test::endpoint::ipc_v2);
    raw_peer peer;
    ASSERT_TRUE(connect_raw(peer, server, name));
    kiv::ipc_v2_response* response = server.call_async(QStringLiteral("Get"), QVariantMap());
    // A rectangle is not among the plain values the channel accepts. Refusing it must not use up
    // the call id, because the second reply answers the same call.
    peer.send(kiv_test::reply_frame(response->call_id, QRect(0, 0, 1, 1)));
    kiv_test::spin(150);
    EXPECT_FALSE(response->is_ready());
    peer.send(kiv_test::reply_frame(response->call_id, 5));
    ASSERT_TRUE(wait_for([&] { return response->is_ready(); }));
    EXPECT_EQ(response->get_data(), QVariant(5));
}

TEST(IpcV2, NothingLingersWhenNoPeerAnswers)
{
    // The three ways a call without a waiting caller can end: nobody was connected, the reply
    // came, or the peer went away with the call unanswered.
    enum peer_kind { no_peer, answering_peer, leaving_peer };
    for (const peer_kind kind : {no_peer, answering_peer, leaving_peer}) {
        SCOPED_TRACE(int(kind));
        kiv::ipc_v2_server server;
        const QString name = start_server(server, kiv_test::endpoint::ipc_v2);
        raw_peer peer;
        if (kind != no_peer) {
            ASSERT_TRUE(connect_raw(peer, server, name));
        }
        if (kind == answering_peer)
            peer.auto_reply = true;

        server.call_async_void(QStringLiteral("ActionDone"), QVariantMap{{"Name", "ImageSaved"}});
        if (kind != no_peer) {
            // Makes sure the call has reached the peer, so that the disconnect below leaves a call
            // that was sent but not answered.
            ASSERT_TRUE(wait_for([&] { return peer.frames.size() == 1; }));
        }
        if (kind == leaving_peer)
            peer.socket.disconnectFromHost();
        // Responses are children of the server. With no caller to delete them, any that stayed
        // would pile up for as long as the server lives.
        EXPECT_TRUE(wait_for([&] { return server.findChildren<kiv::ipc_v2_response*>().isEmpty(); }));
    }
}

TEST(IpcV2, AnsweringAfterThePeerLeftIsHarmless)
{
    kiv::ipc_v2_server server;
    int runs = 0;
    server.register_command(QStringLiteral("Slow"), [&](QVariantMap) { ++runs; return QVariant(1); });
    const QString name = start_server(server, kiv_test::endpoint::ipc_v2, /*paused=*/true);
    {
        raw_peer peer;
        ASSERT_TRUE(connect_raw(peer, server, name));
        peer.send(kiv_test::call_frame(1, "Slow", QVariantMap()) + kiv_test::call_frame(2, "Slow", QVariantMap()));
        // Gives the server time to read both calls before the end of the block destroys the peer.
        kiv_test::spin(100);
    }
    ASSERT_TRUE(wait_for([&] { return !server.is_connected(); }));
    server.resume_command_queue();
    // Calls of a peer that merely left are still carried out, unlike those of a peer that was
    // replaced. Only their replies have nowhere to go.
    ASSERT_TRUE(wait_for([&] { return runs == 2; }));

    raw_peer next;
    ASSERT_TRUE(connect_raw(next, server, name));
    next.send(kiv_test::call_frame(3, "Slow", QVariantMap()));
    ASSERT_TRUE(wait_for([&] { return next.frames.size() == 1; }));
    // The ids 1 and 2 belonged to the earlier peer; its replies must not be kept and handed to
    // whoever connects next.
    EXPECT_EQ(next.frames[0].id, 3);
}

TEST(IpcV2, ReplacedPeerNeitherRunsCallsNorGetsReplies)
{
    counting_server server;
    QStringList runs;
    // Declared outside the handler that fills it, so the connection outlives that handler and can
    // be used for the checks.
    std::unique_ptr<raw_peer> second;
    QString name;
    // The first call lets the second peer in while it runs.
    server.register_command(QStringLiteral("Hold"), [&](QVariantMap) {
        runs << QStringLiteral("Hold");
        // The replacement happens inside a running call, with two more calls of the first peer
        // still queued. The spin then lets the server finish the change before the handler returns
        // its value.
        second = std::make_unique<raw_peer>();
        EXPECT_TRUE(connect_raw(*second, server, name));
        kiv_test::spin(100);
        return QVariant(QStringLiteral("held"));
    });
    server.register_command(QStringLiteral("Echo"), [&](QVariantMap args) {
        runs << args.value("v").toString();
        return args.value("v");
    });
    // The handler above holds the name by reference, so it sees the value set here; it cannot run
    // before a peer has connected.
    name = start_server(server, kiv_test::endpoint::ipc_v2);
    raw_peer first;
    ASSERT_TRUE(connect_raw(first, server, name));
    first.send(kiv_test::call_frame(1, "Hold", QVariantMap()) + kiv_test::call_frame(2, "Echo", QVariantMap{{"v", "a"}})
               + kiv_test::call_frame(3, "Echo", QVariantMap{{"v", "a"}}));
    ASSERT_TRUE(wait_for([&] { return second != nullptr && server.waiting() == 0 && !runs.isEmpty(); }));
    kiv_test::spin(200);
    // Calls 2 and 3 were thrown away with their peer. The "held" result is not sent to the second
    // peer either, which would otherwise get a reply to a call it never made.
    EXPECT_EQ(runs, QStringList{QStringLiteral("Hold")});
    EXPECT_TRUE(second->frames.isEmpty());

    second->send(kiv_test::call_frame(7, "Echo", QVariantMap{{"v", "b"}}));
    ASSERT_TRUE(wait_for([&] { return second->frames.size() == 1; }));
    EXPECT_EQ(second->frames[0].id, 7);
    EXPECT_EQ(second->frames[0].value, QVariant(QStringLiteral("b")));
    kiv_test::spin(100);
    EXPECT_EQ(second->frames.size(), 1);
}

// Every call told as received that will never run is told as dropped, in
// the order it came, whatever drops it: a new peer, or the old one dropped
// for an over-long or an unreadable frame.
TEST(IpcV2, CallsThatWillNeverRunAreToldAsDropped)
{
    const struct {
        const char* what;
        QByteArray frame; // sent after the calls; empty: a second peer connects
    } cases[] = {
        {"a new peer", {}},
        {"an over-long frame", hex("00000002003e" "00000001" "04000001")},
        {"an unreadable frame", kiv_test::hostile_fixture("ipc_odd_length_tag_then_ping.bin")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kiv::ipc_v2_server server;
        server.register_command(QStringLiteral("Echo"), [](QVariantMap args) { return args.value("v"); });
        // Paused, so that both calls are received but cannot run, which leaves them to be dropped.
        const QString name = start_server(server, kiv_test::endpoint::ipc_v2, /*paused=*/true);
        QStringList received, dropped;
        QObject::connect(&server, &kiv::ipc_v2::call_received,
                         [&](const QString& command, const QVariantMap& a) { received << command + a.value("v").toString(); });
        QObject::connect(&server, &kiv::ipc_v2::call_dropped,
                         [&](const QString& command, const QVariantMap& a) { dropped << command + a.value("v").toString(); });
        raw_peer first;
        ASSERT_TRUE(connect_raw(first, server, name));
        first.send(kiv_test::call_frame(1, "Echo", QVariantMap{{"v", "1"}}) +
                   kiv_test::call_frame(2, "Echo", QVariantMap{{"v", "2"}}));
        ASSERT_TRUE(wait_for([&] { return received.size() == 2; }));
        EXPECT_TRUE(dropped.isEmpty());
        raw_peer second;
        if (c.frame.isEmpty())
            ASSERT_TRUE(connect_raw(second, server, name));
        else
            first.send(c.frame);
        ASSERT_TRUE(wait_for([&] { return dropped.size() == 2; }));
        EXPECT_EQ(dropped, (QStringList{"Echo1", "Echo2"}));
        // Whoever counts calls in and out must end up even, so the two lists have to agree in
        // content and in order.
        EXPECT_EQ(received, dropped);
    }
}

TEST(IpcV2, PeerWithTooManyWaitingCallsIsDropped)
{
    counting_server server;
    int runs = 0;
    server.register_command(QStringLiteral("Echo"), [&](QVariantMap args) { ++runs; return args.value("v"); });
    const QString name = start_server(server, kiv_test::endpoint::ipc_v2, /*paused=*/true);
    log_capture log;
    {
        raw_peer flood;
        ASSERT_TRUE(connect_raw(flood, server, name));
        QByteArray frames;
        // Goes 200 calls past the limit. The paused queue takes none of them away, so the limit is
        // certain to be passed.
        for (int i = 0; i < kiv::ipc_v2::max_waiting_calls + 200; ++i)
            frames += kiv_test::call_frame(i, "Echo", QVariantMap{{"v", i}});
        flood.send(frames);
        ASSERT_TRUE(wait_for([&] { return flood.socket.state() == QAbstractSocket::UnconnectedState; }));
        EXPECT_FALSE(server.is_connected());
        // The calls accepted before the limit was reached go with the peer, and the excess is
        // logged once, not per call.
        EXPECT_EQ(server.waiting(), 0);
        EXPECT_EQ(log.matching(QStringLiteral("calls waiting")).size(), 1);
    }
    server.resume_command_queue();
    raw_peer next;
    ASSERT_TRUE(connect_raw(next, server, name));
    next.send(kiv_test::call_frame(5, "Echo", QVariantMap{{"v", "fine"}}));
    ASSERT_TRUE(wait_for([&] { return next.frames.size() == 1; }));
    EXPECT_EQ(next.frames[0].value, QVariant(QStringLiteral("fine")));
    // After the resume only the new peer's call has run, so nothing of the flood was left behind
    // in the queue.
    EXPECT_EQ(runs, 1);
}

TEST(IpcV2, UnreadableFrameDropsThePeer)
{
    // A tag of an odd byte count (no UTF-16 text), then a well-formed "Ping"
    // call: reading on after it would take the ping's bytes for something else.
    const QByteArray odd_tag_then_ping = kiv_test::hostile_fixture("ipc_odd_length_tag_then_ping.bin");
    // Stops the test early if the fixture's content has changed, since the checks below depend on
    // it.
    ASSERT_EQ(odd_tag_then_ping.size(), 71);
    kiv::ipc_v2_server server;
    int pings = 0;
    server.register_command(QStringLiteral("Ping"), [&](QVariantMap) { ++pings; return QVariant(true); });
    // Counts into the same variable, so a run of either command after the unreadable tag would
    // show.
    server.register_command(QStringLiteral("Echo"), [&](QVariantMap) { ++pings; return QVariant(true); });
    const QString name = start_server(server, kiv_test::endpoint::ipc_v2);
    auto peer = std::make_unique<raw_peer>();
    ASSERT_TRUE(connect_raw(*peer, server, name));
    peer->send(odd_tag_then_ping);
    ASSERT_TRUE(wait_for([&] { return peer->socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(pings, 0);

    peer = std::make_unique<raw_peer>();
    ASSERT_TRUE(connect_raw(*peer, server, name));
    // The same command in a well-formed frame does run, so the zero above comes from the broken
    // frame and not from the handler.
    peer->send(kiv_test::call_frame(3, "Ping", QVariantMap()));
    ASSERT_TRUE(wait_for([&] { return peer->frames.size() == 1; }));
    EXPECT_EQ(peer->frames[0].id, 3);
    EXPECT_EQ(pings, 1);
}

TEST(IpcV2, RefusedFramesAreLoggedFewThenCounted)
{
    kiv::ipc_v2_server server;
    int probes = 0;
    server.register_void_command(QStringLiteral("Probe"), [&](QVariantMap) { ++probes; });
    const QString name = start_server(server, kiv_test::endpoint::ipc_v2);
    log_capture log;
    {
        raw_peer peer;
        ASSERT_TRUE(connect_raw(peer, server, name));
        QByteArray frames;
        for (int i = 0; i < 300; ++i)
            frames += kiv_test::call_frame(i, "Probe", QVariantMap{{"r", QRect(1, 2, 3, 4)}});
        // The good call comes last and marks the end: when it has run, the 300 frames before it
        // have been read. It also shows that refused arguments, however many, do not cost the peer
        // its connection.
        peer.send(frames + kiv_test::call_frame(999, "Probe", QVariantMap()));
        ASSERT_TRUE(wait_for([&] { return probes == 1; }));
    }
    // The total is looked for only after the peer has gone, when no more refusals can be added to
    // it.
    ASSERT_TRUE(wait_for([&] { return !server.is_connected(); }));
    EXPECT_EQ(log.matching(QStringLiteral("Dropped call")).size(), kiv::ipc_v2::logged_refusals);
    // The summary names all 300 refusals, including those already logged one by one.
    EXPECT_EQ(log.matching(QStringLiteral("300 frames refused")).size(), 1);
    EXPECT_LE(log.messages().size(), 20);
}
