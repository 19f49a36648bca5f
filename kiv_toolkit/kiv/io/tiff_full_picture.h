#pragma once
// A TIFF whose first directory is a reduced-resolution copy (a preview
// written ahead of the picture, NewSubfileType bit 0) or a transparency
// mask (bit 2): the readers take the first directory, and the preview
// would become the photo. The file's header is pointed at the first
// directory of the full picture instead, in place (a private copy of the
// file), before any library reads it.
#include <cstddef>

namespace kiv {

// Points the header at the first full-size picture's directory when the
// first one is not it; leaves the file as it is when no directory is, or
// when the chain of directories cannot be followed.
void point_tiff_at_full_picture(unsigned char* data, std::size_t size);

} // namespace kiv
