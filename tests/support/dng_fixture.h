#pragma once
// A small linear DNG (demosaiced RGB, 16 bits) written with libtiff: the top
// half dark, the bottom half bright. LibRaw refuses files much smaller than
// 64 x 48. Tests using it link libtiff (TESTS_WITH_LIBTIFF).
// directory_first puts the directory before the picture data, as cameras do,
// so that cutting the file after it leaves the tags and loses the pixels.
#include <QString>
#include <cstdint>
#include <tiffio.h>
#include <vector>

namespace kiv_test {

// A phone camera's DNG (tests/fixtures/camera): its picture of 600 x 337 in
// two JPEG-coded tiles, the last of which ends at the file's end.
inline QString phone_dng_path()
{
    return QStringLiteral(KIV_TEST_FIXTURES "/camera/phone_tiled_lossless.dng");
}

// The fields of a picture of 3 interleaved samples per pixel.
inline void set_rgb_fields(TIFF* t, int w, int h, int bits, int photometric, int rows_per_strip)
{
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rows_per_strip);
}

// orientation: the TIFF/EXIF orientation number stored in the file (1 = upright).
inline bool write_linear_dng(const QString& path, int w, int h, int orientation = 1, bool directory_first = false)
{
    TIFF* t = TIFFOpen(path.toUtf8().constData(), directory_first ? "w+" : "w");
    if (!t)
        return false;
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
    set_rgb_fields(t, w, h, 16, 34892, h); // linear raw
    TIFFSetField(t, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(t, TIFFTAG_MAKE, "Norvath");
    TIFFSetField(t, TIFFTAG_MODEL, "Bench");
    static const std::uint8_t version[4] = {1, 4, 0, 0};
    static const std::uint8_t backward[4] = {1, 1, 0, 0};
    TIFFSetField(t, TIFFTAG_DNGVERSION, version);
    TIFFSetField(t, TIFFTAG_DNGBACKWARDVERSION, backward);
    TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, "Norvath Bench");
    float matrix[9] = {3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f, 0.0415f, 0.0557f, -0.2040f, 1.0570f};
    TIFFSetField(t, TIFFTAG_COLORMATRIX1, 9, matrix);
    float neutral[3] = {1, 1, 1};
    TIFFSetField(t, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    TIFFSetField(t, TIFFTAG_CALIBRATIONILLUMINANT1, 21);
    std::vector<std::uint16_t> pixels(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                pixels[(size_t(y) * size_t(w) + size_t(x)) * 3 + c] =
                    static_cast<std::uint16_t>(y < h / 2 ? 3000 + 100 * c : 40000 + 100 * c);
    bool ok = true;
    if (directory_first) // the strip's place and size are filled in once it is written
        ok = TIFFDeferStrileArrayWriting(t) && TIFFWriteCheck(t, 0, "dng") && TIFFWriteDirectory(t) &&
             TIFFSetDirectory(t, 0);
    ok = ok && TIFFWriteEncodedStrip(t, 0, pixels.data(), tmsize_t(pixels.size() * 2)) >= 0;
    if (directory_first)
        ok = ok && TIFFForceStrileArrayWriting(t);
    TIFFClose(t);
    return ok;
}

} // namespace kiv_test
