/*
 * Follows the chain of directories from the header's link and stops at the first whose subfile
 * type marks neither a reduced copy nor a mask. Only the header's link is ever rewritten.
 */
#include "kiv/io/tiff_full_picture.h"
#include "kiv/io/tiff_numbers.h"
#include <cstdint>

namespace kiv {

namespace {

constexpr std::uint32_t tag_new_subfile_type = 254;
constexpr std::uint64_t reduced_or_mask = 1 | 4;
// More directories than any photo's file holds; a chain that loops ends here.
constexpr int most_directories = 64;

} // namespace

void point_tiff_at_full_picture(unsigned char* data, std::size_t size)
{
    if (size < 8 || !((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M')))
        return;
    const tiff_numbers r{data, size, data[0] == 'M'};
    const std::uint64_t version = r.get(2, 2);
    if (version != 42 && (version != 43 || size < 16))
        return;
    const bool big = version == 43;
    const int count_bytes = big ? 8 : 2, entry_bytes = big ? 20 : 12, offset_bytes = big ? 8 : 4;
    const std::uint64_t header_slot = big ? 8 : 4;
    const std::uint64_t first = r.get(header_slot, offset_bytes);
    std::uint64_t directory = first;
    // A link of 0 ends the chain, as does one into the header: below 8 in a classic file (4 + 4),
    // below 16 in a big one (8 + 8).
    for (int n = 0; n < most_directories && directory >= header_slot + std::uint64_t(offset_bytes); ++n) {
        if (directory > size || size - directory < std::uint64_t(count_bytes))
            return;
        const std::uint64_t entries = r.get(directory, count_bytes);
        const std::uint64_t room = size - directory - std::uint64_t(count_bytes);
        // Dividing the room keeps a huge count from overflowing the product. Past this test the
        // entries and the link after them lie inside the data.
        if (entries > room / std::uint64_t(entry_bytes) ||
            room - entries * std::uint64_t(entry_bytes) < std::uint64_t(offset_bytes))
            return;
        std::uint64_t kind = 0;
        for (std::uint64_t i = 0; i < entries; ++i) {
            const std::uint64_t at = directory + std::uint64_t(count_bytes) + i * std::uint64_t(entry_bytes);
            if (r.get(at, 2) != tag_new_subfile_type)
                continue;
            const std::uint64_t type = r.get(at + 2, 2);
            const std::uint64_t value = at + (big ? 12 : 8);
            // A short fills the first two bytes of its value field: four bytes read from a
            // big-endian 1 would give 65536, and the preview would pass for a full picture.
            kind = type == 3 ? r.get(value, 2) : type == 4 ? r.get(value, 4) : 0;
        }
        if ((kind & reduced_or_mask) == 0) {
            if (directory != first)
                r.put(std::size_t(header_slot), offset_bytes, directory);
            return;
        }
        directory = r.get(directory + std::uint64_t(count_bytes) + entries * std::uint64_t(entry_bytes), offset_bytes);
    }
}

} // namespace kiv
