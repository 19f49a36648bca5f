#pragma once
// One row for every kind of picture the open dialog offers: its file, how
// it is written (picture_writers.h) and what loading it must give, the
// colours it was written with or a refusal and its reason.
#include "support/jpeg2000_writer.h"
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

// The reason of a picture of 1 to 7 bits a pixel, saying how many.
const char* const one_bit = "Unsupported bits per pixel 1";
const char* const two_bits = "Unsupported bits per pixel 2";
const char* const four_bits = "Unsupported bits per pixel 4";
// A reader that gives up on a picture stored in a way it does not know.
const char* const undecodable = "Its picture data is stored in a way this program cannot decode.";
const char* const pam_not_read = "This program cannot read PAM files.";
const char* const red_green_not_read = "Its channels (G, R) hold neither grey nor red, green and blue, which is what this program reads.";
const char* const components_subsampled =
    "Its colour components are stored at different sizes or depths, which this program does not read.";

// JPEG 2000 of samples of that precision, grey (1 component) or RGB (3).
inline QByteArray jpeg2000_of(int precision, int (*sample)(int x, int y, int c), int components, bool jp2)
{
    jpeg2000_picture p;
    p.precision = precision;
    p.sample = sample;
    p.components = components;
    p.jp2 = jp2;
    return write_jpeg2000(p);
}

// JPEG 2000 of 12-bit samples, grey or RGB.
inline int twelve_to_16(int v) { return (v * 65535 + 2047) / 4095; }
inline int twelve_at(int x, int y, int c) { return (x * 331 + y * 577 + c * 1013 + 100) % 4096; }
inline rgba twelve_grey(int x, int y)
{
    const int v = (twelve_to_16(twelve_at(x, y, 0)) + 128) / 257;
    return {v, v, v, 255};
}
inline rgba twelve_rgb(int x, int y)
{
    return {twelve_to_16(twelve_at(x, y, 0)), twelve_to_16(twelve_at(x, y, 1)), twelve_to_16(twelve_at(x, y, 2)), 65535};
}

