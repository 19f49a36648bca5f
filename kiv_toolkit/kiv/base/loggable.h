#pragma once
// Text from outside the program (a peer's command or argument, a path it
// names) as it may stand in a log line: control characters shown as \uXXXX
// so a line cannot be forged, and no more than a few hundred characters, the
// rest noted by its length, so a peer's 16 MiB argument costs a short line.
#include <QString>

namespace kiv {

constexpr int loggable_characters = 200;

// Control characters, line and paragraph separators: what may not stand in a
// log line or a path from outside as it is.
bool is_control_character(QChar c);

QString loggable(const QString& text, int max_characters = loggable_characters);

} // namespace kiv
