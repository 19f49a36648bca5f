#pragma once
// The line that tells the person which file could not be loaded and why, in
// the program's language: "Can't load PATH. REASON" (or "Can't load image.
// REASON" for bytes without a file). The reasons are the loaders' and the
// decoder's own sentences, some with numbers in them; a sentence of theirs
// this unit does not know stays as it was said. Also the line about a file
// that loaded but may be damaged.
#include <QByteArray>
#include <QString>
#include <string>

namespace kiv {

// The line for a file (or, with an empty path, for bytes), without its end
// of line.
QString load_refusal_line(const QString& path, const std::string& why);

// Writes that line to the error stream, where the log shows it.
void tell_load_refusal(const QString& path, const std::string& why);

// The line that tells that a file (or, with an empty path, bytes) loaded as
// every reader shows it although stray bytes follow the data of one of its
// scans, so that it may be damaged; and the same written to the error stream.
QString stray_bytes_line(const QString& path);
void tell_stray_bytes(const QString& path);

// The reason alone in the program's language.
QString translated_load_reason(const QString& why);

// What the decoder child said about a file of that path (or about bytes, for
// an empty one), its refusal lines in the program's language; its libraries'
// lines stay as they were.
QByteArray translated_decoder_messages(const QByteArray& messages, const QString& path);

} // namespace kiv
