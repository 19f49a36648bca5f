#include "kiv/io/freeimage_refusals.h"
#include "kiv/base/load_reasons.h"
#include "kiv/io/bmp_raster_mends.h"
#include "kiv/io/byte_numbers.h"
#include "kiv/io/jpeg2000_layout.h"
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kiv {

namespace {

bool refuse(std::string& why, std::string reason)
{
    why = std::move(reason);
    return false;
}

std::string fewer_than_8_bits(unsigned bits)
{
    return load_reason_text(load_reason::unsupported_depth, {std::to_string(bits)});
}

// PCX: bits a sample (byte 3) in planes (byte 65). Its reader takes 1 bit in
// 1 or 4 planes and 8 bits in 1 or 3; of others it reads nothing, or makes
// a picture it never fills.
bool pcx_read(const unsigned char* p, std::size_t size, std::string& why)
{
    if (size < 128)
        return true;
    const unsigned bits = p[3], planes = p[65];
    if ((bits == 1 && (planes == 1 || planes == 4)) || (bits == 8 && (planes == 1 || planes == 3)))
        return true;
    return refuse(why, bits * planes < 8 ? fewer_than_8_bits(bits * planes) : load_reason_text(load_reason::undecodable));
}

// TGA: 8 bits a pixel for palette and grey pictures (types 1, 3, 9, 11),
// 15 to 32 for colour (2, 10); its reader gives no picture and no word for
// any other pairing, such as grey with alpha.
bool tga_read(const unsigned char* p, std::size_t size, std::string& why)
{
    if (size < 18)
        return true;
    const unsigned type = p[2], depth = p[16];
    const bool indexed_or_grey = type == 1 || type == 3 || type == 9 || type == 11;
    const bool colour = type == 2 || type == 10;
    if ((indexed_or_grey && depth == 8) || (colour && (depth == 15 || depth == 16 || depth == 24 || depth == 32)))
        return true;
    return refuse(why, load_reason_text(load_reason::undecodable));
}

bool jpeg2000_read(const unsigned char* p, std::size_t size, std::string& why)
{
    jpeg2000_components found;
    if (!read_jpeg2000_components(p, size, found))
        return true; // its reader says what is wrong with it
    if (!found.same_layout)
        return refuse(why, load_reason_text(load_reason::components_differ));
    if (found.count != 1 && found.count != 3 && found.count != 4)
        return refuse(why, load_reason_text(load_reason::component_count, {std::to_string(found.count)}));
    return true;
}

// Photoshop: an indexed picture (mode 2) holds its 256 colours in the
// colour mode data; without them its reader shows the indices as grey.
bool psd_read(const unsigned char* p, std::size_t size, std::string& why)
{
    if (size < 30 || std::memcmp(p, "8BPS", 4) != 0)
        return true;
    if (be16(p + 24) == 2 && be32(p + 26) != 768)
        return refuse(why, load_reason_text(load_reason::header_damaged));
    return true;
}

} // namespace

bool freeimage_reads_layout(FREE_IMAGE_FORMAT fif, const unsigned char* data, std::size_t size, std::string& why)
{
    switch (fif) {
    case FIF_PCX: return pcx_read(data, size, why);
    case FIF_TARGA: return tga_read(data, size, why);
    case FIF_J2K:
    case FIF_JP2: return jpeg2000_read(data, size, why);
    case FIF_PSD: return psd_read(data, size, why);
    // Its reader scrambles the pixels of 32 bits.
    case FIF_RAS:
        return is_32_bit_sun_raster(data, size) ? refuse(why, load_reason_text(load_reason::undecodable)) : true;
    // Its reader here reads no file, not even one its writer made.
    case FIF_JXR: return refuse(why, load_reason_text(load_reason::kind_not_read, {FreeImage_GetFormatFromFIF(FIF_JXR)}));
    default: return true;
    }
}

std::string kind_known_but_not_read(const unsigned char* data, std::size_t size)
{
    // "P7" and a blank: netpbm's PAM, whose header names its tuple type.
    if (size >= 3 && data[0] == 'P' && data[1] == '7' && (data[2] == '\n' || data[2] == ' ' || data[2] == '\r'))
        return "PAM";
    return {};
}

bool exr_channels_read(const std::string& first_message, std::string& why)
{
    // "Warning: loading color model G/R as Y color model": the channels it
    // found, none of which it shows unless one is grey.
    const std::string before = "loading color model ", after = " as Y color model";
    const std::size_t start = first_message.find(before);
    const std::size_t end = first_message.find(after);
    if (start == std::string::npos || end == std::string::npos || end < start + before.size())
        return true;
    const std::string model = first_message.substr(start + before.size(), end - start - before.size());
    std::string listed;
    std::size_t from = 0;
    bool grey = false;
    while (from <= model.size()) {
        const std::size_t slash = std::min(model.find('/', from), model.size());
        const std::string channel = model.substr(from, slash - from);
        grey = grey || channel == "Y";
        listed += (listed.empty() ? "" : ", ") + channel;
        from = slash + 1;
    }
    return grey ? true : refuse(why, load_reason_text(load_reason::channels_not_read, {listed}));
}

} // namespace kiv
