#pragma once
// Photos as plain writers store them, and what a failed copy or one changed
// byte does to their files: for the tests that show such a file is refused
// rather than shown with parts its file does not hold.
#include "support/picture_writers.h"
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <jpeglib.h>
#include <zlib.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace kiv_test {

// A busy picture, so that every DCT block and filter differs (rows bottom first).
inline FIBITMAP* busy_bitmap(int w, int h, int bpp)
{
    kiv::image_freeimage::init();
    FIBITMAP* b = FreeImage_Allocate(w, h, bpp, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
    if (bpp == 8) {
        RGBQUAD* palette = FreeImage_GetPalette(b);
        for (int i = 0; i < 256; ++i)
            palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    }
    for (int y = 0; y < h; ++y) {
        BYTE* row = FreeImage_GetScanLine(b, y);
        for (int x = 0; x < w * bpp / 8; ++x)
            row[x] = BYTE((x * 37 + y * 11) ^ (x * y));
    }
    return b;
}

// A green backdrop with a subject of gentle slopes in its middle.
inline QRgb backdrop_photo_pixel(int x, int y, int width, int height)
{
    if (x > width / 4 && x < width * 3 / 4 && y > height / 6 && y < height * 5 / 6)
        return qRgb((x * 3 + y) % 256, (x + y * 2) % 256, (x * y / 7) % 256);
    return qRgb(20, 200, 40);
}

inline QImage backdrop_photo(int width, int height)
{
    QImage photo(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            photo.setPixel(x, y, backdrop_photo_pixel(x, y, width, height));
    return photo;
}

// The photo as an 8-bit RGB PNG the way plain writers store it: the image
// data in one chunk, each row filtered Up (the first of a pass not
// filtered), coded with Huffman codes only. The zero bytes most of the data
// is then get the shortest code, all zero bits: zeros in the file decode as
// zero bytes, black rows. Adam7-interlaced on request.
inline QByteArray plain_png(int width, int height, bool interlaced)
{
    struct pass {
        int x0, y0, dx, dy;
    };
    const std::vector<pass> passes = interlaced ? std::vector<pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8},
                                                                     {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2},
                                                                     {0, 1, 1, 2}}
                                                : std::vector<pass>{{0, 0, 1, 1}};
    std::string raw;
    for (const pass& p : passes) {
        std::string previous;
        for (int y = p.y0; y < height; y += p.dy) {
            std::string row;
            for (int x = p.x0; x < width; x += p.dx) {
                const QRgb c = backdrop_photo_pixel(x, y, width, height);
                row += char(qRed(c));
                row += char(qGreen(c));
                row += char(qBlue(c));
            }
            if (row.empty())
                break;
            raw += previous.empty() ? '\0' : '\2';
            for (std::size_t i = 0; i < row.size(); ++i)
                raw += previous.empty() ? row[i] : char(std::uint8_t(row[i]) - std::uint8_t(previous[i]));
            previous = row;
        }
    }
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_HUFFMAN_ONLY);
    std::vector<unsigned char> packed(deflateBound(&z, uLong(raw.size())));
    z.next_in = reinterpret_cast<Bytef*>(raw.data());
    z.avail_in = uInt(raw.size());
    z.next_out = packed.data();
    z.avail_out = uInt(packed.size());
    deflate(&z, Z_FINISH);
    const QByteArray data(reinterpret_cast<const char*>(packed.data()), int(z.total_out));
    deflateEnd(&z);

    pictures::bytes_out header, o;
    header.be32(std::uint32_t(width)).be32(std::uint32_t(height)).u8(8).u8(2).u8(0).u8(0).u8(interlaced ? 1 : 0);
    o.add(QByteArray("\x89PNG\r\n\x1a\n", 8));
    pictures::png_chunk(o, "IHDR", header.b);
    pictures::png_chunk(o, "IDAT", data);
    pictures::png_chunk(o, "IEND", QByteArray());
    return o.b;
}

