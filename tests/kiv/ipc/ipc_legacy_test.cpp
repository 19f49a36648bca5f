/*
 * Drives the IPC server over real local sockets in a temporary directory, through the client class
 * and through a raw socket that writes hand-built bytes. Messages arrive some time after they are
 * sent, so the tests send, wait on a condition, then compare what a recorder collected. They cover
 * message order, a second client, which existing paths a server may take over, and messages that
 * must not reach a callback.
 */
#include "kiv/ipc/ipc_legacy.h"
#include "support/event_wait.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLocalSocket>
#include <QRect>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using kiv_test::wait_for;

namespace {

// Builds one message: the name, then the payload as a length-prefixed byte array. The stream
// version is fixed because QDataStream's encoding can differ between versions.
QByteArray message(const QString& name, const QByteArray& payload)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_5_9);
    s << name << payload;
    return out;
}

QByteArray payload(const QVariant& arguments)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_5_9);
    // Written as a QVariant, so the type goes in front of the value and a reader can tell what it
    // holds.
    s << arguments;
    return out;
}

bool connect_raw(QLocalSocket& socket, const QString& endpoint)
{
    socket.connectToServer(endpoint);
    return socket.waitForConnected(120000);
}

// What a crashed process leaves behind: a bound socket file nobody listens on.
bool make_stale_socket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::strncpy(address.sun_path, encoded.constData(), sizeof(address.sun_path) - 1);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    // Closing the descriptor doesn't remove the file that bind made, so the path stays with no
    // listener behind it.
    return bound;
}

struct recorder {
    void listen_to(kiv::ipc& channel, const QStringList& names)
    {
        // Each callback holds the recorder's address, so the recorder must stay in place for as
        // long as the channel may run it. The name is copied because the loop variable is gone by
        // then.
        for (const QString& name : names)
            channel.register_callback(name, [this, name](const kiv::ipc::IPCFunctionArgsType& args) {
                runs << name;
                arguments << args;
            });
    }
    QStringList runs;
    QList<QVariantMap> arguments;
};

} // namespace

TEST(IpcLegacy, MessagesRunInArrivalOrderBothWays)
{
    QTemporaryDir dir;
    const QString endpoint = dir.filePath("order");
    kiv::ipc_server server;
    recorder seen;
    seen.listen_to(server, {"A", "B", "C", "Last"});
    ASSERT_TRUE(server.listen(endpoint));

    // Three messages in one read; the middle one's payload holds no variant.
    QLocalSocket raw;
    ASSERT_TRUE(connect_raw(raw, endpoint));
    // Written in one call so that the server has to split the messages itself. B must still run,
    // with an empty map.
    raw.write(message("A", payload(QVariantMap{{"x", 1}})) + message("B", QByteArray())
              + message("C", payload(QVariantMap{{"y", "z"}})));
    raw.flush();
    ASSERT_TRUE(wait_for([&] { return seen.runs.size() == 3; }));
    EXPECT_EQ(seen.runs, (QStringList{"A", "B", "C"}));
    EXPECT_EQ(seen.arguments, (QList<QVariantMap>{{{"x", 1}}, {}, {{"y", "z"}}}));
    raw.disconnectFromServer();
    // The raw peer has to be gone before the client connects, or the next wait on is_connected()
    // could be met by the old connection.
    ASSERT_TRUE(wait_for([&] { return !server.is_connected(); }));

    kiv::ipc_client client;
    recorder client_seen;
    client_seen.listen_to(client, {"Back"});
    client.use(endpoint);
    ASSERT_TRUE(wait_for([&] { return server.is_connected(); }));
    client.call("Last", QVariantMap{{"Photo", "/a.jpg"}});
    ASSERT_TRUE(wait_for([&] { return seen.runs.size() == 4; }));
    EXPECT_EQ(seen.arguments.last(), (QVariantMap{{"Photo", "/a.jpg"}}));
    server.call("Back", QVariantMap{{"n", 2}});
    ASSERT_TRUE(wait_for([&] { return client_seen.runs.size() == 1; }));
    EXPECT_EQ(client_seen.arguments[0], (QVariantMap{{"n", 2}}));
}

