// Whether a file's data covers its picture, for every format the check
// knows. It reads inside the data only (a buffer of the file's size, watched
// by AddressSanitizer) and says why whenever it refuses; for the formats
// whose data it walks, a file it takes is still taken with anything
// appended (more data never makes one short, and bytes that are not zeros
// end no copy still being written). BMP is left out of that: a header too
// short to judge, or a pixel offset past the end, is left to its reader,
// which more data can change; so is TIFF, whose byte counts libtiff makes up
// from the file's size when its directory has none.
#include "kiv/io/format_coverage.h"
#include "support/fuzz_check.h"
#include <FreeImage.h>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const FREE_IMAGE_FORMAT formats[] = {FIF_TARGA, FIF_BMP,    FIF_WBMP, FIF_PCX, FIF_WEBP, FIF_PBM,
                                                FIF_PGMRAW, FIF_PPM,   FIF_TIFF, FIF_J2K, FIF_JP2,  FIF_PSD};
    const std::vector<unsigned char> exact(data, data + size);
    std::vector<unsigned char> longer(exact);
    longer.resize(size + 4096, 0x80);
    for (const FREE_IMAGE_FORMAT fif : formats) {
        std::string why;
        const bool covered = kiv::format_data_covers_picture(fif, exact.data(), exact.size(), why);
        FUZZ_CHECK(covered == why.empty());
        if (covered && fif != FIF_BMP && fif != FIF_TIFF) {
            std::string why_longer;
            FUZZ_CHECK(kiv::format_data_covers_picture(fif, longer.data(), longer.size(), why_longer));
        }
    }
    return 0;
}
