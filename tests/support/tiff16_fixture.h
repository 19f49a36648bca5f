#pragma once
// Small 16-bit TIFF files written with libtiff in the layouts photographers'
// programs write: RGB or RGBA, strips or tiles, plain or compressed, either
// byte order, with or without resolution and profile. Tests using it link
// libtiff (TESTS_WITH_LIBTIFF).
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <tiffio.h>
#include <vector>

namespace kiv_test {

struct tiff16_layout {
    int width = 37;
    int height = 23;
    int samples = 3;            // 3: RGB, 4: RGBA
    int extra = EXTRASAMPLE_UNASSALPHA; // the fourth sample's kind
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
};

// The value of sample c of pixel (x, y): every bit of the 16 varies over a
// picture (so a step that drops a byte or swaps one shows), with runs that
// compress.
inline std::uint16_t tiff16_sample(int x, int y, int c)
{
    return static_cast<std::uint16_t>((x * 1021 + y * 4099 + c * 16411) ^ ((x / 4) << 9) ^ (y * 7));
}

inline bool write_tiff16(const QString& path, const tiff16_layout& l)
{
    TIFF* t = TIFFOpen(path.toUtf8().constData(), l.big_endian ? "wb" : "wl");
    if (!t)
        return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, l.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, l.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, l.samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, l.planar);
    TIFFSetField(t, TIFFTAG_COMPRESSION, l.compression);
    if (l.predictor != 1)
        TIFFSetField(t, TIFFTAG_PREDICTOR, l.predictor);
    if (l.samples == 4) {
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
    const bool separate = l.planar == PLANARCONFIG_SEPARATE;
    const int per_pixel = separate ? 1 : l.samples;
    const int planes = separate ? l.samples : 1;
    bool ok = true;
    if (l.tile) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, l.tile);
        TIFFSetField(t, TIFFTAG_TILELENGTH, l.tile);
        std::vector<std::uint16_t> tile(size_t(l.tile) * size_t(l.tile) * size_t(per_pixel));
        for (int p = 0; p < planes; ++p)
            for (int ty = 0; ty < l.height; ty += l.tile)
                for (int tx = 0; tx < l.width; tx += l.tile) {
                    for (int y = 0; y < l.tile; ++y)
                        for (int x = 0; x < l.tile; ++x)
                            for (int c = 0; c < per_pixel; ++c)
                                tile[(size_t(y) * size_t(l.tile) + size_t(x)) * size_t(per_pixel) + size_t(c)] =
                                    tiff16_sample(tx + x, ty + y, separate ? p : c);
                    ok = ok && TIFFWriteTile(t, tile.data(), uint32_t(tx), uint32_t(ty), 0, uint16_t(p)) >= 0;
                }
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, l.rows_per_strip);
        std::vector<std::uint16_t> row(size_t(l.width) * size_t(per_pixel));
        for (int p = 0; p < planes; ++p)
            for (int y = 0; y < l.height; ++y) {
                for (int x = 0; x < l.width; ++x)
                    for (int c = 0; c < per_pixel; ++c)
                        row[size_t(x) * size_t(per_pixel) + size_t(c)] = tiff16_sample(x, y, separate ? p : c);
                ok = ok && TIFFWriteScanline(t, row.data(), uint32_t(y), uint16_t(p)) >= 0;
            }
    }
    TIFFClose(t);
    return ok;
}

} // namespace kiv_test
