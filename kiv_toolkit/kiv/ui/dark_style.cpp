/*
 * Holds a style sheet as a plain string, which the log window extends with rules of its own.
 */
#include "kiv/ui/dark_style.h"

namespace kiv {

// The ":/" paths name Qt resources, so the button images must be built into the program.
const char* const dark_box_style =
    "QWidget { background-color: rgb(47,47,47); color: rgb(198,213,210); }"
    "QAbstractButton { padding-left: 0.5em; padding-right: 0.5em; padding-top: 0.5ex; padding-bottom: 0.25ex;"
    " border-style: none; border-width: 3px;"
    " border-image: url(:/gui/button/dark_normal.png) 3 3 3 3 stretch stretch; }"
    "QAbstractButton:pressed { border-style: none; border-width: 3px;"
    " border-image: url(:/gui/button/dark_pressed.png) 3 3 3 3 stretch stretch; }"
    "QAbstractButton:hover { color: #f0f0f0; }"
    "QAbstractButton:disabled { color: rgba(129,136,133,50%); }";

} // namespace kiv
