#pragma once
// The isolated decoder's messages from its libraries. FreeImage reports
// through its output callback; libtiff has handlers of its own, which FreeImage
// leaves at libtiff's defaults (a line on the error stream for each).
// Everything goes through here: errors about the file are written once, in
// FreeImage's form, and the texts that say the picture's data could not all
// be decoded are noted; libtiff's warnings, and its answers to FreeImage's
// questions about tags libtiff does not know, say nothing about the picture
// and are dropped. Safe to call from several threads.
#include <FreeImage.h>
#include <string>

namespace kiv {

// Installs libtiff's handlers and FreeImage's callback (once per process).
void route_decoder_messages();

// A message of a library decoding a file of that format.
void decoder_error(FREE_IMAGE_FORMAT fif, const char* text);

// What the messages since the last reset said about the picture's data (the
// picture would come back with rows black or made up): the most telling of
// them when several did.
enum class data_problem {
    none,
    missing,     // the data ends before the picture does
    undecodable, // stored in a way the libraries cannot decode
    damaged,     // a part of it could not be decoded
};
// Of a TIFF, whose strips and tiles were all found to lie in the file before
// they were decoded, a unit whose data runs out before its rows is damaged,
// not a file cut short: only the data of a tag past the file's end still
// says that the file ends early.
data_problem decoder_reported_problem(FREE_IMAGE_FORMAT fif);
// The first message since the last reset that said so (empty when none did).
std::string first_problem_message();
// The first error any library said since the last reset (empty when none).
std::string first_error_message();
void reset_decoder_reports();

// The sentence that refuses a picture for that problem (empty for none).
const char* refusal_for(data_problem problem);

// Why a decoder of a known format gave no picture, from what the libraries
// said since the last reset: its data's problem, else its header's (cut
// short or damaged), else that it said nothing.
std::string why_no_picture(FREE_IMAGE_FORMAT fif);

// While muted, messages are noted but not written (a decode on several
// threads, whose first problem is then written once).
void mute_decoder_messages(bool muted);

// Mutes them (unless mute is false) for the life of the scope, then leaves
// them as they were.
class decoder_messages_muted {
public:
    explicit decoder_messages_muted(bool mute = true);
    ~decoder_messages_muted();
    decoder_messages_muted(const decoder_messages_muted&) = delete;
    decoder_messages_muted& operator=(const decoder_messages_muted&) = delete;

private:
    bool was_;
};

} // namespace kiv
