/*
 * Cuts a peer's byte stream into frames and decodes the values in them, accepting only a fixed set
 * of plain types. A frame is a counted field, a gap and a second counted field;
 * ipc_peek_frame_size() measures one without consuming it, while ipc_frame_reader collects one
 * across several calls, keeping its partial bytes, target and step in between. Values go through
 * ipc_read_plain_variant(), which descends into containers and stops at the first value that is
 * cut short or not allowed.
 */
#include "kiv/ipc/ipc_wire.h"

#include <QColor>
#include <QIODevice>
#include <QMetaType>
#include <QStringList>
#include <QtEndian>

namespace kiv {

namespace {

// QDataStream writes this count for a null string or byte array, with no bytes after it.
constexpr quint32 null_count = 0xffffffffu;
// Bounds the recursion in read_variant(). The outermost value has depth 0, so 32 containers inside
// one another pass and a 33rd is refused.
constexpr int max_nesting = 32;

bool peek_u32(QIODevice& device, qint64 at, quint32& value)
{
    if (device.bytesAvailable() < at + 4)
        return false;
    const QByteArray head = device.peek(at + 4);
    if (head.size() < at + 4)
        return false;
    value = qFromBigEndian<quint32>(head.constData() + at);
    return true;
}

qint64 field_bytes(quint32 count)
{
    return count == null_count ? 0 : qint64(count);
}

bool is_plain_scalar(quint32 type)
{
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::QChar:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    default:
        return false;
    }
}

bool failed(const QDataStream& stream)
{
    return stream.status() != QDataStream::Ok;
}

void refuse(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
}

ipc_variant_status read_variant(QDataStream& s, QVariant& value, QString* reason, int depth)
{
    value = QVariant();
    quint32 type = 0;
    qint8 is_null = 0;
    s >> type >> is_null;
    if (failed(s))
        return ipc_variant_status::truncated;
    if (type == QMetaType::UnknownType)
        return ipc_variant_status::ok;
    if (type == QMetaType::User) {
        // The name is read for the refusal text only, cut to 64 bytes; no object of the type is
        // made.
        QByteArray name;
        s >> name;
        refuse(reason, QStringLiteral("user type '%1'").arg(QString::fromLatin1(name.left(64))));
        return ipc_variant_status::not_plain;
    }
    if (is_plain_scalar(type)) {
        QVariant read(int(type), nullptr);
        if (!QMetaType::load(s, int(type), read.data()) || failed(s))
            return ipc_variant_status::truncated;
        value = read;
        return ipc_variant_status::ok;
    }
    if (type == QMetaType::QColor) {
        QColor color;
        s >> color;
        if (failed(s))
            return ipc_variant_status::truncated;
        value = color;
        return ipc_variant_status::ok;
    }

    const bool container = type == QMetaType::QVariantList || type == QMetaType::QStringList
        || type == QMetaType::QVariantMap || type == QMetaType::QVariantHash;
    if (!container) {
        const char* name = QMetaType::typeName(int(type));
        refuse(reason, QStringLiteral("type %1 (%2)").arg(type).arg(
                           name ? QString::fromLatin1(name) : QStringLiteral("unknown")));
        return ipc_variant_status::not_plain;
    }
    if (depth >= max_nesting) {
        refuse(reason, QStringLiteral("containers nested deeper than %1").arg(max_nesting));
        return ipc_variant_status::not_plain;
    }

    // Elements are read one by one and never reserved up front: the count is the
    // peer's word, the bytes actually present are what bound the work.
    quint32 count = 0;
    s >> count;
    if (failed(s))
        return ipc_variant_status::truncated;
    if (count == null_count)
        count = 0;

    if (type == QMetaType::QStringList) {
        QStringList list;
        for (quint32 i = 0; i < count; ++i) {
            QString item;
            s >> item;
            if (failed(s))
                return ipc_variant_status::truncated;
            list.append(item);
        }
        value = list;
        return ipc_variant_status::ok;
    }
    if (type == QMetaType::QVariantList) {
        QVariantList list;
        for (quint32 i = 0; i < count; ++i) {
            QVariant item;
            // Siblings share a depth; only nesting raises it. A failure inside is passed up
            // unchanged and the partly filled list is dropped.
            const ipc_variant_status st = read_variant(s, item, reason, depth + 1);
            if (st != ipc_variant_status::ok)
                return st;
            list.append(item);
        }
        value = list;
        return ipc_variant_status::ok;
    }

    QVariantMap map;
    QVariantHash hash;
    for (quint32 i = 0; i < count; ++i) {
        QString key;
        s >> key;
        if (failed(s))
            return ipc_variant_status::truncated;
        QVariant item;
        const ipc_variant_status st = read_variant(s, item, reason, depth + 1);
        if (st != ipc_variant_status::ok)
            return st;
        // insert() replaces, so when a key comes twice the later value stays.
        if (type == QMetaType::QVariantMap)
            map.insert(key, item);
        else
            hash.insert(key, item);
    }
    if (type == QMetaType::QVariantMap)
        value = map;
    else
        value = hash;
    return ipc_variant_status::ok;
}

} // namespace

