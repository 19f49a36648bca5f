#pragma once
// A camera file built on TIFF, laid out as its writers lay it: a 16-bit
// colour-filter picture in lossless JPEG tiles of 64 x 64 or in uncompressed
// strips of 16 rows, its directory before the picture or after it (as a tag
// editor leaves it, with an XMP packet among its values), its byte counts
// LONG or SHORT, a DNG or a maker's own raw (a Make and Model LibRaw knows,
// no DNG tags). The picture is smooth, with a chequer of 32-pixel squares.
#include "support/lossless_dng.h"
#include <QByteArray>
#include <QtEndian>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace kiv_test {

struct camera_tiff_layout {
    int width = 128; // multiples of 64
    int height = 128;
    bool tiled = true;
    bool short_counts = false;
    bool directory_last = false;
    int xmp_bytes = 0;
    QByteArray make = "Norvath";
    QByteArray model = "Bench";
    bool dng = true;
};

inline std::uint16_t camera_tiff_sample(int x, int y)
{
    // Under 4096: some makers' raws are taken to hold 12 bits.
    const int square = ((x / 32 + y / 32) % 2) * 1200;
    return std::uint16_t(200 + 10 * x + 8 * y + square + 300 * (x % 2));
}

inline QByteArray write_camera_tiff(const camera_tiff_layout& l)
{
    using namespace lossless_dng_detail;
    constexpr int side = 64, rows_per_strip = 16;
    std::vector<QByteArray> units;
    if (l.tiled) {
        for (int ty = 0; ty < l.height; ty += side)
            for (int tx = 0; tx < l.width; tx += side) {
                std::vector<std::uint16_t> tile(side * side);
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x)
                        tile[std::size_t(y * side + x)] = camera_tiff_sample(tx + x, ty + y);
                units.push_back(lossless_jpeg(tile, side));
            }
    } else {
        for (int sy = 0; sy < l.height; sy += rows_per_strip) {
            QByteArray strip;
            for (int y = sy; y < sy + rows_per_strip; ++y)
                for (int x = 0; x < l.width; ++x) {
                    const std::uint16_t v = camera_tiff_sample(x, y);
                    strip.append(char(v));
                    strip.append(char(v >> 8));
                }
            units.push_back(strip);
        }
    }
    const auto text = [](const QByteArray& s) { return s + QByteArray(1, '\0'); };
    QByteArray pixels;
    std::vector<std::uint32_t> places;
    const std::uint32_t pixels_at = 8; // when the directory comes last
    for (const QByteArray& u : units) {
        places.push_back(std::uint32_t(pixels.size()));
        pixels += u;
    }
    if (l.directory_last && pixels.size() % 2)
        pixels.append('\0'); // the directory on a word's boundary
    QByteArray counts;
    for (const QByteArray& u : units)
        counts += l.short_counts ? le16(int(u.size())) : le32(std::uint32_t(u.size()));
    struct entry {
        int tag, type;
        std::uint32_t count;
        QByteArray values;
    };
    const std::uint32_t n = std::uint32_t(units.size());
    const int offsets_tag = l.tiled ? 324 : 273;
    std::vector<entry> entries = {
        {254, 4, 1, le32(0)},
        {256, 4, 1, le32(std::uint32_t(l.width))},
        {257, 4, 1, le32(std::uint32_t(l.height))},
        {258, 3, 1, le16(16)},
        {259, 3, 1, le16(l.tiled ? 7 : 1)},
        {262, 3, 1, le16(32803)}, // colour filter array
        {271, 2, std::uint32_t(l.make.size() + 1), text(l.make)},
        {272, 2, std::uint32_t(l.model.size() + 1), text(l.model)},
        {273, 4, n, QByteArray()}, // strips' places, filled below
        {274, 3, 1, le16(1)},
        {277, 3, 1, le16(1)},
        {278, 4, 1, le32(rows_per_strip)},
        {279, l.short_counts ? 3 : 4, n, counts},
        {284, 3, 1, le16(1)},
        {322, 4, 1, le32(side)},
        {323, 4, 1, le32(side)},
        {324, 4, n, QByteArray()}, // tiles' places, filled below
        {325, l.short_counts ? 3 : 4, n, counts},
        {33421, 3, 2, le16(2) + le16(2)},
        {33422, 1, 4, QByteArray("\x00\x01\x01\x02", 4)},
    };
    if (l.xmp_bytes > 0) {
        QByteArray xmp = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>";
        const QByteArray tail = "</x:xmpmeta><?xpacket end='w'?>";
        xmp += QByteArray(std::max(0, l.xmp_bytes - xmp.size() - tail.size()), ' ') + tail;
        entries.push_back({700, 1, std::uint32_t(xmp.size()), xmp});
    }
    if (l.dng) {
        entries.push_back({50706, 1, 4, QByteArray("\x01\x04\x00\x00", 4)});
        entries.push_back({50707, 1, 4, QByteArray("\x01\x01\x00\x00", 4)});
        entries.push_back({50708, 2, std::uint32_t(l.make.size() + l.model.size() + 2), text(l.make + ' ' + l.model)});
        entries.push_back({50717, 4, 1, le32(65535)});
        entries.push_back({50721, 10, 9, rationals({9, -3, -1, -4, 12, 2, -1, 2, 6})});
        entries.push_back({50728, 5, 3, rationals({5, 10, 7})});
        entries.push_back({50778, 3, 1, le16(21)});
    }
    // Strips or tiles, not both.
    std::vector<entry> kept;
    for (const entry& e : entries)
        if (l.tiled ? (e.tag != 273 && e.tag != 278 && e.tag != 279) : (e.tag < 322 || e.tag > 325))
            kept.push_back(e);
    entries.swap(kept);
    std::sort(entries.begin(), entries.end(), [](const entry& a, const entry& b) { return a.tag < b.tag; });
    // After the pixels, a tag editor's XMP packet comes before the directory.
    QByteArray packet;
    if (l.directory_last)
        for (entry& e : entries)
            if (e.tag == 700) {
                packet = e.values;
                if (packet.size() % 2)
                    packet.append(' ');
            }
    const std::uint32_t packet_at = pixels_at + std::uint32_t(pixels.size());
    const std::uint32_t directory_bytes = 2 + 12 * std::uint32_t(entries.size()) + 4;
    std::uint32_t values_bytes = 0;
    for (const entry& e : entries) {
        const std::uint32_t bytes = e.tag == offsets_tag ? 4 * e.count : std::uint32_t(e.values.size());
        if (bytes > 4 && !(e.tag == 700 && !packet.isEmpty()))
            values_bytes += bytes + bytes % 2;
    }
    const std::uint32_t directory = l.directory_last ? packet_at + std::uint32_t(packet.size()) : 8;
    const std::uint32_t values_at = directory + directory_bytes;
    const std::uint32_t units_at = l.directory_last ? pixels_at : values_at + values_bytes;
    QByteArray offsets;
    for (std::uint32_t place : places)
        offsets += le32(units_at + place);
    for (entry& e : entries)
        if (e.tag == offsets_tag)
            e.values = offsets;
    QByteArray ifd = le16(int(entries.size()));
    QByteArray values;
    for (const entry& e : entries) {
        ifd += le16(e.tag) + le16(e.type) + le32(e.count);
        if (e.values.size() <= 4) {
            ifd += e.values + QByteArray(4 - e.values.size(), '\0');
        } else if (e.tag == 700 && !packet.isEmpty()) {
            ifd += le32(packet_at);
        } else {
            ifd += le32(values_at + std::uint32_t(values.size()));
            values += e.values;
            if (values.size() % 2)
                values.append('\0');
        }
    }
    ifd += le32(0);
    const QByteArray head = QByteArray("II*\0", 4) + le32(directory);
    return l.directory_last ? head + pixels + packet + ifd + values : head + ifd + values + pixels;
}

