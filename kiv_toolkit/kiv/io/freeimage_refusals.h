#pragma once
// The pictures FreeImage's readers take and show wrong, or give up on
// without a word, refused in the decoder program before the decode (or, for
// what only the reader's words tell, after it) with the reason that names
// what is not read.
#include <FreeImage.h>
#include <cstddef>
#include <string>

namespace kiv {

// Whether FreeImage's reader of that format reads the layout the file's
// header describes; why says which part it does not read when it does not.
bool freeimage_reads_layout(FREE_IMAGE_FORMAT fif, const unsigned char* data, std::size_t size, std::string& why);

// A kind of picture file FreeImage does not know at all and that no reader
// here takes ("PAM" for netpbm's arbitrary maps, whatever the file's name);
// empty for data of no kind known here.
std::string kind_known_but_not_read(const unsigned char* data, std::size_t size);

// After an OpenEXR decode: FreeImage takes a file of one or two channels as
// grey, and when none of them is grey it shows an empty picture. Given what
// the reader said first, false with why when that is so.
bool exr_channels_read(const std::string& first_message, std::string& why);

} // namespace kiv
