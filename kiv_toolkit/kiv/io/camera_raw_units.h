#pragma once
// The strips and tiles of a camera RAW file built on TIFF (DNG, CR2, NEF,
// ARW, PEF, ORF, RW2 and the like) as its own directories give them, read
// here because LibRaw keeps no size for a tiled picture and decodes past the
// end of a file cut short, or over the zeros of a copy still being written,
// without a word: the picture's last tile comes out garbled.
#include <cstddef>
#include <string>

namespace kiv {

// False, with why, when a strip or tile of any of the file's directories
// (their chain and the directories under them) does not lie whole within the
// file, or when the JPEG-coded strip or tile that ends last in the file ends
// in zeros that run on to the file's end where its end marker should be.
// True for data that is no TIFF-based file, and for a directory this cannot
// follow (LibRaw judges it).
bool camera_raw_units_whole(const unsigned char* data, std::size_t size, std::string& why);

} // namespace kiv
