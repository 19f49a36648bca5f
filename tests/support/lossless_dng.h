/*
 * Builds the whole file in memory: computes each tile's samples, encodes them as a JPEG stream,
 * then lays out header, directory, longer values and tiles. Tiles are encoded first because the
 * directory must hold their sizes and places. JPEG numbers are big-endian and the TIFF ones
 * little-endian, hence two sets of helpers. Width and height must be above zero, since the last
 * tile is always touched.
 */
#pragma once
// A DNG as a DSLR's converter writes it: a 16-bit colour-filter picture in
// tiles of 64 x 64, each a lossless JPEG stream (one component, predictor 1),
// the directory first and the tiles after it, the last one ending at the
// file's end. The picture is smooth, with a chequer of 32-pixel squares.
#include <QByteArray>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace kiv_test {

namespace lossless_dng_detail {

// Packs codes into bytes, highest bit first. Without a closing finish, up to seven pending bits
// never reach out.
struct bit_writer {
    QByteArray out;
    std::uint32_t bits = 0;
    int count = 0;
    void put(std::uint32_t value, int length)
    {
        for (int i = length - 1; i >= 0; --i) {
            bits = bits << 1 | ((value >> i) & 1);
            if (++count == 8) {
                out.append(char(bits));
                // bits restarts at zero for each byte, so this compares exactly eight bits. The
                // zero after 0xff keeps a decoder from seeing a marker.
                if (bits == 0xff)
                    out.append('\0'); // stuffed
                bits = 0;
                count = 0;
            }
        }
    }
    void finish()
    {
        // Fills the last byte with ones; put resets count at the eighth bit, which ends the loop.
        while (count != 0)
            put(1, 1);
    }
};

inline void be16(QByteArray& out, int v)
{
    out.append(char(v >> 8));
    out.append(char(v));
}

// One tile as a lossless JPEG: every difference's size class coded in 5 bits.
inline QByteArray lossless_jpeg(const std::vector<std::uint16_t>& tile, int side)
{
    QByteArray out("\xff\xd8", 2);
    out += QByteArray("\xff\xc4", 2);
    // The length counts itself (2), the table's class and number (1), 16 code-length counts and 17
    // symbols: 36.
    be16(out, 2 + 1 + 16 + 17);
    out.append('\0');
    // With all 17 codes five bits long, canonical numbering gives symbol n the code n, so a size
    // is written below as its own code.
    for (int length = 1; length <= 16; ++length)
        out.append(char(length == 5 ? 17 : 0));
    for (int symbol = 0; symbol < 17; ++symbol)
        out.append(char(symbol));
    out += QByteArray("\xff\xc3", 2);
    be16(out, 11);
    out.append(char(16));
    be16(out, side);
    be16(out, side);
    out += QByteArray("\x01\x01\x11\x00", 4);
    out += QByteArray("\xff\xda", 2);
    be16(out, 8);
    out += QByteArray("\x01\x01\x00\x01\x00\x00", 6);
    bit_writer w;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int at = y * side + x;
            const int predicted = x > 0 ? tile[at - 1] : y > 0 ? tile[at - side] : 32768;
            // Differences are taken modulo 65536 and brought into -32768..32767. The picture's
            // first sample, 4000, against 32768 gives -28768, hence size 15.
            int d = (int(tile[at]) - predicted) & 0xffff;
            if (d >= 32768)
                d -= 65536;
            // Class 16 stands for this one value and carries no extra bits.
            if (d == -32768) {
                w.put(16, 5);
                continue;
            }
            int size = 0;
            while ((d < 0 ? -d : d) >> size)
                ++size;
            w.put(std::uint32_t(size), 5);
            // A negative difference is stored as the low bits of d - 1: -5 has size 3, and the low
            // three bits of -6 are 010.
            if (size > 0)
                w.put(std::uint32_t(d > 0 ? d : d - 1), size);
        }
    w.finish();
    return out + w.out + QByteArray("\xff\xd9", 2);
}

// Little-endian TIFF values.
inline QByteArray le32(std::uint32_t v)
{
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    return QByteArray(b, 4);
}
inline QByteArray le16(int v) { return QByteArray(1, char(v)) + QByteArray(1, char(v >> 8)); }
// Rationals of tenths.
inline QByteArray rationals(std::initializer_list<int> tenths)
{
    // A negative number keeps its two's complement bits: -3 becomes 0xfffffffd over 10, which a
    // signed rational reads as -0.3.
    QByteArray r;
    for (int t : tenths)
        r += le32(std::uint32_t(t)) + le32(10);
    return r;
}

} // namespace lossless_dng_detail

