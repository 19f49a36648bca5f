#pragma once
// Small TIFF files written with libtiff in the layouts photographers'
// programs write: grey, grey and alpha, RGB or RGBA, 8 or 16 bits, strips or
// tiles, samples together or in planes, plain or compressed, either byte
// order, with or without resolution and profile; and damaged ones: units
// of raw bytes of the test's choosing, fields set to values libtiff's writer
// refuses. Tests using it link libtiff (TESTS_WITH_LIBTIFF).
#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <tiffio.h>
#include <utility>
#include <vector>

namespace kiv_test {

struct tiff_layout {
    int width = 37;
    int height = 23;
    int bits = 16;              // 8 or 16 a sample
    int samples = 3;            // 1: grey, 2: grey and alpha, 3: RGB, 4: RGBA
    int extra = EXTRASAMPLE_UNASSALPHA; // the alpha sample's kind
    int compression = COMPRESSION_NONE;
    int predictor = 1;          // 2: horizontal differencing
    int rows_per_strip = 5;     // strips of this many rows, unless tiled
    int tile = 0;               // tiles of tile x tile pixels (a multiple of 16)
    bool big_endian = false;
    int resolution_unit = 0;    // 0: no resolution fields; else RESUNIT_*
    float resolution = 300;
    QByteArray icc;             // embedded when not empty
    int orientation = 0;        // 0: no orientation field
    int planar = PLANARCONFIG_CONTIG;
    int photometric = -1;       // -1: RGB for 3 or 4 samples, else grey; CMYK: PHOTOMETRIC_SEPARATED
};

// The value of sample c of pixel (x, y): every bit varies over a picture (so
// a step that drops a byte or swaps one shows), with runs that compress.
inline std::uint16_t tiff_sample(int x, int y, int c, int bits = 16)
{
    const auto v = static_cast<std::uint16_t>((x * 1021 + y * 4099 + c * 16411) ^ ((x / 4) << 9) ^ (y * 7));
    return bits == 8 ? static_cast<std::uint16_t>((v ^ (v >> 8)) & 0xff) : v;
}

// The fields of the layout, on a file open for writing.
inline void set_tiff_fields(TIFF* t, const tiff_layout& l)
{
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, l.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, l.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, l.bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, l.samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                 l.photometric >= 0 ? l.photometric : l.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, l.planar);
    TIFFSetField(t, TIFFTAG_COMPRESSION, l.compression);
    if (l.predictor != 1)
        TIFFSetField(t, TIFFTAG_PREDICTOR, l.predictor);
    if ((l.samples == 2 || l.samples == 4) && l.photometric != PHOTOMETRIC_SEPARATED) {
        const std::uint16_t extra[1] = {static_cast<std::uint16_t>(l.extra)};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (l.resolution_unit) {
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, l.resolution_unit);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, l.resolution);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, l.resolution * 2);
    }
    if (!l.icc.isEmpty())
        TIFFSetField(t, TIFFTAG_ICCPROFILE, uint32_t(l.icc.size()), l.icc.constData());
    if (l.orientation)
        TIFFSetField(t, TIFFTAG_ORIENTATION, l.orientation);
    if (l.tile) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, l.tile);
        TIFFSetField(t, TIFFTAG_TILELENGTH, l.tile);
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, l.rows_per_strip);
    }
}

// Sample i of a row or tile buffer of the layout's bits.
inline void put_tiff_sample(std::vector<unsigned char>& buffer, std::size_t i, int bits, std::uint16_t v)
{
    if (bits == 8)
        buffer[i] = static_cast<unsigned char>(v);
    else
        std::memcpy(buffer.data() + i * 2, &v, 2);
}

