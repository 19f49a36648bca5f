/*
 * Exercises the byte-level side of the command channel: which QVariant values are accepted from a
 * stream, how large a frame claims to be, which peer paths pass, and how frames are cut from a
 * device that delivers them piecemeal. The variant tests write with Qt's own QDataStream operators
 * in encode() and read back through kiv::ipc_read_plain_variant, so the two sides are independent.
 * Frames consist of a tag, a 4-byte id and a body, with a byte count before the tag and before the
 * body. Hand-written hex feeds the size check, while frame_of() and drip_device feed the frame
 * reader.
 */
#include "kiv/ipc/ipc_wire.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QRect>
#include <QStringList>
#include <QUrl>
#include <cstring>

namespace {

QByteArray encode(const QVariant& value)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    // Spelled out instead of using kiv::ipc_stream_version as the readers do: if that constant
    // moved to an incompatible format, the round trip would fail rather than both sides changing
    // together.
    s.setVersion(QDataStream::Qt_5_9);
    s << value;
    return out;
}

kiv::ipc_variant_status decode(const QByteArray& bytes, QVariant& value)
{
    QDataStream in(bytes);
    in.setVersion(kiv::ipc_stream_version);
    return kiv::ipc_read_plain_variant(in, value);
}

} // namespace

TEST(IpcWire, PlainValuesComeBackEqual)
{
    // The numbers sit where a narrower or signed read would lose them: -(1 << 40) needs more than
    // 32 bits, and 1 << 63 does not fit a signed 64-bit integer. The byte array is given its
    // length, 3, because it begins with a NUL.
    const QVariantList values{
        QVariant(), true, -3, 3u, -(qlonglong(1) << 40), qulonglong(1) << 63, 2.5, QVariant(1.5f),
        QVariant::fromValue<qint16>(-2), QVariant::fromValue<quint8>(250), QVariant(QChar(0xe9)),
        QString(), QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e"), QByteArray("\0x\xff", 3),
        QStringList{"a", ""}, QColor(1, 2, 3, 4), QColor(),
        QVariantList{1, QVariantList{"x", QVariantMap{{"k", QByteArray("v")}}}},
        QVariantMap{{"Photo", "/a/b.jpg"}, {"n", QVariantList{}}},
        QVariantHash{{"h", 1}},
    };
    for (const QVariant& v : values) {
        SCOPED_TRACE(v.typeName() ? v.typeName() : "invalid");
        const QByteArray bytes = encode(v);
        QVariant back;
        // Read here rather than through decode(), because the atEnd() check below needs the stream
        // itself.
        QDataStream in(bytes);
        in.setVersion(kiv::ipc_stream_version);
        ASSERT_EQ(kiv::ipc_read_plain_variant(in, back), kiv::ipc_variant_status::ok);
        // Compared separately because QVariant's == converts between numeric types: an int 3
        // equals an unsigned 3, so a lost type would pass the value check alone.
        EXPECT_EQ(back.userType(), v.userType());
        EXPECT_EQ(back, v);
        EXPECT_TRUE(in.atEnd()); // consumed exactly its own bytes
    }
}

TEST(IpcWire, OtherValuesAreRefusedAndCutOnesReportedTruncated)
{
    // The last two values hide the refused type inside a map and two lists deep, so checking the
    // outermost type is not enough.
    const QVariantList refused{
        QRect(1, 2, 3, 4), QUrl("file:///etc/passwd"), QDateTime::fromMSecsSinceEpoch(0),
        QVariantMap{{"ok", 1}, {"bad", QRect()}}, QVariantList{1, QVariantList{QUrl()}},
    };
    for (const QVariant& v : refused) {
        SCOPED_TRACE(v.typeName());
        // Starts out valid, so the isValid() check below proves that the reader cleared it and did
        // not merely leave it alone.
        QVariant back = 1;
        QString reason;
        QDataStream in(encode(v));
        in.setVersion(kiv::ipc_stream_version);
        EXPECT_EQ(kiv::ipc_read_plain_variant(in, back, &reason), kiv::ipc_variant_status::not_plain);
        EXPECT_FALSE(back.isValid());
        EXPECT_FALSE(reason.isEmpty());
    }

    const QByteArray whole = encode(QVariantMap{{"key", QStringList{"abc"}}, {"n", 7}});
    // The cuts follow the layout of a streamed map: 1 ends inside the 4-byte type id, 4 before the
    // null flag, 5 before the element count, 9 before the first key, and the last one loses just
    // the final byte.
    for (int cut : {1, 4, 5, 9, whole.size() - 1}) {
        QVariant back = 1;
        EXPECT_EQ(decode(whole.left(cut), back), kiv::ipc_variant_status::truncated) << cut;
        EXPECT_FALSE(back.isValid());
    }
    // A forged element count costs nothing up front: only present bytes are read.
    QVariant back;
    EXPECT_EQ(decode(QByteArray::fromHex("0000000b00ffffffff"), back), kiv::ipc_variant_status::ok);
    EXPECT_EQ(decode(QByteArray::fromHex("0000000900fffffff0"), back), kiv::ipc_variant_status::truncated);
}