// JPEG 2000 of 4-bit samples, grey or RGB, shown stretched to full brightness.
inline int four_at(int x, int y, int c) { return (x * 3 + y * 5 + c * 7) % 16; }
inline int four_to_8(int v) { return (v * 255 + 7) / 15; }
inline rgba four_grey(int x, int y)
{
    const int v = four_to_8(four_at(x, y, 0));
    return {v, v, v, 255};
}
inline rgba four_rgb(int x, int y)
{
    return {four_to_8(four_at(x, y, 0)), four_to_8(four_at(x, y, 1)), four_to_8(four_at(x, y, 2)), 255};
}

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
    {"bmp_1_bit", "one.bmp", [] { return fi_palette(FIF_BMP, 1); }, refused(one_bit)},
    {"bmp_4_bit", "four.bmp", [] { return fi_palette(FIF_BMP, 4); }, refused(four_bits)},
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
    // Rows top first (a negative height): Qt's reader reads them, but gives no size up front.
    {"bmp_32_bit_alpha_v4_top_down", "v4_down.bmp", [] { return bmp_32(108, true); }, loads(32, colour_alpha)},
    {"bmp_32_bit_alpha_v5_top_down", "v5_down.bmp", [] { return bmp_32(124, true); }, loads(32, colour_alpha)},

    {"pbm_plain", "plain.pbm", [] { return fi_palette(FIF_PBM, 1, PNM_SAVE_ASCII); }, refused(one_bit)},
    {"pbm_raw", "raw.pbm", [] { return fi_palette(FIF_PBMRAW, 1); }, refused(one_bit)},
    {"pgm_plain", "plain.pgm", [] { return fi_grey8(FIF_PGM, PNM_SAVE_ASCII); }, loads(32, grey)},
    {"pgm_raw", "raw.pgm", [] { return fi_grey8(FIF_PGMRAW); }, loads(32, grey)},
    {"pgm_16_bit_plain", "plain16.pgm", [] { return fi_grey16(FIF_PGM, PNM_SAVE_ASCII); }, loads(32, deep_grey)},
    {"pgm_16_bit_raw", "raw16.pgm", [] { return fi_grey16(FIF_PGMRAW); }, loads(32, deep_grey)},
    {"ppm_plain", "plain.ppm", [] { return fi_colour(FIF_PPM, 24, colour, PNM_SAVE_ASCII); }, loads(32, colour)},
    {"ppm_raw", "raw.ppm", [] { return fi_colour(FIF_PPMRAW, 24, colour); }, loads(32, colour)},
    {"ppm_16_bit_plain", "plain16.ppm", [] { return fi_rgb16(FIF_PPM, false, PNM_SAVE_ASCII); }, loads(64, deep)},
    {"ppm_16_bit_raw", "raw16.ppm", [] { return fi_rgb16(FIF_PPMRAW, false); }, loads(64, deep)},
    // Netpbm's format with alpha, which FreeImage does not know, under any of its names.
    {"pam_rgba", "alpha.pam", pam_rgba, refused(pam_not_read)},
    {"pam_rgba_named_ppm", "alpha.ppm", pam_rgba, refused(pam_not_read)},
    {"pam_rgba_named_pgm", "alpha.pgm", pam_rgba, refused(pam_not_read)},
    {"xbm", "bits.xbm", xbm, refused(one_bit)},
    {"wbmp", "bits.wbmp", [] { return fi_palette(FIF_WBMP, 1); }, refused(one_bit)},

    {"gif_transparent_colour", "clear.gif", [] { return fi_palette(FIF_GIF, 8, 0, 3); }, loads(32, gif_colour)},
    {"pcx_8_bit_palette", "eight.pcx", [] { return pcx(1); }, loads(32, colour)},
    {"pcx_24_bit", "rgb.pcx", [] { return pcx(3); }, loads(32, colour)},
    // As netpbm writes few colours: packed 2 and 4 bits, and 1 bit in 2 planes.
    {"pcx_2_bit_packed", "two.pcx", [] { return pcx_small(2, 1); }, refused(two_bits)},
    {"pcx_4_bit_packed", "packed.pcx", [] { return pcx_small(4, 1); }, refused(four_bits)},
    {"pcx_2_planes", "planes.pcx", [] { return pcx_small(1, 2); }, refused(two_bits)},
    {"tga_8_bit_palette", "eight.tga", [] { return fi_palette(FIF_TARGA, 8); }, loads(32, colour)},
    {"tga_16_bit_555", "sixteen.tga", [] { return fi_555(FIF_TARGA); }, loads(32, pure)},
    {"tga_24_bit", "rgb.tga", [] { return fi_colour(FIF_TARGA, 24, colour); }, loads(32, colour)},
    {"tga_24_bit_rle", "rle24.tga", [] { return fi_colour(FIF_TARGA, 24, colour, TARGA_SAVE_RLE); },
     loads(32, colour)},
    {"tga_32_bit_alpha", "rgba.tga", [] { return fi_colour(FIF_TARGA, 32, colour_alpha); }, loads(32, colour_alpha)},
    {"tga_32_bit_alpha_rle", "rle32.tga", [] { return fi_colour(FIF_TARGA, 32, colour_alpha, TARGA_SAVE_RLE); },
     loads(32, colour_alpha)},
    // Without the footer FreeImage's writer adds: the file ends with the picture.
    {"tga_8_bit_palette_no_footer", "plain8.tga", [] { return tga_plain(1); }, loads(32, colour)},
    {"tga_8_bit_palette_rle_no_footer", "plain8rle.tga", [] { return tga_plain(9); }, loads(32, colour)},
    {"tga_24_bit_no_footer", "plain24.tga", [] { return tga_plain(2); }, loads(32, colour)},
    {"tga_24_bit_rle_no_footer", "plain24rle.tga", [] { return tga_plain(10); }, loads(32, colour)},
    {"tga_grey_alpha", "grey_alpha.tga", tga_grey_alpha, refused(undecodable)},
    {"ico_32_bit_alpha", "icon.ico", [] { return fi_colour(FIF_ICO, 32, colour_alpha, 0, 16, 16); },
     loads(32, colour_alpha, 0, 16, 16)},
    // An 8-bit icon's palette holds the colours its header says it uses.
    {"ico_8_bit_16_colours", "sixteen.ico", [] { return ico_8_bit(16); }, loads(32, colour)},
    {"ico_8_bit_256_colours", "full.ico", [] { return ico_8_bit(256); }, loads(32, colour)},
    {"psd_24_bit", "rgb.psd", [] { return fi_colour(FIF_PSD, 24, colour); }, loads(32, colour)},
    {"psd_32_bit_alpha", "rgba.psd", [] { return fi_colour(FIF_PSD, 32, colour_alpha); }, loads(32, colour_alpha)},
    {"psd_32_bit_alpha_run_length", "rgba_runs.psd",
     [] { return psd_packbits(W, H, 4, [](int x, int y, int c) { return colour_alpha(x, y)[c]; }); },
     loads(32, colour_alpha)},
    {"psd_48_bit", "rgb16.psd", [] { return fi_rgb16(FIF_PSD, false); }, loads(64, deep)},
    {"psd_64_bit_alpha", "rgba16.psd", [] { return fi_rgb16(FIF_PSD, true); }, loads(64, deep_alpha)},
    // Its colour table without the resource that counts its colours.
    {"psd_8_bit_indexed", "indexed.psd", [] { return psd_indexed(); }, loads(32, colour)},
    // Its reader would show the indices as grey.
    {"psd_8_bit_indexed_without_table", "no_table.psd", [] { return psd_indexed(false); },
     refused("Its header is damaged.")},
    {"sgi_24_bit", "rgb.sgi", [] { return sgi(3, 1, false); }, loads(32, colour)},
    {"sgi_32_bit_alpha_rle", "rgba.sgi", [] { return sgi(4, 1, true); }, loads(32, colour_alpha)},
    {"sgi_48_bit", "rgb16.sgi", [] { return sgi(3, 2, false); }, refused(undecodable)},
    {"ras_8_bit_palette_rle", "eight.ras", [] { return sun_raster(8); }, loads(32, colour)},
    {"ras_24_bit", "rgb.ras", [] { return sun_raster(24); }, loads(32, colour)},
    // FreeImage's reader scrambles the pixels of 32-bit files (padding, blue, green, red).
    {"ras_32_bit", "xbgr.ras", [] { return sun_raster(32); }, refused(undecodable)},
    {"ras_8_bit_full_colour_map", "full_map.ras", [] { return sun_raster(8, 256); }, loads(32, colour)},
    {"xpm", "colours.xpm", [] { return fi_colour(FIF_XPM, 24, colour); }, loads(32, colour)},
    {"dds_32_bit_alpha", "bgra.dds", [] { return dds(false); }, loads(32, colour_alpha)},
    {"dds_dxt1", "dxt1.dds", [] { return dds(true); }, loads(32, dxt1_colour, 0, 8, 4)},
    {"iff_8_planes", "eight.iff", [] { return ilbm(8); }, loads(32, colour)},
    {"lbm_24_planes", "rgb.lbm", [] { return ilbm(24); }, loads(32, colour)},
    {"cut_grey", "grey.cut", halo_cut, loads(32, grey)},
    {"koala", "picture.koa", koala, refused(four_bits)},
    {"pict_8_bit_palette", "eight.pct", pict, loads(32, colour)},
    {"photo_cd", "base.pcd", photo_cd, loads(32, photo_cd_colour, 0, 768, 512)},
    // FreeImage here has no G3 reader.
    {"fax_g3", "page.g3", fax_g3, refused("This program cannot read G3 files.")},

    // Named .hdr, it is toned as a camera RAW file is (the RAW list holds
    // "*.hdr"): its linear light made brighter, so its colours are not the
    // written ones; it loads whole.
    {"hdr", "radiance.hdr", [] { return fi_float_rgb(FIF_HDR, false); }, loads(64, nullptr)},
    // Rows from the bottom up, as the format has them (FreeImage's own writer puts them the other way).
    {"pfm_grey", "grey.pfm", [] { return pfm(false); }, loads(32, float_grey)},
    {"pfm_colour", "rgb.pfm", [] { return pfm(true); }, loads(64, floats)},
    {"exr_half_rgba", "half.exr", [] { return fi_float_rgb(FIF_EXR, true); }, loads(64, floats_alpha)},
    {"exr_float_grey", "grey.exr", [] { return fi_float_grey(FIF_EXR, EXR_FLOAT); }, loads(32, float_grey)},
    {"exr_red_green", "red_green.exr", [] { return exr_channels({"G", "R"}); }, refused(red_green_not_read)},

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
    {"j2k_12_bit_grey", "grey12.j2k", [] { return jpeg2000_of(12, twelve_at, 1, false); }, loads(32, twelve_grey)},
    {"jp2_12_bit_rgb", "rgb12.jp2", [] { return jpeg2000_of(12, twelve_at, 3, true); }, loads(64, twelve_rgb)},
    {"j2k_4_bit_grey", "grey4.j2k", [] { return jpeg2000_of(4, four_at, 1, false); }, loads(32, four_grey)},
    {"jp2_4_bit_rgb", "rgb4.jp2", [] { return jpeg2000_of(4, four_at, 3, true); }, loads(32, four_rgb)},
    // Colour components every second sample in both directions.
    {"j2k_subsampled", "subsampled.j2k",
     [] {
         jpeg2000_picture p;
         p.precision = 8;
         p.chroma_step = 2;
         p.sample = [](int x, int y, int c) { return 40 + 20 * x + 10 * y + 50 * c; };
         return write_jpeg2000(p);
     },
     refused(components_subsampled)},
    // Its reader here reads no file, and its writer writes none.
    {"jxr", "colour.jxr", jpeg_xr_header, refused("This program cannot read JPEG-XR files.")},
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

// The rows whose picture loads.
inline std::vector<format_row> loading_rows()
{
    std::vector<format_row> kept;
    for (const format_row& row : open_list_rows())
        if (!row.expected.refusal)
            kept.push_back(row);
    return kept;
}

} // namespace kiv_test::pictures
