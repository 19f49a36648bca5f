#pragma once
#include <QDataStream>
#include <QString>
#include <QVariant>

class QIODevice;

namespace kiv {

// Frames are written and read with the stream version the companion application
// speaks, whatever Qt version this build runs on, so the bytes never drift.
constexpr QDataStream::Version ipc_stream_version = QDataStream::Qt_5_9;

// No command or reply comes anywhere near this; a peer announcing more is not
// speaking our protocol and is dropped before anything is buffered for it.
constexpr qint64 ipc_max_frame_size = qint64(64) * 1024 * 1024;

struct ipc_frame_size {
    enum status_kind { incomplete, fits, too_large };
    status_kind status = incomplete;
    qint64 bytes = 0; // the whole frame, known once status is fits
};

// Looks at the frame waiting on the device without consuming anything. A frame is
// [u32 n][n bytes][gap bytes][u32 m][m bytes] (a QString or QByteArray, fixed
// fields, a QByteArray); 0xffffffff as a count means a null field of no bytes.
ipc_frame_size ipc_peek_frame_size(QIODevice& device, int gap, qint64 limit = ipc_max_frame_size);

// Takes one frame at a time off a device (shape as for ipc_peek_frame_size, gap
// 4). Bytes are moved into the reader as they arrive, so each byte is copied
// once and each size field read once, however finely the frame is split.
class ipc_frame_reader {
public:
    enum status_kind { incomplete, complete, too_large };
    // Reads what the device holds, up to the end of the current frame. On
    // complete, frame holds the whole frame and the reader starts on the next.
    status_kind take(QIODevice& device, QByteArray& frame, qint64 limit = ipc_max_frame_size);
    // Forgets the frame in progress (a new peer starts clean).
    void reset();

private:
    QByteArray bytes;
    qint64 target = 4; // bytes needed before the next step: first count, second count, whole frame
    int step = 0;
};

enum class ipc_variant_status { ok, truncated, not_plain };

// Reads one QVariant as QDataStream writes it, accepting only plain values: the
// invalid variant, bool, numbers, QChar, strings, byte arrays, QColor, and lists,
// string lists, maps and hashes of them (nested at most 32 deep). Anything else
// is refused before it is built (unknown or heavy types, a reserve() driven by a
// forged count); `reason` then says what was refused. On truncated input `value`
// is invalid.
ipc_variant_status ipc_read_plain_variant(QDataStream& stream, QVariant& value,
                                          QString* reason = nullptr);

// Whether a path received from a peer may be used: absolute and free of control
// characters (a newline or NUL would change what a tool or a log line sees).
bool ipc_is_safe_peer_path(const QString& path);

} // namespace kiv