inline bool write_tiff(const QString& path, const tiff_layout& l)
{
    TIFF* t = TIFFOpen(path.toUtf8().constData(), l.big_endian ? "wb" : "wl");
    if (!t)
        return false;
    set_tiff_fields(t, l);
    const bool separate = l.planar == PLANARCONFIG_SEPARATE;
    const int per_pixel = separate ? 1 : l.samples;
    const int planes = separate ? l.samples : 1;
    const std::size_t sample_bytes = std::size_t(l.bits / 8);
    bool ok = true;
    if (l.tile) {
        std::vector<unsigned char> tile(size_t(l.tile) * size_t(l.tile) * size_t(per_pixel) * sample_bytes);
        for (int p = 0; p < planes; ++p)
            for (int ty = 0; ty < l.height; ty += l.tile)
                for (int tx = 0; tx < l.width; tx += l.tile) {
                    for (int y = 0; y < l.tile; ++y)
                        for (int x = 0; x < l.tile; ++x)
                            for (int c = 0; c < per_pixel; ++c)
                                put_tiff_sample(tile, (size_t(y) * size_t(l.tile) + size_t(x)) * size_t(per_pixel) + size_t(c),
                                                l.bits, tiff_sample(tx + x, ty + y, separate ? p : c, l.bits));
                    ok = ok && TIFFWriteTile(t, tile.data(), uint32_t(tx), uint32_t(ty), 0, uint16_t(p)) >= 0;
                }
    } else {
        std::vector<unsigned char> row(size_t(l.width) * size_t(per_pixel) * sample_bytes);
        for (int p = 0; p < planes; ++p)
            for (int y = 0; y < l.height; ++y) {
                for (int x = 0; x < l.width; ++x)
                    for (int c = 0; c < per_pixel; ++c)
                        put_tiff_sample(row, size_t(x) * size_t(per_pixel) + size_t(c), l.bits,
                                        tiff_sample(x, y, separate ? p : c, l.bits));
                ok = ok && TIFFWriteScanline(t, row.data(), uint32_t(y), uint16_t(p)) >= 0;
            }
    }
    TIFFClose(t);
    return ok;
}

// A file of the layout whose strips or tiles (in libtiff's order) hold the
// bytes raw(unit) as they are, already compressed or not: damaged data, or
// data no encoder of ours writes; a unit of no bytes is left out.
inline bool write_tiff_raw(const QString& path, const tiff_layout& l, const std::function<QByteArray(int)>& raw)
{
    TIFF* t = TIFFOpen(path.toUtf8().constData(), l.big_endian ? "wb" : "wl");
    if (!t)
        return false;
    set_tiff_fields(t, l);
    const int units = int(l.tile ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t));
    bool ok = units > 0;
    for (int u = 0; ok && u < units; ++u) {
        QByteArray bytes = raw(u);
        if (bytes.isEmpty())
            continue; // a unit left out: offset and byte count 0
        ok = (l.tile ? TIFFWriteRawTile(t, uint32_t(u), bytes.data(), bytes.size())
                     : TIFFWriteRawStrip(t, uint32_t(u), bytes.data(), bytes.size())) == bytes.size();
    }
    TIFFClose(t);
    return ok;
}

// A zlib stream whose data ends after `written` bytes of 'A' (3, 7, 11 ...,
// so that the data ends on a byte boundary), followed by four bytes of 0xFF
// where a whole stream keeps its checksum. Its code makes all-zero bits a
// copy of 258 bytes: a decoder that reads past the end of the data as zeros
// finds copies that do not fit its buffer rather than the missing end.
inline QByteArray zlib_stream_ending_early(int written)
{
    struct bit_writer {
        QByteArray bytes;
        unsigned pending = 0;
        int count = 0;
        void put(unsigned value, int bits) // a number, lowest bit first
        {
            for (int i = 0; i < bits; ++i) {
                pending |= ((value >> i) & 1u) << count;
                if (++count == 8) {
                    bytes.append(char(pending));
                    pending = 0;
                    count = 0;
                }
            }
        }
        void code(unsigned value, int bits) // a Huffman code, highest bit first
        {
            for (int i = bits - 1; i >= 0; --i)
                put((value >> i) & 1u, 1);
        }
    } b;
    b.bytes = QByteArray("\x78\x01", 2);
    b.put(1, 1);  // the last block,
    b.put(2, 2);  // with codes of its own:
    b.put(29, 5); // 286 literal/length codes,
    b.put(0, 5);  // one distance code,
    b.put(15, 4); // 19 code length codes, of which 18 ("0"), 1 ("10") and 2 ("11") are used
    const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    for (int symbol : order)
        b.put(symbol == 18 ? 1 : symbol == 1 || symbol == 2 ? 2 : 0, 3);
    const auto zeros = [&](int n) { b.code(0, 1), b.put(unsigned(n - 11), 7); };
    // Lengths: 'A' 2 ("10"), end of block 2 ("11"), the copy of 258 1 ("0");
    // the one distance (1) 1 ("0").
    zeros(65);
    b.code(3, 2);
    zeros(138);
    zeros(52);
    b.code(3, 2);
    zeros(28);
    b.code(2, 2);
    b.code(2, 2);
    for (int i = 0; i < written; ++i)
        b.code(2, 2);
    if (b.count != 0)
        return QByteArray(); // `written` must leave the data on a byte boundary
    return b.bytes + QByteArray(4, '\xff');
}

