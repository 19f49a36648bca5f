#include "kiv/io/format_coverage_detail.h"
#include "kiv/io/tiff_inflate.h"
#include <algorithm>
#include <memory>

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

// The directory at `at`, the data of its entries that does not fit in them,
// and where it keeps the units' places; empty when the directory cannot be
// followed (libtiff read it, so that is rare, and the check is then left to
// the readers).
struct directory_view {
    std::vector<byte_range> ranges;
    bool big_endian = false;
    std::uint64_t places_at = 0, place_bytes = 0, places = 0; // place_bytes 0: not found
};

directory_view read_directory(const unsigned char* p, std::size_t size, std::uint64_t at)
{
    directory_view view;
    if (size < 16 || !((p[0] == 'I' && p[1] == 'I') || (p[0] == 'M' && p[1] == 'M')))
        return view;
    const bool big_endian = view.big_endian = p[0] == 'M';
    const auto get = [&](std::uint64_t place, int bytes) {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= std::uint64_t(p[place + std::uint64_t(big_endian ? bytes - 1 - i : i)]) << (8 * i);
        return v;
    };
    const bool big = get(2, 2) == 43;
    const int count_bytes = big ? 8 : 2, entry_bytes = big ? 20 : 12, offset_bytes = big ? 8 : 4;
    if (at > size || size - at < std::uint64_t(count_bytes))
        return view;
    const std::uint64_t entries = get(at, count_bytes);
    // The directory the decoder reads holds only the tags of its picture.
    if (entries > 4096 || (size - at - count_bytes) / entry_bytes < entries)
        return view;
    const std::uint64_t end = at + count_bytes + entries * entry_bytes + offset_bytes;
    view.ranges.push_back({at, end});
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::uint64_t entry = at + count_bytes + i * entry_bytes;
        const std::uint32_t tag = std::uint32_t(get(entry, 2));
        const std::uint64_t unit = type_bytes(std::uint32_t(get(entry + 2, 2)));
        const std::uint64_t count = get(entry + 4, offset_bytes);
        if (unit == 0 || count > (std::uint64_t(1) << 40))
            continue;
        std::uint64_t data = entry + 4 + offset_bytes;
        if (unit * count > std::uint64_t(offset_bytes)) {
            data = get(data, offset_bytes);
            view.ranges.push_back({data, data + unit * count});
        }
        if ((tag == 273 || tag == 324) && (unit == 2 || unit == 4 || unit == 8)) {
            view.places_at = data;
            view.place_bytes = unit;
            view.places = count;
        }
    }
    return view;
}

// Whether a unit's own data ends within `room` bytes of its place, for data
// stored as it is, PackBits and deflate; data of other kinds is taken to
// end there.
class unit_ends {
public:
    unit_ends(const unsigned char* p, unsigned compression) : p_(p), compression_(compression) {}

    bool within(const tiff_unit& u, std::uint64_t room)
    {
        switch (compression_) {
        case 1: return u.decoded <= room;
        case 32773: return packbits_within(p_ + u.offset, room, u.decoded);
        case 8: case 32946: {
            if (u.decoded == 0)
                return true;
            // A deflate stream gives 1032 bytes for each of its own at most
            // (a match of 258 bytes in two bits): one far shorter than its
            // unit cannot fill it, and is not decoded to learn so.
            if (u.decoded / most_inflated > room)
                return false;
            if (!inflater_)
                inflater_ = std::make_unique<unit_inflater>();
            return inflater_->ends(p_ + u.offset, std::size_t(room), std::size_t(u.decoded), std::size_t(u.decoded)) ==
                   inflate_result::whole;
        }
        default: return true;
        }
    }

private:
    // A byte n below 128: the next n + 1 bytes as they are; above 128: the
    // next byte 257 - n times; 128: nothing.
    static bool packbits_within(const unsigned char* p, std::uint64_t room, std::uint64_t bytes)
    {
        std::uint64_t at = 0, given = 0;
        while (given < bytes) {
            if (at >= room)
                return false;
            const unsigned n = p[at++];
            if (n == 128)
                continue;
            given += n < 128 ? n + 1u : 257u - n;
            at += n < 128 ? n + 1u : 1u;
        }
        return at <= room;
    }

    static constexpr std::uint64_t most_inflated = 1032;

    const unsigned char* p_;
    unsigned compression_;
    std::unique_ptr<unit_inflater> inflater_;
};