// The file with its last quarter overwritten by zeros, its size kept, as a
// copy into space taken beforehand or a failed write leaves it.
inline QByteArray last_quarter_zeroed(QByteArray file)
{
    const int from = file.size() * 3 / 4;
    file.replace(from, file.size() - from, QByteArray(file.size() - from, '\0'));
    return file;
}

// The file with its last n bytes overwritten by zeros, its size kept: a copy
// into space taken beforehand that is still being written.
inline QByteArray last_bytes_zeroed(QByteArray file, int n)
{
    file.replace(file.size() - n, n, QByteArray(n, '\0'));
    return file;
}

// Where the first marker of that kind starts at or after from; -1 when none.
inline int jpeg_marker_at(const QByteArray& jpeg, unsigned char kind, int from)
{
    for (int i = from; i + 1 < jpeg.size(); ++i)
        if (std::uint8_t(jpeg[i]) == 0xff && std::uint8_t(jpeg[i + 1]) == kind)
            return i;
    return -1;
}

// Where the first scan's data starts: after its start marker's segment.
inline int jpeg_scan_data_at(const QByteArray& jpeg)
{
    const int sos = jpeg_marker_at(jpeg, 0xda, 2);
    return sos < 0 ? -1 : sos + 2 + (std::uint8_t(jpeg[sos + 2]) << 8 | std::uint8_t(jpeg[sos + 3]));
}

// The JPEG with one byte of its scan's data changed (the bits of flip
// flipped), the first byte from `at` on that is not part of a marker or a
// stuffed 0xff and does not become 0xff: the file's structure stays as it was.
inline QByteArray jpeg_scan_byte_changed(QByteArray jpeg, int at, int flip)
{
    while (at + 1 < jpeg.size() && (std::uint8_t(jpeg[at]) == 0xff || std::uint8_t(jpeg[at - 1]) == 0xff ||
                                    (std::uint8_t(jpeg[at]) ^ flip) == 0xff))
        ++at;
    jpeg[at] = char(std::uint8_t(jpeg[at]) ^ flip);
    return jpeg;
}

// The photo as libjpeg writes it through its own interface, at quality 90
// with 4:2:0 chroma: a restart marker after every `restart_rows` rows of
// blocks (0: none), the scans of a progressive file on request; arithmetic
// codes, or (sequential) a scan of its own for each component on request.
inline QByteArray jpeg_by_libjpeg(const QImage& photo, int restart_rows, bool progressive, bool arithmetic = false,
                                  bool scan_per_component = false)
{
    static const jpeg_scan_info one_each[3] = {{1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}};
    const QImage rgb = photo.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(rgb.width());
    c.image_height = JDIMENSION(rgb.height());
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    c.restart_in_rows = restart_rows;
    if (progressive)
        jpeg_simple_progression(&c);
    c.arith_code = arithmetic ? TRUE : FALSE;
    if (scan_per_component) {
        c.scan_info = one_each;
        c.num_scans = 3;
    }
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    const QByteArray bytes(reinterpret_cast<const char*>(out), int(size));
    jpeg_destroy_compress(&c);
    std::free(out);
    return bytes;
}

// The photo as Qt's JPEG writer stores it.
inline QByteArray jpeg_by_qt(const QImage& photo)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    photo.save(&out, "JPG", 90);
    return bytes;
}

// Where a JPEG's markers lie that follow the data of a scan: the one that
// ends each scan, and each restart marker inside one.
struct jpeg_scan_marks {
    std::vector<int> scan_ends; // in the order of the scans
    std::vector<int> restarts;
};

