#include "kiv/io/format_coverage_detail.h"
#include <algorithm>

namespace kiv::coverage {

namespace {

// Bytes of one value of a field type; 0 for a type no reader knows.
std::uint64_t type_bytes(std::uint32_t type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: case 16: case 17: case 18: return 8;
    default: return 0;
    }
}

struct byte_range {
    std::uint64_t from, to;
};

// The directory at `at` and the data of its entries that does not fit in
// them; empty when the directory cannot be followed (libtiff read it, so
// that is rare, and the check is then left to the readers).
std::vector<byte_range> directory_ranges(const unsigned char* p, std::size_t size, std::uint64_t at)
{
    if (size < 16 || !((p[0] == 'I' && p[1] == 'I') || (p[0] == 'M' && p[1] == 'M')))
        return {};
    const bool big_endian = p[0] == 'M';
    const auto get = [&](std::uint64_t place, int bytes) {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= std::uint64_t(p[place + std::uint64_t(big_endian ? bytes - 1 - i : i)]) << (8 * i);
        return v;
    };
    const bool big = get(2, 2) == 43;
    const int count_bytes = big ? 8 : 2, entry_bytes = big ? 20 : 12, offset_bytes = big ? 8 : 4;
    if (at > size || size - at < std::uint64_t(count_bytes))
        return {};
    const std::uint64_t entries = get(at, count_bytes);
    // The directory the decoder reads holds only the tags of its picture.
    if (entries > 4096 || (size - at - count_bytes) / entry_bytes < entries)
        return {};
    const std::uint64_t end = at + count_bytes + entries * entry_bytes + offset_bytes;
    std::vector<byte_range> ranges{{at, end}};
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::uint64_t entry = at + count_bytes + i * entry_bytes;
        const std::uint64_t unit = type_bytes(std::uint32_t(get(entry + 2, 2)));
        const std::uint64_t count = get(entry + 4, offset_bytes);
        if (unit == 0 || count > (std::uint64_t(1) << 40))
            continue;
        if (unit * count > std::uint64_t(offset_bytes)) {
            const std::uint64_t from = get(entry + 4 + offset_bytes, offset_bytes);
            ranges.push_back({from, from + unit * count});
        }
    }
    return ranges;
}

} // namespace

bool tiff_units_apart(const unsigned char* p, std::size_t size, std::uint64_t directory, std::vector<tiff_unit> units)
{
    // Writers name one unit's data again for a unit of the same pixels (the
    // same place); no writer starts a unit inside another's data.
    std::sort(units.begin(), units.end(),
              [](const tiff_unit& a, const tiff_unit& b) { return a.offset < b.offset; });
    std::uint64_t reach = 0; // the furthest end of the units that start before this one
    std::uint64_t named_twice = 0; // the smallest unit whose place another names too
    for (std::size_t i = 0; i < units.size();) {
        if (units[i].offset < reach)
            return false;
        std::size_t same = i;
        for (; same < units.size() && units[same].offset == units[i].offset; ++same)
            reach = std::max(reach, units[same].offset + units[same].bytes);
        if (same - i > 1)
            for (std::size_t k = i; k < same; ++k)
                named_twice = named_twice ? std::min(named_twice, units[k].bytes) : units[k].bytes;
        i = same;
    }
    const std::vector<byte_range> ranges = directory_ranges(p, size, directory);
    const auto starts_before = [](const tiff_unit& u, std::uint64_t at) { return u.offset < at; };
    std::uint64_t directory_after = 0; // where the directory's first part after the units starts
    for (const byte_range& r : ranges) {
        const auto first = std::lower_bound(units.begin(), units.end(), r.from, starts_before);
        if (first != units.end() && first->offset < r.to)
            return false;
        if (r.from >= reach && (directory_after == 0 || r.from < directory_after))
            directory_after = r.from;
    }
    // An offset that lost its high bytes may land on another unit's place
    // exactly; its own data then lies unnamed between the units and the
    // directory written after them. A writer that names data twice leaves
    // no such room.
    return named_twice < 2 || directory_after < reach || directory_after - reach < named_twice;
}

} // namespace kiv::coverage
