#pragma once
// Where a JPEG 2000 file (a bare codestream or the JP2 container) holds its
// codestream, and what it says of its components, read from the
// codestream's size marker. FreeImage's reader
// takes the first component alone when the others differ from it, and keeps
// samples of fewer than 16 bits (but more than 8) as they are in 16: a
// 12-bit picture would show at a sixteenth of its brightness.
#include <cstddef>
#include <cstdint>

struct FIBITMAP;

namespace kiv {

struct jpeg2000_components {
    int count = 0;
    int precision = 0;       // bits of the first component
    bool same_layout = true; // every component at the first one's size and depth
};

// Where the codestream lies, from `at` to `end`: the whole data when it is a
// bare codestream, else the JP2 container's "jp2c" box (to the file's end
// where the box says so or is cut). False when the data holds none.
bool find_jpeg2000_codestream(const unsigned char* data, std::size_t size, std::size_t& at, std::size_t& end);

// False when the data holds no codestream whose size marker could be read.
bool read_jpeg2000_components(const unsigned char* data, std::size_t size, jpeg2000_components& found);

// Stretches the samples of a decoded picture of that precision to the full
// range of its bitmap (8 or 16 bits a sample), rounded.
void stretch_jpeg2000_samples(FIBITMAP* bitmap, int precision);

} // namespace kiv