// Changes the entry of `tag` in the first directory of a little-endian file
// (its 12 bytes: tag, type, count, value or offset) in place: values
// libtiff's writer would refuse or that make its writer fail.
inline bool patch_tiff_entry(const QString& path, std::uint16_t tag, const std::function<void(char* entry)>& change)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray b = f.readAll();
    const auto u16 = [&](int at) { return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8; };
    const auto u32 = [&](int at) { return u16(at) | u16(at + 2) << 16; };
    if (b.size() < 8 || b[0] != 'I' || b[1] != 'I' || u16(2) != 42)
        return false;
    const int ifd = int(u32(4));
    if (ifd + 2 > b.size())
        return false;
    const int count = int(u16(ifd));
    for (int i = 0; i < count && ifd + 2 + (i + 1) * 12 <= b.size(); ++i) {
        const int entry = ifd + 2 + i * 12;
        if (u16(entry) != tag)
            continue;
        change(b.data() + entry);
        return f.seek(0) && f.write(b) == b.size();
    }
    return false;
}

// The places of the strips of a little-endian file's first picture (its
// StripOffsets, LONGs) made zeros, in the entry or where it holds them: the
// strips then lie at the file's start, in its header.
inline bool tiff_strip_places_zeroed(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray b = f.readAll();
    const auto u16 = [&](int at) {
        return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8;
    };
    const auto u32 = [&](int at) { return u16(at) | u16(at + 2) << 16; };
    if (b.size() < 8 || b[0] != 'I' || b[1] != 'I' || u16(2) != 42)
        return false;
    const int ifd = int(u32(4));
    for (int i = 0; ifd + 2 <= b.size() && i < int(u16(ifd)) && ifd + 2 + (i + 1) * 12 <= b.size(); ++i) {
        const int entry = ifd + 2 + i * 12;
        if (u16(entry) != TIFFTAG_STRIPOFFSETS || u16(entry + 2) != TIFF_LONG)
            continue;
        const int n = int(u32(entry + 4));
        const int at = n == 1 ? entry + 8 : int(u32(entry + 8));
        if (n < 1 || at + 4 * n > b.size())
            return false;
        b.replace(at, 4 * n, QByteArray(4 * n, '\0'));
        return f.seek(0) && f.write(b) == b.size();
    }
    return false;
}

// Sets a one-value SHORT or LONG field (a LONG from then on).
inline bool patch_tiff_field(const QString& path, std::uint16_t tag, std::uint32_t value)
{
    bool one_number = false;
    const bool found = patch_tiff_entry(path, tag, [&](char* entry) {
        const unsigned type = std::uint8_t(entry[2]) | unsigned(std::uint8_t(entry[3])) << 8;
        one_number = entry[4] == 1 && entry[5] == 0 && entry[6] == 0 && entry[7] == 0 &&
                     (type == TIFF_SHORT || type == TIFF_LONG);
        if (!one_number)
            return;
        entry[2] = char(TIFF_LONG);
        entry[3] = 0;
        for (int k = 0; k < 4; ++k)
            entry[8 + k] = char(value >> (8 * k));
    });
    return found && one_number;
}

