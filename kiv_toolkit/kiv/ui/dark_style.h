#pragma once
// The dark look of the toolkit's own windows, so that none of them shows the
// platform's light default beside the application.

namespace kiv {

// Background, text and the dark buttons (the message boxes, the log window).
extern const char* const dark_box_style;

} // namespace kiv
