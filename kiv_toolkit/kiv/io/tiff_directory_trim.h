#pragma once
// A TIFF's first directory cut down to the tags that describe its picture,
// before any library reads it. libtiff copies the data of every tag each time
// a reader opens the file, and a file of a few kilobytes can hold thousands
// of tags pointing at the same bytes: the decoder would take gigabytes for a
// picture of a few pixels. The tags a decoder needs for the pixels, the
// profile and the resolution stay; the others (metadata, private and unknown
// tags, the pointers to further directories) are dropped, which costs nothing
// here: the metadata is read from the file itself elsewhere. What stays may
// hold a sixteenth of the picture's size and 8 MB (the profile and the strip
// tables), else the file is refused.
#include <cstddef>
#include <string>

namespace kiv {

// Trims the directory of the TIFF in data in place (a private copy of the
// file); false, with why, when the tags it keeps hold more data than its
// picture can need, or when an entry has no type (zeros where the end of
// the directory is still to be written). A header or directory it cannot
// follow is left as it is for the libraries to report.
bool trim_tiff_directory(unsigned char* data, std::size_t size, std::string& why);

} // namespace kiv
