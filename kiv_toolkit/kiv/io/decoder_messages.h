#pragma once
// The isolated decoder's messages from its libraries. FreeImage reports
// through its output callback; libtiff has handlers of its own, which FreeImage
// leaves at libtiff's defaults (a line on the error stream for each).
// Everything goes through here: errors about the file are written once, in
// FreeImage's form, and the texts that mean rows of the picture are missing
// are noted; libtiff's warnings, and its answers to FreeImage's questions
// about tags libtiff does not know, say nothing about the picture and are
// dropped. Safe to call from several threads.
#include <FreeImage.h>

namespace kiv {

// Installs libtiff's handlers and FreeImage's callback (once per process).
void route_decoder_messages();

// A message of a library decoding a file of that format.
void decoder_error(FREE_IMAGE_FORMAT fif, const char* text);

// Whether a message since the last reset said that data of the picture could
// not be read (the picture would come back with rows missing).
bool decoder_reported_missing_data();
void reset_decoder_reports();

// While muted, messages are noted but not written (a try whose file is then
// decoded again by FreeImage, which reports what it finds).
void mute_decoder_messages(bool muted);

} // namespace kiv