// Zeros at the end of a file whose units' places were written last take
// the high bytes of the last place they reach into (in a big-endian file
// its low ones): the unit then names another's place or data, and its own
// data lies unnamed where the place's other bytes still point, right after
// another unit's data and filling the room up to what follows. A writer
// that names data twice, or lets a count run past its unit, leaves no such
// room.
bool place_taken_by_zeros(const unsigned char* p, std::size_t size, const directory_view& view,
                          const std::vector<tiff_unit>& in_order, const std::vector<tiff_unit>& sorted)
{
    if (view.place_bytes == 0 || view.places != in_order.size() || view.places_at >= size)
        return false;
    std::uint64_t zeros_from = size;
    while (zeros_from > 0 && p[zeros_from - 1] == 0)
        --zeros_from;
    const std::uint64_t w = view.place_bytes;
    if (zeros_from <= view.places_at || (zeros_from - view.places_at) / w >= view.places)
        return false;
    const std::uint64_t k = (zeros_from - view.places_at) / w, first_zero = zeros_from - view.places_at - k * w;
    if (first_zero == 0)
        return false; // a place of nothing but zeros lies in the header, refused as such
    std::uint64_t taken = 0; // the bits of the place the zeros took
    for (std::uint64_t j = first_zero; j < w; ++j)
        taken |= std::uint64_t(0xff) << (8 * (view.big_endian ? w - 1 - j : j));
    const tiff_unit moved = in_order[std::size_t(k)];
    const auto starts_before = [](const tiff_unit& u, std::uint64_t at) { return u.offset < at; };
    // Only a unit at another's place or inside its data was moved there.
    std::uint64_t reach = 0; // the furthest end of the other units that start before one
    std::size_t holding = 0; // the units whose data holds its place, itself among them
    bool skipped = false; // the moved unit, which may still cover part of its own data's place
    std::vector<std::uint64_t> reach_before(sorted.size() + 1);
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        reach_before[i] = reach;
        if (sorted[i].offset <= moved.offset && moved.offset < sorted[i].offset + sorted[i].bytes)
            ++holding;
        if (!skipped && sorted[i].offset == moved.offset && sorted[i].bytes == moved.bytes)
            skipped = true;
        else
            reach = std::max(reach, sorted[i].offset + sorted[i].bytes);
    }
    reach_before.back() = reach;
    if (holding < 2)
        return false;
    // The directory's ranges by where they start, with the furthest end of
    // those that start before each: what a room overlaps, and what follows
    // it, found by halving rather than by reading every range for each
    // unit.
    std::vector<byte_range> ranges = view.ranges;
    std::sort(ranges.begin(), ranges.end(), [](const byte_range& a, const byte_range& b) { return a.from < b.from; });
    std::vector<std::uint64_t> reach_of_ranges(ranges.size() + 1, 0);
    for (std::size_t i = 0; i < ranges.size(); ++i)
        reach_of_ranges[i + 1] = std::max(reach_of_ranges[i], ranges[i].to);
    const auto range_starts_before = [](const byte_range& r, std::uint64_t at) { return r.from < at; };
    for (const tiff_unit& before : sorted) {
        const std::uint64_t from = before.offset + before.bytes, to = from + moved.bytes;
        if (from == moved.offset || (from & ~taken) != moved.offset || to > size || to < from)
            continue;
        // Nothing named in the room; what follows starts right after it.
        const std::size_t next = std::size_t(std::lower_bound(sorted.begin(), sorted.end(), from, starts_before) - sorted.begin());
        if (reach_before[next] > from || (next < sorted.size() && sorted[next].offset < to))
            continue;
        std::uint64_t follows = next < sorted.size() ? sorted[next].offset : size;
        const std::size_t after = std::size_t(std::lower_bound(ranges.begin(), ranges.end(), to, range_starts_before) -
                                              ranges.begin());
        const bool named = reach_of_ranges[after] > from; // a range that starts before the room's end reaches into it
        if (after < ranges.size())
            follows = std::min(follows, ranges[after].from);
        if (!named && follows - to < 16)
            return true;
    }
    return false;
}

} // namespace

bool tiff_units_apart(const unsigned char* p, std::size_t size, std::uint64_t directory, std::vector<tiff_unit> units,
                      unsigned compression)
{
    const std::vector<tiff_unit> in_order = units;
    // Writers name one unit's data again for a unit of the same pixels (the
    // same place), and some round a count up past its unit's data into the
    // next one's; no writer starts a unit inside data another unit needs.
    std::sort(units.begin(), units.end(),
              [](const tiff_unit& a, const tiff_unit& b) { return a.offset < b.offset; });
    unit_ends ends(p, compression);
    std::uint64_t reach = 0; // the furthest end of the units that start before this one
    std::size_t reaching = 0; // the unit that ends there
    for (std::size_t i = 0; i < units.size();) {
        if (units[i].offset < reach) {
            if (!ends.within(units[reaching], units[i].offset - units[reaching].offset))
                return false;
            reach = units[i].offset; // what ran on past it was never its own
        }
        std::size_t same = i;
        for (; same < units.size() && units[same].offset == units[i].offset; ++same)
            if (units[same].offset + units[same].bytes > reach) {
                reach = units[same].offset + units[same].bytes;
                reaching = same;
            }
        i = same;
    }
    const directory_view view = read_directory(p, size, directory);
    const auto starts_before = [](const tiff_unit& u, std::uint64_t at) { return u.offset < at; };
    for (const byte_range& r : view.ranges) {
        const auto first = std::lower_bound(units.begin(), units.end(), r.from, starts_before);
        if (first != units.end() && first->offset < r.to)
            return false;
    }
    return !place_taken_by_zeros(p, size, view, in_order, units);
}

} // namespace kiv::coverage