// The file (little-endian) with the first directory's entry of that tag
// changed: its bytes from `at` within the entry (2: type, 4: count, 8:
// value) set to value.
inline QByteArray with_entry(QByteArray file, int tag, int at, std::uint32_t value, int bytes)
{
    const int directory = int(qFromLittleEndian<quint32>(file.constData() + 4));
    const int entries = qFromLittleEndian<quint16>(file.constData() + directory);
    for (int i = 0; i < entries; ++i) {
        const int e = directory + 2 + 12 * i;
        if (qFromLittleEndian<quint16>(file.constData() + e) == tag)
            for (int b = 0; b < bytes; ++b)
                file[e + at + b] = char(value >> (8 * b));
    }
    return file;
}

// The value field of the first directory's entry of that tag (the place of
// its values when they do not fit); 0 when there is none.
inline std::uint32_t entry_field(const QByteArray& file, int tag)
{
    const int directory = int(qFromLittleEndian<quint32>(file.constData() + 4));
    const int entries = qFromLittleEndian<quint16>(file.constData() + directory);
    for (int i = 0; i < entries; ++i) {
        const int e = directory + 2 + 12 * i;
        if (qFromLittleEndian<quint16>(file.constData() + e) == tag)
            return qFromLittleEndian<quint32>(file.constData() + e + 8);
    }
    return 0;
}

// The camera file with its tables of strips or tiles cut to their first,
// as a tool that strips a DNG of its picture leaves them: each table (of
// LONGs) one value, held in its entry.
inline QByteArray units_cut_to_the_first(const QByteArray& file, bool tiled)
{
    const int offsets = tiled ? 324 : 273, counts = tiled ? 325 : 279;
    const auto first = [&](int tag) { return qFromLittleEndian<quint32>(file.constData() + entry_field(file, tag)); };
    QByteArray cut = with_entry(with_entry(file, offsets, 8, first(offsets), 4), counts, 8, first(counts), 4);
    return with_entry(with_entry(cut, offsets, 4, 1, 4), counts, 4, 1, 4);
}

} // namespace kiv_test