inline jpeg_scan_marks jpeg_scan_marks_of(const QByteArray& jpeg)
{
    jpeg_scan_marks marks;
    const auto at = [&](int i) { return std::uint8_t(jpeg[i]); };
    int p = 2;
    while (p + 3 < jpeg.size() && at(p) == 0xff) {
        const int kind = at(p + 1);
        if (kind == 0xff) {
            ++p; // a fill byte
            continue;
        }
        if (kind == 0xd9)
            break;
        p += 2 + (at(p + 2) << 8 | at(p + 3));
        if (kind != 0xda)
            continue;
        // The scan's data, up to the first marker that is no restart.
        while (p + 1 < jpeg.size()) {
            if (at(p) != 0xff || at(p + 1) == 0x00) {
                p += at(p) == 0xff ? 2 : 1;
                continue;
            }
            if (at(p + 1) < 0xd0 || at(p + 1) > 0xd7)
                break;
            marks.restarts.push_back(p);
            p += 2;
        }
        marks.scan_ends.push_back(p);
    }
    return marks;
}

// The JPEG with `pad` put in before each of the places (byte offsets).
inline QByteArray jpeg_padded_at(QByteArray jpeg, std::vector<int> places, const QByteArray& pad)
{
    std::sort(places.rbegin(), places.rend());
    for (const int place : places)
        jpeg.insert(place, pad);
    return jpeg;
}

// What the log says of a JPEG that loads although stray bytes follow the data
// of a scan (libjpeg and the other readers show it as written; a changed byte
// can leave the same sign).
inline QString stray_bytes_note(const QString& path)
{
    return QStringLiteral("Stray bytes follow the picture data of %1, so it may be damaged.").arg(path);
}

struct damaged_file {
    const char* name;
    QByteArray bytes;
};

// A busy 96 x 64 baseline JPEG as FreeImage writes it.
inline QByteArray busy_jpeg() { return pictures::saved(FIF_JPEG, busy_bitmap(96, 64, 24), JPEG_QUALITYGOOD); }

// The busy JPEG with one byte of its scan changed at several places, each
// change putting the codes after it out of step to the end, so that the
// data ends away from where the picture does. (A change after which the
// codes fall back in step leaves no sign: a JPEG holds no checksum.)
inline std::vector<damaged_file> busy_jpegs_with_a_scan_byte_changed()
{
    const QByteArray photo = busy_jpeg();
    const int data = jpeg_scan_data_at(photo);
    const int end = jpeg_marker_at(photo, 0xd9, data);
    return {{"scan byte changed at its start + 40", jpeg_scan_byte_changed(photo, data + 40, 0x01)},
            {"scan byte changed half way", jpeg_scan_byte_changed(photo, (data + end) / 2, 0x24)},
            {"scan byte changed 30 bytes before its end", jpeg_scan_byte_changed(photo, end - 30, 0x24)}};
}

// A grey 8 x 8 baseline JPEG of one block by hand, with Huffman tables of one
// code each ("0": a DC difference of 0, and the end of the block). With
// bad_code its data starts with 17 one bits instead, a code neither table
// holds; libjpeg reads it as 0 and goes on, the data consumed to its end.
inline QByteArray one_block_jpeg(bool bad_code)
{
    pictures::bytes_out o;
    o.u8(0xff).u8(0xd8);
    o.u8(0xff).u8(0xdb).be16(67).u8(0);
    for (int i = 0; i < 64; ++i)
        o.u8(1);
    o.u8(0xff).u8(0xc0).be16(11).u8(8).be16(8).be16(8).u8(1).u8(1).u8(0x11).u8(0);
    for (const int table : {0x00, 0x10}) {
        o.u8(0xff).u8(0xc4).be16(2 + 1 + 16 + 1).u8(table).u8(1).zeros(15).u8(0);
    }
    o.u8(0xff).u8(0xda).be16(8).u8(1).u8(1).u8(0x00).u8(0).u8(63).u8(0);
    if (bad_code) // 17 ones, "0", padding ones: ff ff bf, each 0xff stuffed
        o.u8(0xff).u8(0x00).u8(0xff).u8(0x00).u8(0xbf);
    else // "0", "0", padding ones
        o.u8(0x3f);
    o.u8(0xff).u8(0xd9);
    return o.b;
}

} // namespace kiv_test
