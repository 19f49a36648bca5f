/*
 * Locates the codestream in JPEG 2000 data, reads component count and depth from its size marker,
 * and scales decoded samples up to their bitmap's full range. The component reader relies on the
 * codestream finder for its start offset, then checks the remaining bytes before each read. The
 * stretching works in place on a FreeImage bitmap and needs the precision passed in; running it
 * twice would brighten the picture twice.
 */
#include "kiv/io/jpeg2000_layout.h"
#include "kiv/io/byte_numbers.h"
#include <FreeImage.h>
#include <algorithm>
#include <cstring>

namespace kiv {

namespace {

template <class Sample>
void stretch(FIBITMAP* bitmap, unsigned samples, std::uint32_t largest, std::uint32_t full)
{
    const unsigned width = FreeImage_GetWidth(bitmap), height = FreeImage_GetHeight(bitmap);
    for (unsigned y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<Sample*>(FreeImage_GetScanLine(bitmap, int(y)));
        for (unsigned i = 0; i < width * samples; ++i) {
            // Clamping keeps the result within full, so the cast back to Sample cannot wrap.
            const std::uint32_t v = std::min<std::uint32_t>(row[i], largest);
            // Adding half the divisor rounds to nearest: at 12 bits, 2048 becomes (2048 * 65535 +
            // 2047) / 4095 = 32776.
            row[i] = Sample((v * std::uint64_t(full) + largest / 2) / largest);
        }
    }
}

} // namespace

bool find_jpeg2000_codestream(const unsigned char* p, std::size_t size, std::size_t& at, std::size_t& end)
{
    if (size >= 4 && p[0] == 0xff && p[1] == 0x4f && p[2] == 0xff && p[3] == 0x51) {
        at = 0;
        end = size;
        return true;
    }
    std::size_t box = 0;
    while (box + 8 <= size) {
        std::uint64_t length = be32(p + box);
        std::size_t header = 8;
        if (length == 1) {
            if (box + 16 > size)
                return false;
            length = std::uint64_t(be32(p + box + 8)) << 32 | be32(p + box + 12);
            header = 16;
        } else if (length == 0) {
            length = size - box; // to the end of the file
        }
        // Every box passed over thus moves the walk on by at least its header, so the loop ends.
        if (length < header)
            return false;
        if (std::memcmp(p + box + 4, "jp2c", 4) == 0) {
            at = box + header;
            end = box + std::size_t(std::min<std::uint64_t>(length, size - box));
            return true;
        }
        // Compared by subtraction, since box + length could overflow with a 64-bit length.
        if (length > size - box)
            return false;
        box += std::size_t(length);
    }
    return false;
}

bool read_jpeg2000_components(const unsigned char* p, std::size_t size, jpeg2000_components& found)
{
    std::size_t at = 0, end = 0;
    if (!find_jpeg2000_codestream(p, size, at, end) || at > size || size - at < 4 + 38)
        return false;
    const unsigned char* siz = p + at + 2;
    if (siz[0] != 0xff || siz[1] != 0x51)
        return false;
    const std::uint32_t count = be16(siz + 38);
    if (count == 0 || size - at - 4 - 38 < std::size_t(count) * 3)
        return false;
    const unsigned char* component = siz + 40;
    found.count = int(count);
    // The low seven bits hold the depth less one, the top bit the sign: 0x0b and 0x8b both give
    // 12.
    found.precision = (component[0] & 0x7f) + 1;
    found.same_layout = true;
    for (std::uint32_t c = 1; c < count; ++c)
        found.same_layout = found.same_layout && std::memcmp(component + 3 * c, component, 3) == 0;
    return true;
}

void stretch_jpeg2000_samples(FIBITMAP* bitmap, int precision)
{
    // Depths of 8 and 16 already fill their samples.
    if (!bitmap || precision <= 0 || precision >= 16 || precision == 8)
        return;
    const std::uint32_t largest = (std::uint32_t(1) << precision) - 1;
    switch (FreeImage_GetImageType(bitmap)) {
    case FIT_UINT16: stretch<std::uint16_t>(bitmap, 1, largest, 65535); break;
    case FIT_RGB16: stretch<std::uint16_t>(bitmap, 3, largest, 65535); break;
    case FIT_RGBA16: stretch<std::uint16_t>(bitmap, 4, largest, 65535); break;
    case FIT_BITMAP:
        if (precision > 8)
            break;
        // Only the palette changes here, the pixels keep their indices: at 4 bits, entry 7 becomes
        // (7 * 255 + 7) / 15 = 119.
        if (FreeImage_GetBPP(bitmap) == 8) { // grey, through a palette of i for i
            RGBQUAD* palette = FreeImage_GetPalette(bitmap);
            for (std::uint32_t i = 0; palette && i <= largest; ++i) {
                const auto v = BYTE((i * 255 + largest / 2) / largest);
                palette[i] = RGBQUAD{v, v, v, 0};
            }
        } else {
            stretch<BYTE>(bitmap, FreeImage_GetBPP(bitmap) / 8, largest, 255);
        }
        break;
    default: break;
    }
}

} // namespace kiv
