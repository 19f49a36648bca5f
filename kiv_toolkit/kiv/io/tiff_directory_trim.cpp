#include "kiv/io/tiff_directory_trim.h"
#include "kiv/io/tiff_numbers.h"
#include "kiv/io/picture_limits.h"
#include "kiv/base/load_reasons.h"
#include <algorithm>
#include <cstring>
#include <limits>

namespace kiv {

namespace {

// The tags libtiff or FreeImage read to decode the pixels, their colours,
// the profile and the resolution.
bool describes_picture(std::uint32_t tag)
{
    static const std::uint16_t kept[] = {
        254,   255,   256,   257,   258,   259,   262,   263,   266,   273,   274,   277,   278,   279,   280,
        281,   282,   283,   284,   290,   291,   292,   293,   296,   301,   317,   318,   319,   320,   321,
        322,   323,   324,   325,   332,   334,   336,   338,   339,   340,   341,   342,   347,   512,   513,
        514,   515,   517,   518,   519,   520,   521,   529,   530,   531,   532,   32995, 32996, 32997, 32998,
        34675, 50674};
    return std::binary_search(std::begin(kept), std::end(kept), tag);
}

constexpr std::uint32_t tag_icc_profile = 34675;

// Bytes of one value of a field type; 0 for a type libtiff does not know.
std::uint64_t type_bytes(std::uint32_t type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;   // BYTE, ASCII, SBYTE, UNDEFINED
    case 3: case 8: return 2;                   // SHORT, SSHORT
    case 4: case 9: case 11: case 13: return 4; // LONG, SLONG, FLOAT, IFD
    case 5: case 10: case 12: case 16: case 17: case 18: return 8; // RATIONALs, DOUBLE, LONG8s, IFD8
    default: return 0;
    }
}

// Strip and tile positions and sizes, which libtiff holds as 64-bit numbers.
bool unit_table(std::uint32_t tag)
{
    return tag == 273 || tag == 279 || tag == 324 || tag == 325;
}

std::uint64_t saturated_product(std::uint64_t a, std::uint64_t b)
{
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a)
        return std::numeric_limits<std::uint64_t>::max();
    return a * b;
}

std::uint64_t saturated_sum(std::uint64_t a, std::uint64_t b)
{
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::string megabytes(std::uint64_t bytes)
{
    return std::to_string(bytes >> 20);
}

} // namespace

bool trim_tiff_directory(unsigned char* data, std::size_t size, std::string& why)
{
    if (size < 8 || !((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M')))
        return true;
    const tiff_numbers r{data, size, data[0] == 'M'};
    const std::uint64_t version = r.get(2, 2);
    if (version != 42 && (version != 43 || size < 16))
        return true;
    const bool big = version == 43;
    const int count_bytes = big ? 8 : 2, entry_bytes = big ? 20 : 12, offset_bytes = big ? 8 : 4;
    const std::uint64_t directory = r.get(big ? 8 : 4, offset_bytes);
    if (directory < std::uint64_t(big ? 16 : 8)) { // inside the file's header
        why = load_reason_text(load_reason::header_damaged);
        return false;
    }
    if (directory > size || size - directory < std::uint64_t(count_bytes))
        return true;
    const std::uint64_t entries = r.get(std::size_t(directory), count_bytes);
    const std::uint64_t room = size - directory - std::uint64_t(count_bytes);
    if (entries > room / std::uint64_t(entry_bytes) || room - entries * std::uint64_t(entry_bytes) < std::uint64_t(offset_bytes))
        return true; // cut inside its directory: libtiff says so

    const std::size_t first = std::size_t(directory) + std::size_t(count_bytes);
    std::uint64_t width = 0, height = 0, samples = 1, bits = 1;
    std::uint64_t kept_bytes = 0, icc_bytes = 0;
    std::size_t kept = 0;
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::size_t at = first + std::size_t(i) * std::size_t(entry_bytes);
        const auto tag = std::uint32_t(r.get(at, 2));
        const auto type = std::uint32_t(r.get(at + 2, 2));
        // No writer stores a field of type 0: an entry whose type (and then
        // tag) is zeros is the end of a directory still being written, and
        // what it held (a predictor, the strips' layout) is lost.
        if (type == 0) {
            why = load_reason_text(load_reason::header_damaged);
            return false;
        }
        if (!describes_picture(tag))
            continue;
        const std::uint64_t count = r.get(at + 4, big ? 8 : 4);
        const std::size_t value = at + (big ? 12 : 8);
        const std::uint64_t bytes = saturated_product(count, unit_table(tag) ? 8 : type_bytes(type));
        kept_bytes = saturated_sum(kept_bytes, bytes);
        if (tag == tag_icc_profile)
            icc_bytes = std::max(icc_bytes, bytes);
        // The picture's size from values held in the entry itself.
        const bool short_value = type == 3;
        const auto first_value = [&] { return short_value ? r.get(value, 2) : r.get(value, 4); };
        if ((type == 3 || type == 4) && count >= 1) {
            if (tag == 256)
                width = first_value();
            else if (tag == 257)
                height = first_value();
            else if (tag == 277)
                samples = first_value();
            else if (tag == 258) // held elsewhere (three samples or more): taken as 16
                bits = count * (short_value ? 2 : 4) <= std::uint64_t(big ? 8 : 4) ? first_value() : 16;
        }
        if (kept != i)
            std::memmove(data + first + kept * std::size_t(entry_bytes), data + at, std::size_t(entry_bytes));
        ++kept;
    }
    if (kept != entries) {
        const std::uint64_t next = r.get(first + std::size_t(entries) * std::size_t(entry_bytes), offset_bytes);
        r.put(std::size_t(directory), count_bytes, kept);
        r.put(first + kept * std::size_t(entry_bytes), offset_bytes, next);
    }

    if (icc_bytes >= max_icc_profile_bytes) {
        why = icc_profile_too_large(icc_bytes);
        return false;
    }
    // A sixteenth of the picture and a fixed margin: real profiles, colour
    // maps and strip tables stay far below it, and every reader that opens
    // the file (one on each worker) holds it, twice while it reads it. A
    // picture too large to be decoded gives no allowance: the file is refused
    // for its size once the libraries have read what is left.
    const std::uint64_t pixel_bytes =
        (saturated_product(std::max<std::uint64_t>(1, samples), std::max<std::uint64_t>(1, bits)) + 7) / 8;
    std::string unfit;
    const bool fits = width <= std::uint64_t(max_picture_pixels) && height <= std::uint64_t(max_picture_pixels) &&
                      pixel_bytes <= 1024 && picture_fits(std::int64_t(width), std::int64_t(height), int(pixel_bytes), unfit);
    const std::uint64_t picture = fits ? width * height * pixel_bytes : 0;
    const std::uint64_t allowance = picture / 16 + (std::uint64_t(8) << 20);
    if (kept_bytes > allowance && !fits) {
        why = unfit.empty() ? load_reason_text(load_reason::no_picture_size) : unfit;
        return false;
    }
    if (kept_bytes > allowance) {
        why = load_reason_text(load_reason::tags_too_large,
                               {megabytes(kept_bytes), std::to_string(width), std::to_string(height)});
        return false;
    }
    return true;
}

} // namespace kiv