// Hides a field from readers: its entry takes a private tag number no
// reader knows.
inline bool hide_tiff_field(const QString& path, std::uint16_t tag)
{
    return patch_tiff_entry(path, tag, [](char* entry) {
        entry[0] = char(0xE8); // 65000
        entry[1] = char(0xFD);
    });
}

// The classic little-endian file libtiff writes, read by its numbers: the
// directory's place and its number of entries, and the bytes a value of a
// type takes. ok is false for any other file.
struct tiff_le_bytes {
    const QByteArray& file;
    std::int64_t ifd = 0;
    int count = 0;
    bool ok = false;
    explicit tiff_le_bytes(const QByteArray& f) : file(f)
    {
        if (file.size() < 8 || !file.startsWith("II") || u16(2) != 42)
            return;
        ifd = u32(4);
        if (ifd + 2 > file.size())
            return;
        count = int(u16(ifd));
        const std::int64_t next = ifd + 2 + 12 * std::int64_t(count);
        ok = next + 4 <= file.size() && u32(next) == 0;
    }
    std::uint32_t u16(std::int64_t at) const
    {
        return std::uint32_t(std::uint8_t(file[int(at)])) | std::uint32_t(std::uint8_t(file[int(at + 1)])) << 8;
    }
    std::uint32_t u32(std::int64_t at) const { return u16(at) | u16(at + 2) << 16; }
    static int type_bytes(std::uint32_t type)
    {
        switch (type) {
        case TIFF_SHORT: case TIFF_SSHORT: return 2;
        case TIFF_LONG: case TIFF_SLONG: case TIFF_FLOAT: case TIFF_IFD: return 4;
        case TIFF_RATIONAL: case TIFF_SRATIONAL: case TIFF_DOUBLE: return 8;
        default: return 1;
        }
    }
};

// The file laid out directory first, as some writers lay it out (tifffile):
// the header, the directory and its tags' data, then the strips or tiles.
// From a little-endian classic file of one picture that libtiff wrote (its
// units from byte 8 on, the directory and its data after them); empty for
// another.
inline QByteArray directory_first(const QByteArray& file)
{
    const tiff_le_bytes t(file);
    if (!t.ok)
        return QByteArray();
    const std::int64_t ifd = t.ifd;
    const int count = t.count;
    // Where the directory's part starts: the directory or the first data of its tags.
    std::int64_t from = ifd;
    for (int i = 0; i < count; ++i) {
        const std::int64_t entry = ifd + 2 + 12 * i;
        if (std::int64_t(tiff_le_bytes::type_bytes(t.u16(entry + 2))) * t.u32(entry + 4) > 4)
            from = std::min<std::int64_t>(from, t.u32(entry + 8));
    }
    const QByteArray directory = file.mid(int(from)), units = file.mid(8, int(from - 8));
    const std::int64_t to_directory = 8 - from, to_units = directory.size();
    QByteArray out = file.left(8) + directory + units;
    const auto put32 = [&](std::int64_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            out[int(at + k)] = char(v >> (8 * k));
    };
    put32(4, std::uint32_t(ifd + to_directory));
    for (int i = 0; i < count; ++i) {
        const std::int64_t entry = ifd + 2 + 12 * i, moved = entry + to_directory;
        const std::uint32_t tag = t.u16(entry), type = t.u16(entry + 2), n = t.u32(entry + 4);
        const bool outside = std::int64_t(tiff_le_bytes::type_bytes(type)) * n > 4;
        if (outside)
            put32(moved + 8, std::uint32_t(t.u32(entry + 8) + to_directory));
        if (tag != TIFFTAG_STRIPOFFSETS && tag != TIFFTAG_TILEOFFSETS)
            continue;
        if (type != TIFF_LONG)
            return QByteArray();
        // The units' places, wherever they are held.
        const std::int64_t values = outside ? t.u32(entry + 8) : entry + 8;
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint32_t at = t.u32(values + 4 * k);
            if (at < 8 || at >= from)
                return QByteArray();
            put32(values + to_directory + 4 * k, std::uint32_t(at + to_units));
        }
    }
    return out;
}

