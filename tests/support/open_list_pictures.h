#pragma once
// One row for every kind of picture the open dialog offers: its file, how
// it is written (picture_writers.h) and what loading it must give, the
// colours it was written with or a refusal and its reason.
#include "support/picture_writers.h"
#include <ostream>
#include <vector>

namespace kiv_test::pictures {

// What a row's file must give.
struct outcome {
    const char* refusal; // null: it loads; "": refused with a reason; else refused with this reason
    int bits;            // loaded: 32 (8-bit BGRA) or 64 (16-bit RGBA)
    rgba (*pixel)(int x, int y);
    int tolerance; // per channel, in the unit of `bits`
    int width;
    int height;
};

inline outcome loads(int bits, rgba (*pixel)(int, int), int tolerance = 0, int width = W, int height = H)
{
    return {nullptr, bits, pixel, tolerance, width, height};
}
inline outcome refused(const char* reason) { return {reason, 0, nullptr, 0, 0, 0}; }

// The reason of a 1- or 4-bit picture: such a picture counts as empty.
const char* const no_bits = "Unsupported bits per pixel 0";
// A reader that gives up on a picture stored in a way it does not know.
const char* const undecodable = "Its picture data is stored in a way this program cannot decode.";

struct format_row {
    const char* name;
    const char* file;
    QByteArray (*write)();
    outcome expected;
};

inline void PrintTo(const format_row& row, std::ostream* os) { *os << row.name; }

inline const std::vector<format_row>& open_list_rows()
{
    static const std::vector<format_row> rows = {
    {"bmp_1_bit", "one.bmp", [] { return fi_palette(FIF_BMP, 1); }, refused(no_bits)},
    {"bmp_4_bit", "four.bmp", [] { return fi_palette(FIF_BMP, 4); }, refused(no_bits)},
    {"bmp_8_bit", "eight.bmp", [] { return fi_palette(FIF_BMP, 8); }, loads(32, colour)},
    // FreeImage cannot read back its own RLE8 (nor can it tell a whole one from one cut short).
    {"bmp_8_bit_rle", "rle8.bmp", [] { return fi_palette(FIF_BMP, 8, BMP_SAVE_RLE); }, refused(undecodable)},
    {"bmp_16_bit_555", "sixteen.bmp", [] { return fi_555(FIF_BMP); }, loads(32, pure)},
    {"bmp_24_bit", "rgb.bmp", [] { return fi_colour(FIF_BMP, 24, colour); }, loads(32, colour)},
    {"bmp_32_bit", "bgra.bmp", [] { return fi_colour(FIF_BMP, 32, colour); }, loads(32, colour)},
    // The fourth byte of a plain 32-bit BMP is unused; all 0, it says nothing of transparency.
    {"bmp_32_bit_reserved_byte_0", "reserved.bmp", [] { return bmp_32(40); }, loads(32, colour)},
    // Valid files FreeImage gives no picture for: Qt's reader reads them.
    {"bmp_32_bit_alpha_v4_header", "v4.bmp", [] { return bmp_32(108); }, loads(32, colour_alpha)},
    {"bmp_32_bit_alpha_v5_header", "v5.bmp", [] { return bmp_32(124); }, loads(32, colour_alpha)},

    {"pbm_plain", "plain.pbm", [] { return fi_palette(FIF_PBM, 1, PNM_SAVE_ASCII); }, refused(no_bits)},
    {"pbm_raw", "raw.pbm", [] { return fi_palette(FIF_PBMRAW, 1); }, refused(no_bits)},
    {"pgm_plain", "plain.pgm", [] { return fi_grey8(FIF_PGM, PNM_SAVE_ASCII); }, loads(32, grey)},
    {"pgm_raw", "raw.pgm", [] { return fi_grey8(FIF_PGMRAW); }, loads(32, grey)},
    {"pgm_16_bit_plain", "plain16.pgm", [] { return fi_grey16(FIF_PGM, PNM_SAVE_ASCII); }, loads(32, deep_grey)},
    {"pgm_16_bit_raw", "raw16.pgm", [] { return fi_grey16(FIF_PGMRAW); }, loads(32, deep_grey)},
    {"ppm_plain", "plain.ppm", [] { return fi_colour(FIF_PPM, 24, colour, PNM_SAVE_ASCII); }, loads(32, colour)},
    {"ppm_raw", "raw.ppm", [] { return fi_colour(FIF_PPMRAW, 24, colour); }, loads(32, colour)},
    {"ppm_16_bit_plain", "plain16.ppm", [] { return fi_rgb16(FIF_PPM, false, PNM_SAVE_ASCII); }, loads(64, deep)},
    {"ppm_16_bit_raw", "raw16.ppm", [] { return fi_rgb16(FIF_PPMRAW, false); }, loads(64, deep)},
    {"xbm", "bits.xbm", xbm, refused(no_bits)},
    {"wbmp", "bits.wbmp", [] { return fi_palette(FIF_WBMP, 1); }, refused(no_bits)},

    {"gif_transparent_colour", "clear.gif", [] { return fi_palette(FIF_GIF, 8, 0, 3); }, loads(32, gif_colour)},
    {"pcx_8_bit_palette", "eight.pcx", [] { return pcx(1); }, loads(32, colour)},
    {"pcx_24_bit", "rgb.pcx", [] { return pcx(3); }, loads(32, colour)},
    {"tga_8_bit_palette", "eight.tga", [] { return fi_palette(FIF_TARGA, 8); }, loads(32, colour)},
    {"tga_16_bit_555", "sixteen.tga", [] { return fi_555(FIF_TARGA); }, loads(32, pure)},
    {"tga_24_bit", "rgb.tga", [] { return fi_colour(FIF_TARGA, 24, colour); }, loads(32, colour)},
    {"tga_24_bit_rle", "rle24.tga", [] { return fi_colour(FIF_TARGA, 24, colour, TARGA_SAVE_RLE); },
     loads(32, colour)},
    {"tga_32_bit_alpha", "rgba.tga", [] { return fi_colour(FIF_TARGA, 32, colour_alpha); }, loads(32, colour_alpha)},
    {"tga_32_bit_alpha_rle", "rle32.tga", [] { return fi_colour(FIF_TARGA, 32, colour_alpha, TARGA_SAVE_RLE); },
     loads(32, colour_alpha)},
    {"ico_32_bit_alpha", "icon.ico", [] { return fi_colour(FIF_ICO, 32, colour_alpha, 0, 16, 16); },
     loads(32, colour_alpha, 0, 16, 16)},
    {"psd_24_bit", "rgb.psd", [] { return fi_colour(FIF_PSD, 24, colour); }, loads(32, colour)},
    {"psd_32_bit_alpha", "rgba.psd", [] { return fi_colour(FIF_PSD, 32, colour_alpha); }, loads(32, colour_alpha)},
    {"psd_48_bit", "rgb16.psd", [] { return fi_rgb16(FIF_PSD, false); }, loads(64, deep)},
    {"psd_64_bit_alpha", "rgba16.psd", [] { return fi_rgb16(FIF_PSD, true); }, loads(64, deep_alpha)},
    {"sgi_24_bit", "rgb.sgi", [] { return sgi(3, 1, false); }, loads(32, colour)},
    {"sgi_32_bit_alpha_rle", "rgba.sgi", [] { return sgi(4, 1, true); }, loads(32, colour_alpha)},
    {"sgi_48_bit", "rgb16.sgi", [] { return sgi(3, 2, false); }, refused(undecodable)},
    {"ras_8_bit_palette_rle", "eight.ras", [] { return sun_raster(8); }, loads(32, colour)},
    {"ras_24_bit", "rgb.ras", [] { return sun_raster(24); }, loads(32, colour)},
    // FreeImage's reader scrambles the pixels of 32-bit files (padding, blue, green, red).
    {"ras_32_bit", "xbgr.ras", [] { return sun_raster(32); }, refused(undecodable)},
    {"xpm", "colours.xpm", [] { return fi_colour(FIF_XPM, 24, colour); }, loads(32, colour)},
    {"dds_32_bit_alpha", "bgra.dds", [] { return dds(false); }, loads(32, colour_alpha)},
    {"dds_dxt1", "dxt1.dds", [] { return dds(true); }, loads(32, dxt1_colour, 0, 8, 4)},
    {"iff_8_planes", "eight.iff", [] { return ilbm(8); }, loads(32, colour)},
    {"lbm_24_planes", "rgb.lbm", [] { return ilbm(24); }, loads(32, colour)},
    {"cut_grey", "grey.cut", halo_cut, loads(32, grey)},
    {"koala", "picture.koa", koala, refused(no_bits)},
    {"pict_8_bit_palette", "eight.pct", pict, loads(32, colour)},
    {"photo_cd", "base.pcd", photo_cd, loads(32, photo_cd_colour, 0, 768, 512)},
    // FreeImage here has no G3 reader.
    {"fax_g3", "page.g3", fax_g3, refused("This program cannot read G3 files.")},

    // Named .hdr, it is toned as a camera RAW file is (the RAW list holds
    // "*.hdr"): its linear light made brighter, so its colours are not the
    // written ones; it loads whole.
    {"hdr", "radiance.hdr", [] { return fi_float_rgb(FIF_HDR, false); }, loads(64, nullptr)},
    {"pfm_grey", "grey.pfm", [] { return fi_float_grey(FIF_PFM); }, loads(32, float_grey)},
    {"pfm_colour", "rgb.pfm", [] { return fi_float_rgb(FIF_PFM, false); }, loads(64, floats)},
    {"exr_half_rgba", "half.exr", [] { return fi_float_rgb(FIF_EXR, true); }, loads(64, floats_alpha)},
    {"exr_float_grey", "grey.exr", [] { return fi_float_grey(FIF_EXR, EXR_FLOAT); }, loads(32, float_grey)},

    {"webp_lossy", "lossy.webp", [] { return fi_colour(FIF_WEBP, 24, smooth, 100); }, loads(32, smooth, 6)},
    {"webp_lossless_alpha", "lossless.webp", [] { return fi_colour(FIF_WEBP, 32, colour_alpha, WEBP_LOSSLESS); },
     loads(32, colour_alpha)},
    // JPEG 2000 writes at least 32 x 32 (its levels of detail); rate 1 is lossless, 8 is 8:1.
    {"jp2", "rgb.jp2", [] { return fi_colour(FIF_JP2, 24, smooth, 1, 32, 32); }, loads(32, smooth, 0, 32, 32)},
    {"jp2_lossy", "lossy.jp2", [] { return fi_colour(FIF_JP2, 24, smooth, 8, 32, 32); },
     loads(32, smooth, 6, 32, 32)},
    {"j2k_alpha", "rgba.j2k", [] { return fi_colour(FIF_J2K, 32, smooth_alpha, 1, 32, 32); },
     loads(32, smooth_alpha, 0, 32, 32)},
    {"jp2_48_bit", "rgb16.jp2", [] { return fi_rgb16(FIF_JP2, false, 1, 32, 32); }, loads(64, deep, 0, 32, 32)},
    {"jng", "colour.jng", [] { return fi_colour(FIF_JNG, 24, smooth, JPEG_QUALITYSUPERB); }, loads(32, smooth, 6)},
    {"mng", "frame.mng", mng, loads(32, colour)},

    // Decoded in this process, or by libtiff directly.
    {"png_1_bit_palette", "one.png", [] { return fi_palette(FIF_PNG, 1); }, loads(32, [](int x, int y) {
         return two_colours(bit_at(x, y));
     })},
    {"png_4_bit_palette", "four.png", [] { return fi_palette(FIF_PNG, 4); }, loads(32, sixteen)},
    {"jpeg", "colour.jpg", [] { return fi_colour(FIF_JPEG, 24, smooth, JPEG_QUALITYSUPERB); }, loads(32, smooth, 6)},
    {"tiff_24_bit", "rgb.tif", [] { return fi_colour(FIF_TIFF, 24, colour); }, loads(32, colour)},
};
    return rows;
}

} // namespace kiv_test::pictures
