#pragma once
// Whether a file's data can hold the picture its header promises, for the
// formats whose decoders allocate the whole picture first and then read on
// past the end or fill the rest with whatever memory held, and whose
// readers cannot be caught running out (bounded_input.h): uncompressed and
// run-length TGA, uncompressed BMP, WBMP, TIFF, PCX, WebP and netpbm; and
// for those whose end shows a file still being written, zeros where its
// data ends (JPEG 2000), or whose readers run past a row when its data is
// not whole (PSD). Other formats pass.
#include <FreeImage.h>
#include <cstddef>
#include <string>

namespace kiv {

bool format_data_covers_picture(FREE_IMAGE_FORMAT fif, const unsigned char* data, std::size_t size,
                                std::string& why);

} // namespace kiv