TEST(IpcWire, FrameSizeIsReadAheadWithoutConsuming)
{
    // gap is the number of bytes between the tag and the body's count. In the third row 4 + 2 + 4
    // + 4 + 5 gives 19, although none of the 5 body bytes is there yet. A count of ffffffff marks
    // a null value and adds no bytes. 0x03fffff2 is 14 less than 64 MiB, exactly what the rest of
    // that frame takes, so one more is too large.
    const struct {
        const char* hex;
        int gap;
        kiv::ipc_frame_size::status_kind status;
        qint64 bytes;
    } cases[] = {
        {"000000", 4, kiv::ipc_frame_size::incomplete, 0},
        {"00000002003e00000001000000", 4, kiv::ipc_frame_size::incomplete, 0},
        {"00000002003e0000000100000005", 4, kiv::ipc_frame_size::fits, 19},
        {"ffffffff0000000100000000", 4, kiv::ipc_frame_size::fits, 12},        // null tag, empty body
        {"00000002003effffffff", 0, kiv::ipc_frame_size::fits, 10},            // no gap, null payload
        {"00000002003e0000000103fffff2", 4, kiv::ipc_frame_size::fits, 64 * 1024 * 1024}, // the whole frame counts
        {"00000002003e0000000103fffff3", 4, kiv::ipc_frame_size::too_large, 0},
        {"03fffff5", 4, kiv::ipc_frame_size::too_large, 0},                   // the tag alone is too much
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        QByteArray data = QByteArray::fromHex(c.hex);
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        const kiv::ipc_frame_size size = kiv::ipc_peek_frame_size(buffer, c.gap);
        EXPECT_EQ(size.status, c.status);
        if (c.status == kiv::ipc_frame_size::fits) {
            EXPECT_EQ(size.bytes, c.bytes);
        }
        EXPECT_EQ(buffer.pos(), 0);
    }
}

TEST(IpcWire, PeerPathsMustBeAbsoluteAndPlain)
{
    // The accepted rows keep spaces and accented letters usable, so a filter that allows ASCII
    // alone would fail here.
    const struct {
        QString path;
        bool safe;
    } cases[] = {
        {QStringLiteral("/home/me/Photos/IMG 1.jpg"), true},
        {QString::fromUtf8("/home/me/\xC3\xA9t\xC3\xA9/a.png"), true},
        {QString(), false},
        {QStringLiteral("Photos/a.jpg"), false},
        {QStringLiteral("-x.jpg"), false},
        {QStringLiteral(":/resource.png"), false},
        {QStringLiteral("/tmp/a\nb.jpg"), false},
        {QStringLiteral("/tmp/a\rb.jpg"), false},
        {QString::fromUtf8("/tmp/a\xC2\x85" "b.jpg"), false}, // C1 next-line
        {QStringLiteral("/tmp/a") + QChar(0) + QStringLiteral(".jpg"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kiv::ipc_is_safe_peer_path(c.path), c.safe) << c.path.toStdString();
}

namespace {

// A socket stand-in: bytes become readable only when the test adds them.
class drip_device : public QIODevice {
public:
    drip_device() { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    // The base class may hold bytes already fetched through readData(), for instance by a peek, so
    // both stores are counted.
    qint64 bytesAvailable() const override { return pending.size() + QIODevice::bytesAvailable(); }
    void add(const QByteArray& bytes) { pending += bytes; }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        // With nothing pending this returns 0, which for a sequential device means no data at the
        // moment; -1 would signal an end or an error.
        const qint64 n = qMin<qint64>(max, pending.size());
        std::memcpy(data, pending.constData(), size_t(n));
        pending.remove(0, int(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray pending;
};

QByteArray frame_of(const QString& tag, qint32 id, const QByteArray& body)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_5_9);
    s << tag << id << body;
    return out;
}

} // namespace

TEST(IpcWire, FrameReaderTakesFramesHoweverTheyArrive)
{
    const QByteArray first = frame_of(QString(3000, QLatin1Char('t')), 7, QByteArray(5000, 'b'));
    const QByteArray second = frame_of(QStringLiteral(">"), 8, QByteArray());
    // The two frames take 15012 and 14 bytes. Pieces of 1 and 3 split even the counts; with 1000
    // the last piece holds the end of the first frame and the whole second one; 100000 delivers
    // both at once.
    for (const int piece : {1, 3, 1000, 100000}) {
        SCOPED_TRACE(piece);
        drip_device device;
        kiv::ipc_frame_reader reader;
        const QByteArray all = first + second;
        QList<QByteArray> frames;
        for (int at = 0; at < all.size(); at += piece) {
            device.add(all.mid(at, piece));
            QByteArray frame;
            // One addition can complete more than one frame, so the reader is asked until it has
            // no further one. It must keep a partial frame between calls, as the same reader
            // serves the whole stream.
            while (reader.take(device, frame) == kiv::ipc_frame_reader::complete)
                frames << frame;
        }
        EXPECT_EQ(frames, (QList<QByteArray>{first, second}));
        EXPECT_EQ(device.bytesAvailable(), 0);
    }
    // A size above the limit is known from the count alone, before any of its bytes.
    for (const char* head : {"7ffffff0", "00000002003e000000010fffffff"}) {
        drip_device device;
        kiv::ipc_frame_reader reader;
        device.add(QByteArray::fromHex(head));
        QByteArray frame;
        // The limit passed here is 1 MiB. The second head announces a body of 0x0fffffff bytes,
        // about 256 MiB, and must be refused with just 14 bytes delivered.
        EXPECT_EQ(reader.take(device, frame, 1 << 20), kiv::ipc_frame_reader::too_large) << head;
    }
}
