#pragma once
// FreeImage's readers over a file's bytes in memory, noting whether a reader
// asked for bytes past the end. Most of FreeImage's readers read exactly
// what their format says is there, and given less they keep whatever their
// buffers held: the picture comes back with its missing part made up and
// not a word said. For those readers, running out of bytes is how a file
// cut short shows.
#include <FreeImage.h>
#include <cstddef>

namespace kiv {

struct bounded_input {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    bool ran_out = false; // a read asked for more than was left
    // Whether running out ends the reader's work at once (by throwing
    // ran_out_error through it): some readers go round for ever, or trust
    // sizes they never read, once their data is gone.
    bool stop_when_out = false;
    struct ran_out_error {};

    bounded_input(const unsigned char* d, std::size_t n, bool stop = false) : data(d), size(n), stop_when_out(stop) {}
    // Back to the start, nothing noted.
    void rewind()
    {
        at = 0;
        ran_out = false;
    }
};

// The reading functions; the handle FreeImage passes them is a bounded_input*.
FreeImageIO bounded_input_io();

// Whether that format's reader reads only the bytes its format promises, so
// that a read past the end means the file ends before its picture does.
// Readers that fill buffers ahead (PCX, run-length TGA, JPEG 2000), that read
// text by the character to its end (XBM, netpbm, whose files all count as
// its first kind) or whose libraries judge the data themselves (TIFF, WebP)
// are not among them.
bool reader_reads_exactly(FREE_IMAGE_FORMAT fif);

} // namespace kiv
