#include "kiv/io/palette_mends.h"
#include "kiv/io/byte_numbers.h"
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kiv {

namespace {

// The icon's first picture (the one its reader takes) as the only one, its
// palette filled up to 256 entries with black.
palette_mend mend_icon(const unsigned char* p, std::size_t size)
{
    palette_mend mend;
    if (size < 22 || le16(p + 4) == 0)
        return mend;
    const std::uint32_t offset = le32(p + 18);
    if (offset > size || size - offset < 40)
        return mend;
    const unsigned char* info = p + offset;
    const std::uint32_t header = le32(info), bits = le16(info + 14), used = le32(info + 32);
    if (bits != 8 || used == 0 || used >= 256 || header < 40 || header > size - offset)
        return mend;
    const std::size_t palette = std::size_t(offset) + header;
    const std::size_t rest = palette + std::size_t(used) * 4; // the pixels and the mask
    const std::size_t kept = rest < size ? size - rest : 0;
    std::vector<unsigned char>& out = mend.bytes;
    out.assign(22 + 40 + 256 * 4, 0);
    std::memcpy(out.data(), p, 6);
    out[4] = 1; // one picture
    out[5] = 0;
    std::memcpy(out.data() + 6, p + 6, 16);
    put_le32(out.data() + 6 + 8, std::uint32_t(40 + 256 * 4 + kept));
    put_le32(out.data() + 6 + 12, 22);
    std::memcpy(out.data() + 22, info, 40);
    put_le32(out.data() + 22 + 0, 40);
    put_le32(out.data() + 22 + 32, 0); // all 256 entries
    if (palette < size)
        std::memcpy(out.data() + 62, p + palette, std::min(std::size_t(used) * 4, size - palette));
    out.insert(out.end(), p + size - kept, p + size);
    return mend;
}

// An 8-bit Sun raster file's colour map of 256 reds, greens and blues taken
// out: its reader reads the rest as grey, which the map then colours.
palette_mend mend_sun_raster(const unsigned char* p, std::size_t size)
{
    palette_mend mend;
    constexpr std::size_t header = 32, map = 3 * 256;
    if (size < header || be32(p) != 0x59a66a95u || be32(p + 12) != 8 || be32(p + 24) != 1 || be32(p + 28) != map)
        return mend;
    mend.bytes.assign(p, p + header);
    std::memset(mend.bytes.data() + 24, 0, 8); // no map
    // A map cut short leaves no pixels: its reader then runs out.
    if (size < header + map)
        return mend;
    mend.bytes.insert(mend.bytes.end(), p + header + map, p + size);
    mend.colours.resize(256);
    for (std::size_t i = 0; i < 256; ++i)
        mend.colours[i] = RGBQUAD{p[header + 512 + i], p[header + 256 + i], p[header + i], 0};
    return mend;
}

// An indexed Photoshop file's 256 reds, greens and blues from its colour
// mode data, which its reader takes only when a resource counts them.
palette_mend mend_photoshop(const unsigned char* p, std::size_t size)
{
    palette_mend mend;
    if (size < 30 + 768 || std::memcmp(p, "8BPS", 4) != 0 || p[24] != 0 || p[25] != 2 || be32(p + 26) != 768)
        return mend;
    mend.colours.resize(256);
    for (std::size_t i = 0; i < 256; ++i)
        mend.colours[i] = RGBQUAD{p[30 + 512 + i], p[30 + 256 + i], p[30 + i], 0};
    return mend;
}

} // namespace

palette_mend mend_palette(FREE_IMAGE_FORMAT fif, const unsigned char* data, std::size_t size)
{
    switch (fif) {
    case FIF_ICO: return mend_icon(data, size);
    case FIF_RAS: return mend_sun_raster(data, size);
    case FIF_PSD: return mend_photoshop(data, size);
    default: return {};
    }
}

void apply_palette(FIBITMAP* bitmap, const palette_mend& mend)
{
    if (!bitmap || mend.colours.empty() || FreeImage_GetImageType(bitmap) != FIT_BITMAP || FreeImage_GetBPP(bitmap) != 8)
        return;
    RGBQUAD* palette = FreeImage_GetPalette(bitmap);
    const std::size_t n = std::min<std::size_t>(mend.colours.size(), FreeImage_GetColorsUsed(bitmap));
    if (palette)
        std::copy(mend.colours.begin(), mend.colours.begin() + std::ptrdiff_t(n), palette);
}

} // namespace kiv
