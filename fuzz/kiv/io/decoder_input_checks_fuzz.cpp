// What the decoder program reads of a file's header before FreeImage's
// readers see it: the layouts refused, the colour tables mended, JPEG 2000's
// components, a TIFF pointed at its full picture. Each reads inside the data
// only (a buffer of the file's size, watched by AddressSanitizer); a mended
// copy is never longer than the file and its colour table; a TIFF's header
// is the only part pointing at the full picture changes.
#include "kiv/io/freeimage_refusals.h"
#include "kiv/io/jpeg2000_layout.h"
#include "kiv/io/palette_mends.h"
#include "kiv/io/tiff_full_picture.h"
#include "support/fuzz_check.h"
#include <FreeImage.h>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<unsigned char> exact(data, data + size);
    static const FREE_IMAGE_FORMAT formats[] = {FIF_PCX, FIF_TARGA, FIF_J2K, FIF_JP2, FIF_PSD, FIF_RAS, FIF_ICO};
    for (const FREE_IMAGE_FORMAT fif : formats) {
        std::string why;
        FUZZ_CHECK(kiv::freeimage_reads_layout(fif, exact.data(), exact.size(), why) == why.empty());
        const kiv::palette_mend mend = kiv::mend_palette(fif, exact.data(), exact.size());
        FUZZ_CHECK(mend.bytes.size() <= exact.size() + 22 + 40 + 256 * 4);
        FUZZ_CHECK(mend.colours.empty() || mend.colours.size() == 256);
    }
    kiv::jpeg2000_components components;
    if (kiv::read_jpeg2000_components(exact.data(), exact.size(), components))
        FUZZ_CHECK(components.count > 0 && components.precision >= 1 && components.precision <= 128);
    kiv::kind_known_but_not_read(exact.data(), exact.size());
    std::string why;
    kiv::exr_channels_read(std::string(reinterpret_cast<const char*>(data), size), why);

    std::vector<unsigned char> tiff(exact);
    kiv::point_tiff_at_full_picture(tiff.data(), tiff.size());
    const std::size_t header = 16; // BigTIFF's first directory's place ends there
    if (size > header)
        FUZZ_CHECK(std::memcmp(tiff.data() + header, exact.data() + header, size - header) == 0);
    return 0;
}