// The file laid out directory last, as some writers lay it out: the header,
// the strips or tiles, its tags' data, then the directory itself, so that
// the directory's last entry and the pointer to the next one end the file.
// From a little-endian classic file of one picture that libtiff wrote (the
// directory followed by its tags' data); empty for another.
inline QByteArray directory_last(const QByteArray& file)
{
    const tiff_le_bytes t(file);
    if (!t.ok)
        return QByteArray();
    const std::int64_t ifd = t.ifd;
    const int count = t.count;
    const std::int64_t after = ifd + 2 + 12 * std::int64_t(count) + 4;
    // The tags' data after the directory moves up by the directory's size.
    QByteArray directory = file.mid(int(ifd), int(after - ifd));
    const std::int64_t moved_up = after - ifd;
    for (int i = 0; i < count; ++i) {
        const int entry = 2 + 12 * i;
        const std::uint32_t type = t.u16(ifd + entry + 2), n = t.u32(ifd + entry + 4), at = t.u32(ifd + entry + 8);
        if (std::int64_t(tiff_le_bytes::type_bytes(type)) * n <= 4)
            continue;
        if (at < after)
            return QByteArray();
        for (int k = 0; k < 4; ++k)
            directory[entry + 8 + k] = char((at - moved_up) >> (8 * k));
    }
    QByteArray out = file.left(int(ifd)) + file.mid(int(after)) + directory;
    const std::uint32_t to = std::uint32_t(out.size() - directory.size());
    for (int k = 0; k < 4; ++k)
        out[4 + k] = char(to >> (8 * k));
    return out;
}

// The file with its last tenth overwritten by zeros, its size kept: a copy
// into space taken beforehand that is still being written.
inline QByteArray last_tenth_zeroed(QByteArray file)
{
    const int from = file.size() - file.size() / 10;
    file.replace(from, file.size() - from, QByteArray(file.size() - from, '\0'));
    return file;
}

// Where strip or tile `unit` of the file's picture lies: its offset and byte
// count (0, 0 when the file cannot be read).
inline std::pair<std::uint64_t, std::uint64_t> tiff_unit_place(const QString& path, std::uint32_t unit)
{
    TIFF* t = TIFFOpen(path.toUtf8().constData(), "r");
    if (!t)
        return {0, 0};
    const std::pair<std::uint64_t, std::uint64_t> place{TIFFGetStrileOffset(t, unit), TIFFGetStrileByteCount(t, unit)};
    TIFFClose(t);
    return place;
}

// The deflate file with the last byte of unit `unit`'s stream changed, the
// last of its checksum: its data decodes as written and fails its check.
inline bool deflate_checksum_changed(const QString& path, std::uint32_t unit)
{
    const auto place = tiff_unit_place(path, unit);
    QFile f(path);
    if (place.second < 6 || !f.open(QIODevice::ReadWrite))
        return false;
    QByteArray b = f.readAll();
    const int last = int(place.first + place.second - 1);
    b[last] = char(b[last] ^ 0x01);
    return f.seek(0) && f.write(b) == b.size();
}

// The LZW file with one byte of strip `strip` changed so that a code early
// in it becomes the end code (257): its data ends there, its rows not
// filled, the file still of its full size. Codes are of 9 bits there, the
// highest bit first: code 8k starts a byte and takes the first bit of the
// next, code 8k + 7 takes the last bit of a byte and the next one whole, so
// one byte makes either 257 where the bit it keeps is 1.
inline bool lzw_codes_ending_early(const QString& path, std::uint32_t strip)
{
    const auto place = tiff_unit_place(path, strip);
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray b = f.readAll();
    const auto byte = [&](std::uint64_t i) -> char& { return b.data()[place.first + i]; };
    for (std::uint64_t k = 1; k < 28 && 9 * k + 9 < place.second; ++k) {
        if (std::uint8_t(byte(9 * k + 1)) & 0x80)
            byte(9 * k) = char(0x80); // code 8k
        else if (std::uint8_t(byte(9 * k + 7)) & 0x01)
            byte(9 * k + 8) = 0x01; // code 8k + 7
        else
            continue;
        return f.seek(0) && f.write(b) == b.size();
    }
    return false;
}

} // namespace kiv_test
