#pragma once
// libtiff reading a file's bytes where they lie in memory.
#include <tiffio.h>
#include <cstddef>

namespace kiv {

struct tiff_memory {
    const unsigned char* data;
    toff_t size;
    toff_t at = 0;
};

// Opens the bytes of `source` (which must outlive the handle) with libtiff's
// mode letters ("r": strip data read where it lies; "rm": through reads only)
// under the name libtiff's messages give it. Null when libtiff cannot read
// the header. options (libtiff's own, such as a handler of this file's
// warnings) may be null.
TIFF* open_tiff_in_memory(tiff_memory& source, const char* name, const char* mode,
                          TIFFOpenOptions* options = nullptr);

} // namespace kiv
