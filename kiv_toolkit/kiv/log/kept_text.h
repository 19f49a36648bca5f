#pragma once
// What the log keeps of a session. Everything the program prints is kept for
// the log window, and a long session (a tethered shoot of thousands of photos)
// prints without end: only the newest text is kept.
#include <QString>
#include <cstddef>
#include <string>

namespace kiv {

// Bytes of output the capture keeps while nobody takes them (the log window
// stays closed): about 1500 photos of a session.
constexpr std::size_t kept_log_bytes = std::size_t(4) << 20;
// Characters of a log window's category kept: about 400 photos. Its view's
// document takes some ten times the text's size.
constexpr std::size_t kept_log_characters = std::size_t(1) << 20;

// When the text is longer than the limit, drops its oldest lines so that a
// quarter of the limit is free again (the cost of the move is shared by many
// appends). The text left starts at a line's beginning, unless a single line
// is longer than what is kept: then its end is kept. True when text was dropped.
bool drop_oldest_lines(std::string& text, std::size_t limit);
bool drop_oldest_lines(QString& text, std::size_t limit);

} // namespace kiv
