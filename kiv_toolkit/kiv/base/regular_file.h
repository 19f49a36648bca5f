#pragma once
// Reading a file whose name came from outside the program: a setting, a brush
// record, a theme or the companion application. Only a regular file within
// the reader's size limit is read, and that is checked before the first byte,
// so a device (/dev/zero), a pipe or a huge file never stalls the program or
// fills its memory. Every reader of such a file goes through here.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>

namespace kiv {

// A look (".cube", ".3dl", ".kivlut") or a brush file: the largest the
// program writes or a grading tool exports is a few tens of MB.
constexpr std::int64_t max_look_file_bytes = std::int64_t(64) << 20;
constexpr std::int64_t max_brush_file_bytes = std::int64_t(64) << 20;
// A picture: what one byte array can hold; the decoders then check the pixel
// count the header promises against the memory (picture_limits.h).
constexpr std::int64_t max_picture_file_bytes = std::int64_t(0x7FFFFFFF) - 64;

// Whether path names a regular file (a symbolic link counts as what it points
// to) of at most max_bytes; compiled-in resources (":/...") count as regular
// files. When not, why says so in a sentence.
bool regular_file_within(const QString& path, std::int64_t max_bytes, std::string& why);

// The whole file, read only when the opened file passes the same test. False,
// with why, when it does not or cannot be read whole.
bool read_regular_file(const QString& path, std::int64_t max_bytes, QByteArray& bytes, std::string& why);

// The file opened for reading (close-on-exec) when the opened file passes the
// same test, with its size; -1, with why, otherwise. Not for resources.
int open_regular_file(const QString& path, std::int64_t max_bytes, std::int64_t& size, std::string& why);

} // namespace kiv
