#pragma once
// A TIFF of 16 rows of grey in four strips of four rows, laid out as
// writers leave strips that share data or run into each other: strips
// naming one block of data again, bytes between the strips' data and the
// directory (an older directory, another page's data), byte counts rounded
// up past a strip's own data into the next. Classic or BigTIFF,
// uncompressed or deflate; the directory after the data, as tiff_entries
// lays it out.
#include "support/tiff_entries.h"
#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <zlib.h>

namespace kiv_test {

struct strip_places_layout {
    int width = 16;
    int places[4] = {0, 1, 2, 3}; // the block of data each strip names
    bool deflate = false;
    bool big_tiff = false;
    int round_counts_to = 0; // each count rounded up to a multiple of this
    QByteArray between;      // bytes between the strips' data and the directory
    bool second_page = false; // `between` is the data of an 8 x 8 grey page whose directory follows the first's
};

inline int strip_places_sample(int x, int y)
{
    return (x * 37 + y * 101 + (x * y) % 23) & 0xff;
}

// The grey of pixel x, y as written: a strip shows the rows of the strip
// that named its block first.
inline int strip_places_shown(const strip_places_layout& l, int x, int y)
{
    const int strip = y / 4;
    const int first = int(std::find(std::begin(l.places), std::end(l.places), l.places[strip]) - std::begin(l.places));
    return strip_places_sample(x, 4 * first + y % 4);
}

inline QByteArray strip_places_tiff(const strip_places_layout& l)
{
    const auto le = [](QByteArray& b, std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            b.append(char((v >> (8 * i)) & 0xff));
    };
    const int blocks = *std::max_element(std::begin(l.places), std::end(l.places)) + 1;
    const std::uint64_t header = l.big_tiff ? 16 : 8;
    QByteArray data, offsets, counts;
    std::vector<std::uint64_t> block_at, block_bytes;
    for (int b = 0; b < blocks; ++b) {
        const int strip = int(std::find(std::begin(l.places), std::end(l.places), b) - std::begin(l.places));
        QByteArray rows;
        for (int y = 4 * strip; y < 4 * strip + 4; ++y)
            for (int x = 0; x < l.width; ++x)
                rows.append(char(strip_places_sample(x, y)));
        if (l.deflate) {
            uLongf n = compressBound(uLong(rows.size()));
            QByteArray stream(int(n), '\0');
            compress2(reinterpret_cast<Bytef*>(stream.data()), &n, reinterpret_cast<const Bytef*>(rows.constData()),
                      uLong(rows.size()), 9);
            rows = stream.left(int(n));
        }
        block_at.push_back(header + std::uint64_t(data.size()));
        block_bytes.push_back(std::uint64_t(rows.size()));
        data += rows; // no room between blocks: a rounded count runs into the next
    }
    for (const int place : l.places) {
        std::uint64_t bytes = block_bytes[std::size_t(place)];
        if (l.round_counts_to > 0)
            bytes = (bytes + std::uint64_t(l.round_counts_to) - 1) / std::uint64_t(l.round_counts_to) *
                    std::uint64_t(l.round_counts_to);
        le(offsets, block_at[std::size_t(place)], 4);
        le(counts, bytes, 4);
    }
    tiff_entries t = plain_tiff(std::uint32_t(l.width), 16, 1, 8, 1, false, l.big_tiff);
    // The blocks lie in the order of their names.
    t.blocks["pixels"] = data;
    t.blocks["q_between"] = l.between;
    t.blocks["strip_offsets"] = offsets;
    t.blocks["strip_counts"] = counts;
    remove_entry(t, 273);
    remove_entry(t, 279);
    t.add(273, 4, 4, "strip_offsets");
    t.add(279, 4, 4, "strip_counts");
    set_entry(t, 278, 4, 1, 4);
    if (l.deflate)
        set_entry(t, 259, 3, 1, 8);
    QByteArray file = t.bytes();
    if (l.second_page && !l.big_tiff) {
        const std::uint64_t page_at = header + std::uint64_t(data.size() + data.size() % 2);
        const std::uint64_t directory = std::uint64_t(file.size());
        file.chop(4);
        le(file, directory, 4);
        const std::uint32_t entries[][4] = {{256, 4, 1, 8}, {257, 4, 1, 8},        {258, 3, 1, 8},
                                            {259, 3, 1, 1}, {262, 3, 1, 1},        {273, 4, 1, std::uint32_t(page_at)},
                                            {277, 3, 1, 1}, {278, 4, 1, 8},        {279, 4, 1, 64}};
        le(file, std::size(entries), 2);
        for (const auto& e : entries) {
            le(file, e[0], 2);
            le(file, e[1], 2);
            le(file, e[2], 4);
            le(file, e[3], 4);
        }
        le(file, 0, 4);
    }
    return file;
}

} // namespace kiv_test
