// The check of where a TIFF's strips lie, on TIFFs libtiff always opens:
// the input's first bytes choose the byte order, classic or BigTIFF, the
// compression, the picture's size (small, or up to 32768 pixels wide and
// strips of 32768 rows, for a gigabyte of pixels a strip) and every strip's
// place and byte count;
// the rest is the data, then the directory, the strips' counts and, last,
// their places, as libtiff lays a file out. The check reads inside the file only
// and says why whenever it refuses, also with the file's end zeroed as a
// copy still being written leaves it. Strips of raw pixels that lie apart,
// each holding its own rows, before the directory, are always taken. One
// input takes at most 10 seconds, and 64 MB at once, whatever picture it names: the
// check costs what the bytes it reads do.
#include "kiv/io/format_coverage.h"
#include "support/fuzz_check.h"
#include "support/fuzz_limits.h"
#include <FreeImage.h>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct writer {
    std::vector<unsigned char> b;
    bool big_endian;
    void put(std::uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<unsigned char>(v >> (8 * (big_endian ? n - 1 - i : i))));
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz_support::bound_one_input(argc, argv, 10, 64);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::size_t control = 6;
    if (size < control)
        return 0;
    const bool big_endian = data[0] & 1, big = data[0] & 2;
    static const std::uint16_t compressions[] = {1, 32773, 8, 5};
    const std::uint16_t compression = compressions[(data[0] >> 2) & 3];
    const bool large = data[0] & 16;
    const std::uint32_t strips = data[1] % 16 + 1, rows = (data[2] % 8 + 1) * (large ? 4096 : 1);
    const std::uint32_t width = (data[3] % 32 + 1) * (large ? 1024 : 1);
    const std::uint32_t height = strips * rows - data[4] % rows;
    const std::size_t zeros = data[5] % 16;
    const std::size_t places_end = control + 4 * strips;
    if (size < places_end)
        return 0;
    const std::uint8_t* places = data + control;
    const std::uint8_t* body = data + places_end;
    const std::size_t body_bytes = size - places_end;

    writer w{{}, big_endian};
    const int offset_bytes = big ? 8 : 4;
    const std::uint64_t header = big ? 16 : 8;
    w.b.push_back(big_endian ? 'M' : 'I');
    w.b.push_back(big_endian ? 'M' : 'I');
    w.put(big ? 43 : 42, 2);
    if (big) {
        w.put(8, 2);
        w.put(0, 2);
    }
    const std::uint64_t directory = (header + body_bytes + 1) & ~std::uint64_t(1);
    w.put(directory, offset_bytes);
    w.b.insert(w.b.end(), body, body + body_bytes);
    w.b.resize(directory, 0);
    // Each strip: a place in the data (or one byte past it) and a count.
    std::vector<std::uint64_t> offset(strips), count(strips);
    for (std::uint32_t s = 0; s < strips; ++s) {
        const std::uint64_t room = body_bytes + 1;
        offset[s] = header + (std::uint64_t(places[4 * s]) << 8 | places[4 * s + 1]) % room;
        count[s] = (std::uint64_t(places[4 * s + 2]) << 8 | places[4 * s + 3]) % room + 1;
    }
    const std::uint64_t entries = 10;
    const std::uint64_t arrays = directory + (big ? 8 : 2) + entries * (big ? 20 : 12) + offset_bytes;
    // Values that fit sit at the start of their field; else the field holds their place.
    const auto entry = [&](std::uint16_t tag, std::uint16_t type, const std::vector<std::uint64_t>& values,
                           std::uint64_t place) {
        w.put(tag, 2);
        w.put(type, 2);
        w.put(values.size(), offset_bytes);
        const int bytes = type == 3 ? 2 : 4;
        if (values.size() * std::uint64_t(bytes) <= std::uint64_t(offset_bytes)) {
            for (const std::uint64_t v : values)
                w.put(v, bytes);
            w.put(0, offset_bytes - bytes * int(values.size()));
        } else {
            w.put(place, offset_bytes);
        }
    };
    const bool out_of_line = strips * 4 > std::uint64_t(offset_bytes);
    w.put(entries, big ? 8 : 2);
    entry(256, 3, {width}, 0);
    entry(257, height > 65535 ? 4 : 3, {height}, 0);
    entry(258, 3, {8}, 0);
    entry(259, 3, {compression}, 0);
    entry(262, 3, {1}, 0);
    entry(273, 4, offset, arrays + 4 * strips);
    entry(277, 3, {1}, 0);
    entry(278, 3, {rows}, 0);
    entry(279, 4, count, arrays);
    entry(284, 3, {1}, 0);
    w.put(0, offset_bytes);
    if (out_of_line) {
        for (const std::uint64_t c : count)
            w.put(c, 4);
        for (const std::uint64_t o : offset)
            w.put(o, 4);
    }

    std::string why;
    const bool covered = kiv::format_data_covers_picture(FIF_TIFF, w.b.data(), w.b.size(), why);
    FUZZ_CHECK(covered == why.empty());
    // Raw strips apart from each other, each its own rows' bytes.
    if (compression == 1) {
        std::vector<std::uint32_t> order(strips);
        for (std::uint32_t s = 0; s < strips; ++s)
            order[s] = s;
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return offset[a] < offset[b]; });
        bool apart = true, whole = true;
        for (std::uint32_t i = 0; i < strips; ++i) {
            const std::uint32_t s = order[i];
            const std::uint64_t own = std::uint64_t(width) * std::min(rows, height - s * rows);
            whole = whole && count[s] == own && offset[s] + count[s] <= header + body_bytes;
            apart = apart && (i == 0 || offset[order[i - 1]] + count[order[i - 1]] <= offset[s]);
        }
        if (apart && whole)
            FUZZ_CHECK(covered);
    }
    std::vector<unsigned char> writing(w.b);
    std::fill(writing.end() - std::ptrdiff_t(std::min(zeros, writing.size())), writing.end(), 0);
    why.clear();
    FUZZ_CHECK(kiv::format_data_covers_picture(FIF_TIFF, writing.data(), writing.size(), why) == why.empty());
    return 0;
}
