/*
 * Builds a fixed table that pairs each file name with a function writing that picture to a given
 * path. The entries go through three helpers: one saves palette bitmaps with FreeImage, one writes
 * literal text, and one fills a sample_tiff description for write_sample_tiff. Nothing is written
 * until a caller invokes an entry's write, whose false result means the file could not be made.
 */
#pragma once
// Ordinary pictures of the kinds the program does not take: 1 and 4 bits a
// pixel (BMP, PBM, WBMP, XBM, TIFF with CCITT or a palette) and signed
// 16-bit TIFF samples. Each is refused; none may end the program. Tests
// using it link FreeImage and libtiff (TESTS_WITH_LIBTIFF).
#include "support/sample_tiff.h"
#include <FreeImage.h>
#include <QFile>
#include <QString>
#include <functional>
#include <vector>

namespace kiv_test {

struct odd_picture {
    const char* file_name;
    std::function<bool(const QString& path)> write;
};

namespace detail {

// A 13 x 7 picture of `bits` (1 or 4) with a palette, stripes of its colours.
inline bool save_palette_picture(const QString& path, int bits, FREE_IMAGE_FORMAT format)
{
    FIBITMAP* b = FreeImage_Allocate(13, 7, bits);
    if (!b)
        return false;
    RGBQUAD* palette = FreeImage_GetPalette(b);
    // The largest index, 15, gives 240, 15 and 105, so no entry overflows a byte.
    for (int i = 0; i < 1 << bits; ++i)
        palette[i] = RGBQUAD{BYTE(i * 16), BYTE(255 - i * 16), BYTE(i * 7), 0};
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) {
            // Wrapping keeps the index inside the palette: with 4 bits, (12, 6) gives 18 % 16 = 2.
            BYTE index = BYTE((x + y) % (1 << bits));
            FreeImage_SetPixelIndex(b, unsigned(x), unsigned(y), &index);
        }
    const bool saved = FreeImage_Save(format, b, path.toUtf8().constData(), 0) != 0;
    // Freed whether or not the save worked, so the result is kept first.
    FreeImage_Unload(b);
    return saved;
}

inline bool write_text(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

inline bool write_tiff_kind(const QString& path, int photometric, int bits, int format, int compression)
{
    sample_tiff t;
    t.photometric = photometric;
    t.bits = bits;
    t.format = format;
    t.compression = compression;
    t.sample = [bits, format](int x, int y, int) {
        // Signed samples start below zero: (0, 0) gives -4000 and (5, 2) gives 1002. The others
        // wrap to fit their bits.
        return format == SAMPLEFORMAT_INT ? (x - 4) * 1000 + y : (x + y) % (1 << bits);
    };
    // A palette TIFF needs 1 << bits entries in each of the three 16-bit maps. At 4 bits the last
    // red is 60000, still in range.
    if (photometric == PHOTOMETRIC_PALETTE)
        for (int i = 0; i < 1 << bits; ++i) {
            t.red.push_back(std::uint16_t(i * 4000));
            t.green.push_back(std::uint16_t(65535 - i * 4000));
            t.blue.push_back(std::uint16_t(i * 1000));
        }
    return write_sample_tiff(path, t);
}

} // namespace detail

inline const std::vector<odd_picture>& odd_pictures()
{
    using detail::save_palette_picture;
    using detail::write_tiff_kind;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<odd_picture> pictures = {
        {"one_bit.bmp", [](const QString& p) { return save_palette_picture(p, 1, FIF_BMP); }},
        {"four_bit.bmp", [](const QString& p) { return save_palette_picture(p, 4, FIF_BMP); }},
        {"bilevel.pbm", [](const QString& p) { return save_palette_picture(p, 1, FIF_PBMRAW); }},
        {"bilevel.wbmp", [](const QString& p) { return save_palette_picture(p, 1, FIF_WBMP); }},
        {"bilevel.xbm",
         [](const QString& p) {
             // Rows are padded to whole bytes: 13 pixels take 2 bytes, so 2 rows need the 4 bytes
             // listed.
             return detail::write_text(p, "#define odd_width 13\n#define odd_height 2\n"
                                          "static char odd_bits[] = {\n0x55, 0x15, 0xaa, 0x0a };\n");
         }},
        {"fax.tif",
         [](const QString& p) { return write_tiff_kind(p, PHOTOMETRIC_MINISWHITE, 1, SAMPLEFORMAT_UINT, COMPRESSION_CCITTFAX4); }},
        {"one_bit_palette.tif",
         [](const QString& p) { return write_tiff_kind(p, PHOTOMETRIC_PALETTE, 1, SAMPLEFORMAT_UINT, COMPRESSION_NONE); }},
        {"four_bit_palette.tif",
         [](const QString& p) { return write_tiff_kind(p, PHOTOMETRIC_PALETTE, 4, SAMPLEFORMAT_UINT, COMPRESSION_LZW); }},
        {"four_bit_grey.tif",
         [](const QString& p) { return write_tiff_kind(p, PHOTOMETRIC_MINISBLACK, 4, SAMPLEFORMAT_UINT, COMPRESSION_NONE); }},
        {"signed_16_bit_grey.tif",
         [](const QString& p) { return write_tiff_kind(p, PHOTOMETRIC_MINISBLACK, 16, SAMPLEFORMAT_INT, COMPRESSION_NONE); }},
    };
    return pictures;
}

} // namespace kiv_test
