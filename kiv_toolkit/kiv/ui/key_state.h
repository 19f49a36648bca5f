#pragma once
// Whether a key is down at the window system now, as the keyboard is, not as
// the events queued for the program tell it: a key let go while the program
// was busy still has its repeats queued before its release. On X11 the
// server's keymap is asked (on the connection Qt reads events from); where
// the platform cannot say, the answer is empty.
#include <QtGlobal>
#include <optional>

namespace kiv {

// The key is named by its native scan code (QKeyEvent::nativeScanCode, the
// X key code on X11); 0 names no key.
std::optional<bool> key_down_now(quint32 native_scan_code);

} // namespace kiv
