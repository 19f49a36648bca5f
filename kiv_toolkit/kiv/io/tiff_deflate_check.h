#pragma once
// Whether libtiff's deflate decoding reads every strip or tile of a TIFF
// whole, for the layouts FreeImage reads. libtiff hands a unit's stream to
// libdeflate with the unit's size as the room, and takes "no room left" for
// done: a stream that decodes to more than its unit (some writers pad the
// last strip, damaged files run on) may leave the unit's end as its buffer
// held it, and FreeImage shows that as a black band, or garbage where data
// no longer decoding in step ran on. A unit counts as whole only when its
// stream ends with its checksum right, with the unit or past it by no more
// than a whole strip or tile (a last strip stored whole), and then only
// when what libdeflate left is all zlib gives for it.
#include <cstddef>
#include <string>

namespace kiv {

// True when the file is no deflate TIFF or each of its units is read whole;
// else false, why saying so in a sentence: its data is damaged, or a unit
// decodes to more than libtiff reads whole. Units whose data lies outside
// the file are left to the other checks.
bool tiff_deflate_units_read_whole(const unsigned char* data, std::size_t size, std::string& why);

} // namespace kiv