TEST(IpcLegacy, SecondClientWaitsWhileTheFirstKeepsTheChannel)
{
    QTemporaryDir dir;
    const QString endpoint = dir.filePath("second");
    kiv::ipc_server server;
    recorder seen;
    seen.listen_to(server, {"First", "Second"});
    ASSERT_TRUE(server.listen(endpoint));

    kiv::ipc_client first;
    first.use(endpoint);
    ASSERT_TRUE(wait_for([&] { return server.is_connected(); }));
    kiv::ipc_client second;
    second.use(endpoint);
    // Sent before the first client's call, so a server that read from both would have a chance to
    // run it first.
    second.call("Second", QVariantMap());
    first.call("First", QVariantMap());
    ASSERT_TRUE(wait_for([&] { return seen.runs.size() == 1; }));
    // Gives a late second message time to show up before the list is compared.
    kiv_test::spin(150);
    EXPECT_EQ(seen.runs, QStringList{"First"});
}

TEST(IpcLegacy, EndpointIsPrivateAndOnlyLeftoversAreReplaced)
{
    QTemporaryDir dir;

    // Socket file for this user only.
    const QString own = dir.filePath("own");
    kiv::ipc_server server;
    ASSERT_TRUE(server.listen(own));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(own).constData(), &info), 0);
    // 077 picks the group and other bits: mode 0700 gives 0, while 0755 would give 055.
    EXPECT_EQ(info.st_mode & 077, 0u);

    // A crashed process's leftover is taken over.
    const QString stale = dir.filePath("stale");
    ASSERT_TRUE(make_stale_socket(stale));
    kiv::ipc_server heir;
    EXPECT_TRUE(heir.listen(stale));

    // A live instance keeps its endpoint and its peers reach it still.
    kiv::ipc_server intruder;
    EXPECT_FALSE(intruder.listen(own));
    EXPECT_FALSE(intruder.is_listening());
    recorder seen;
    seen.listen_to(server, {"Hello"});
    kiv::ipc_client client;
    client.use(own);
    client.call("Hello", QVariantMap());
    EXPECT_TRUE(wait_for([&] { return seen.runs.size() == 1; }));

    // A plain file in the way is not ours to delete.
    const QString plain = dir.filePath("plain");
    {
        // The block closes the file, so its content is written out before listen() meets the path.
        QFile file(plain);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    kiv::ipc_server blocked;
    blocked.listen(plain);
    QFile kept(plain);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
}

TEST(IpcLegacy, HostileMessagesAreDropped)
{
    // drops_peer says whether the server is expected to end the connection. The first entry stops
    // right after the payload length, so it has to be refused on the announced size alone.
    const struct {
        const char* what;
        QByteArray bytes;
        bool drops_peer;
    } cases[] = {
        {"payload above the cap", QByteArray::fromHex("00000002004104000000"), true},
        {"rectangle argument", message("Probe", payload(QVariantMap{{"r", QRect(1, 2, 3, 4)}})), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString endpoint = dir.filePath("hostile");
        kiv::ipc_server server;
        recorder seen;
        seen.listen_to(server, {"Probe"});
        ASSERT_TRUE(server.listen(endpoint));
        QLocalSocket raw;
        ASSERT_TRUE(connect_raw(raw, endpoint));
        ASSERT_TRUE(wait_for([&] { return server.is_connected(); }));
        raw.write(c.bytes);
        raw.flush();
        // After a drop, a new connection shows that the server still accepts one. Otherwise the
        // good message follows on the same socket, so discarding the bad one must leave the stream
        // in step.
        if (c.drops_peer) {
            ASSERT_TRUE(wait_for([&] { return !server.is_connected(); }));
            raw.abort();
            ASSERT_TRUE(connect_raw(raw, endpoint));
        }
        raw.write(message("Probe", payload(QVariantMap{{"ok", true}})));
        raw.flush();
        ASSERT_TRUE(wait_for([&] { return !seen.runs.isEmpty(); }));
        // The rectangle message also uses the name Probe, so a single recorded map holding ok
        // shows that it never reached the callback.
        EXPECT_EQ(seen.arguments, (QList<QVariantMap>{{{"ok", true}}}));
    }
}