// A width x height picture (multiples of 64); last_tile_tail is stored in
// the last tile after its end marker (a writer's padding), counted in its size.
inline QByteArray lossless_tiled_dng(int width, int height, const QByteArray& last_tile_tail = QByteArray())
{
    using namespace lossless_dng_detail;
    constexpr int side = 64;
    std::vector<QByteArray> tiles;
    for (int ty = 0; ty < height; ty += side)
        for (int tx = 0; tx < width; tx += side) {
            std::vector<std::uint16_t> tile(side * side);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    const int X = tx + x, Y = ty + y;
                    const int square = ((X / 32 + Y / 32) % 2) * 12000;
                    // Pixel (33, 0) gives 4000 + 1320 + 12000 + 3000 = 20320.
                    tile[std::size_t(y * side + x)] = std::uint16_t(4000 + 40 * X + 30 * Y + square + 3000 * (X % 2));
                }
            tiles.push_back(lossless_jpeg(tile, side));
        }
    tiles.back() += last_tile_tail;
    // Entries: tag, type, count, value (or the place of values stored after the directory).
    struct entry {
        int tag, type;
        std::uint32_t count;
        QByteArray values;
    };
    QByteArray offsets, counts;
    for (const QByteArray& t : tiles)
        counts += le32(std::uint32_t(t.size()));
    // TIFF wants the entries in ascending tag order; text counts include the closing zero.
    std::vector<entry> entries = {
        {254, 4, 1, le32(0)},
        {256, 4, 1, le32(std::uint32_t(width))},
        {257, 4, 1, le32(std::uint32_t(height))},
        {258, 3, 1, le16(16)},
        {259, 3, 1, le16(7)},
        {262, 3, 1, le16(32803)}, // colour filter array
        {271, 2, 8, QByteArray("Norvath", 8)},
        {272, 2, 6, QByteArray("Bench", 6)},
        {274, 3, 1, le16(1)},
        {277, 3, 1, le16(1)},
        {284, 3, 1, le16(1)},
        {322, 4, 1, le32(side)},
        {323, 4, 1, le32(side)},
        {324, 4, std::uint32_t(tiles.size()), QByteArray()}, // filled below
        {325, 4, std::uint32_t(tiles.size()), counts},
        {33421, 3, 2, le16(2) + le16(2)},
        {33422, 1, 4, QByteArray("\x00\x01\x01\x02", 4)},
        {50706, 1, 4, QByteArray("\x01\x04\x00\x00", 4)},
        {50707, 1, 4, QByteArray("\x01\x01\x00\x00", 4)},
        {50708, 2, 14, QByteArray("Norvath Bench", 14)},
        {50717, 4, 1, le32(65535)},
        {50721, 10, 9, rationals({9, -3, -1, -4, 12, 2, -1, 2, 6})},
        {50728, 5, 3, rationals({5, 10, 7})},
        {50778, 3, 1, le16(21)},
    };
    const std::uint32_t directory = 8;
    // A 2-byte entry count, 12 bytes per entry and a 4-byte link to the next directory: with 24
    // entries the values start at 302.
    const std::uint32_t values_at = directory + 2 + 12 * std::uint32_t(entries.size()) + 4;
    std::uint32_t values_bytes = 0;
    for (const entry& e : entries) {
        // Tag 324 has no values yet, but the tile count gives their size, so the offsets can be
        // computed before they are stored. At 128 x 64 the values take 140 bytes and the first
        // tile lies at 442.
        const std::uint32_t bytes = e.tag == 324 ? 4 * e.count : std::uint32_t(e.values.size());
        if (bytes > 4)
            values_bytes += bytes + bytes % 2;
    }
    std::uint32_t tile_at = values_at + values_bytes;
    for (const QByteArray& t : tiles) {
        offsets += le32(tile_at);
        tile_at += std::uint32_t(t.size());
    }
    for (entry& e : entries)
        if (e.tag == 324)
            e.values = offsets;
    QByteArray head = QByteArray("II*\0", 4) + le32(directory) + le16(int(entries.size()));
    QByteArray values;
    for (const entry& e : entries) {
        head += le16(e.tag) + le16(e.type) + le32(e.count);
        // Up to four bytes sit in the entry itself. Longer values follow the directory, padded to
        // even length just as counted above, or the tile offsets would be wrong.
        if (e.values.size() <= 4) {
            head += e.values + QByteArray(4 - e.values.size(), '\0');
        } else {
            head += le32(values_at + std::uint32_t(values.size()));
            values += e.values;
            if (values.size() % 2)
                values.append('\0');
        }
    }
    head += le32(0);
    QByteArray file = head + values;
    for (const QByteArray& t : tiles)
        file += t;
    return file;
}

} // namespace kiv_test