ipc_frame_size ipc_peek_frame_size(QIODevice& device, int gap, qint64 limit)
{
    ipc_frame_size result;
    quint32 first = 0;
    if (!peek_u32(device, 0, first))
        return result;
    // With a first count of 10 and a gap of 4, the second count sits at 4 + 10 + 4 = 18; if that
    // one is 20, the frame takes 18 + 4 + 20 = 42 bytes.
    const qint64 second_at = 4 + field_bytes(first) + gap;
    // Refused before the second count has arrived, so no peek reaches past the limit.
    if (second_at + 4 > limit) {
        result.status = ipc_frame_size::too_large;
        return result;
    }
    quint32 second = 0;
    if (!peek_u32(device, second_at, second))
        return result;
    const qint64 total = second_at + 4 + field_bytes(second);
    result.status = total > limit ? ipc_frame_size::too_large : ipc_frame_size::fits;
    result.bytes = total;
    return result;
}

// Each pass fills bytes up to target, then uses the count at its end to move target on. Counts of
// 10 and 20 give the targets 4, 22 and 42. A second count of 0 leaves target as it is, and the
// next pass completes the frame without reading. Bytes after the frame stay in the device for the
// next call.
ipc_frame_reader::status_kind ipc_frame_reader::take(QIODevice& device, QByteArray& frame, qint64 limit)
{
    for (;;) {
        const qint64 have = bytes.size();
        if (have < target) {
            const qint64 wanted = qMin(target - have, device.bytesAvailable());
            if (wanted <= 0)
                return incomplete;
            bytes.resize(int(have + wanted));
            const qint64 got = device.read(bytes.data() + have, wanted);
            // read() may give less than asked, or -1; the buffer shrinks back to what really came,
            // so the next call goes on from there.
            bytes.resize(int(have + qMax<qint64>(got, 0)));
            if (bytes.size() < target)
                return incomplete;
        }
        if (step == 0) {
            // [u32 n][n bytes][4 bytes][u32 m]: the second count follows the first field.
            target = 4 + field_bytes(qFromBigEndian<quint32>(bytes.constData())) + 4 + 4;
            step = 1;
        } else if (step == 1) {
            target += field_bytes(qFromBigEndian<quint32>(bytes.constData() + target - 4));
            step = 2;
        } else {
            frame = bytes;
            reset();
            return complete;
        }
        // Checked before the field's bytes are read, so the buffer does not grow past the limit.
        // After a refusal the device stands inside the refused frame, not at the start of the
        // next.
        if (target > limit) {
            reset();
            return too_large;
        }
    }
}

void ipc_frame_reader::reset()
{
    bytes.clear();
    target = 4;
    step = 0;
}

// value is left invalid unless the result is ok. reason is filled only for not_plain; a truncated
// value leaves it untouched.
ipc_variant_status ipc_read_plain_variant(QDataStream& stream, QVariant& value, QString* reason)
{
    const ipc_variant_status st = read_variant(stream, value, reason, 0);
    if (st != ipc_variant_status::ok)
        value = QVariant();
    return st;
}

bool ipc_is_safe_peer_path(const QString& path)
{
    // Only a real absolute file path: not relative, not a ":/" resource path.
    if (!path.startsWith(QLatin1Char('/')))
        return false;
    for (const QChar c : path) {
        // Refuses characters such as newline, tab and NUL anywhere in the path; an empty path has
        // already failed the test above.
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace kiv
