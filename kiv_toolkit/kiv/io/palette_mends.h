#pragma once
// Colour tables FreeImage's readers get wrong, mended in the decoder
// program: an 8-bit icon whose palette holds fewer than 256 colours (its
// reader takes 256 and reads the pixels from inside the palette), a Sun
// raster file whose colour map holds all 256 colours (its reader calls that
// invalid), and an indexed Photoshop file without the resource that counts
// its colours (its reader shows the indices as grey).
#include <FreeImage.h>
#include <cstddef>
#include <vector>

namespace kiv {

struct palette_mend {
    // The file as its reader reads it right; empty: the file as it is.
    std::vector<unsigned char> bytes;
    // The colours to give the decoded 8-bit picture; empty: its own.
    std::vector<RGBQUAD> colours;
};

// What to mend of that file before and after its decode; nothing for files
// their readers read right. Reads nothing past the data; a mended copy of a
// file cut short is cut short where the file is.
palette_mend mend_palette(FREE_IMAGE_FORMAT fif, const unsigned char* data, std::size_t size);

// Gives the decoded picture the mend's colours (an 8-bit picture only).
void apply_palette(FIBITMAP* bitmap, const palette_mend& mend);

} // namespace kiv
