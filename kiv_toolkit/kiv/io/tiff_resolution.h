#pragma once
// A TIFF's resolution as FreeImage's reader takes it, in dots per metre:
// inches unless the file says centimetres, 300 per inch when it gives none;
// a unit of another kind leaves a new bitmap's 72 per inch. A value beyond
// what a bitmap holds (a file may state up to 2^32 per inch, some 10^11 per
// metre) is held at the largest it holds: FreeImage's reader converts it out
// of range.
#include <tiffio.h>
#include <cstddef>

namespace kiv {

struct tiff_resolution {
    unsigned x = 2835, y = 2835;
    bool held = false; // a value was beyond the range and is held at its end
};

tiff_resolution read_tiff_resolution(TIFF* t);

// The same for a file's bytes (the first picture's); the default when
// libtiff cannot read its header.
tiff_resolution read_tiff_resolution(const unsigned char* data, std::size_t size);

} // namespace kiv
