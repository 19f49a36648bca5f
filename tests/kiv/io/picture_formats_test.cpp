// One small picture of every format the open dialog offers, written by
// FreeImage's own writers where it has one and byte by byte where it has
// not, then loaded as a photo is loaded (real metadata tool, the isolated
// decoder, the conversion to 32 bits). Each is either shown with the colours
// it was written with or refused with a line that names the file and a true
// reason. All rows load in this one process: a format that ends the program
// ends this test program.
#include "kiv/image/image_unified.h"
#include "support/file_bytes.h"
#include "support/std_stream_capture.h"
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using freeimage = kiv::image_unified<kiv::image_freeimage>;
using rgba = std::array<int, 4>; // red, green, blue, alpha

constexpr int W = 7, H = 5;

// The pictures, top row first.

const rgba colour_table[16] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},   {255, 255, 0, 255},
                               {0, 255, 255, 255}, {255, 0, 255, 255}, {128, 64, 32, 255}, {10, 200, 90, 255},
                               {250, 250, 250, 255}, {0, 0, 0, 255},   {77, 7, 177, 255},  {201, 133, 3, 255},
                               {33, 99, 66, 255},  {140, 1, 250, 255}, {5, 60, 5, 255},    {190, 180, 170, 255}};

int colour_index(int x, int y) { return (x + 5 * y) % 12; }
rgba colour(int x, int y) { return colour_table[colour_index(x, y)]; }
int alpha_at(int x, int y)
{
    static const int a[] = {255, 0, 46, 128, 200, 17, 255, 90, 1, 254};
    return a[(x + 3 * y) % 10];
}
rgba colour_alpha(int x, int y)
{
    rgba c = colour(x, y);
    c[3] = alpha_at(x, y);
    return c;
}
int sixteen_index(int x, int y) { return (x + 5 * y) % 16; }
rgba sixteen(int x, int y) { return colour_table[sixteen_index(x, y)]; }
bool bit_at(int x, int y) { return (x + 2 * y) % 3 == 0; }
int grey_at(int x, int y)
{
    static const int g[] = {0, 255, 17, 34, 128, 200, 99, 66, 222, 1, 254};
    return g[(x + 4 * y) % 11];
}
rgba grey(int x, int y) { return {grey_at(x, y), grey_at(x, y), grey_at(x, y), 255}; }
// Channels of 0 or full only: the same in 5 bits as in 8.
rgba pure(int x, int y)
{
    const int i = (x + 3 * y) % 8;
    return {i & 1 ? 255 : 0, i & 2 ? 255 : 0, i & 4 ? 255 : 0, 255};
}
// Gentle slopes for the lossy formats (up to 32 x 32).
rgba smooth(int x, int y) { return {60 + 5 * x, 80 + 4 * y, 200 - 3 * x - 2 * y, 255}; }
rgba smooth_alpha(int x, int y)
{
    rgba c = smooth(x, y);
    c[3] = 250 - 3 * x - 2 * y;
    return c;
}
// GIF: palette entry 3 is the transparent colour.
rgba gif_colour(int x, int y)
{
    rgba c = colour(x, y);
    if (colour_index(x, y) == 3)
        c[3] = 0;
    return c;
}

// 16-bit samples whose low byte differs from the high one.
int deep_at(int x, int y, int c) { return (x * 9001 + y * 4099 + c * 21011 + 300) % 65536; }
rgba deep(int x, int y) { return {deep_at(x, y, 0), deep_at(x, y, 1), deep_at(x, y, 2), 65535}; }
rgba deep_alpha(int x, int y) { return {deep_at(x, y, 0), deep_at(x, y, 1), deep_at(x, y, 2), deep_at(x, y, 3)}; }
// 16-bit grey kept as 8-bit grey: v / 257, rounded.
rgba deep_grey(int x, int y)
{
    const int v = (deep_at(x, y, 0) + 128) / 257;
    return {v, v, v, 255};
}

// Floating-point samples k / 256: exact in half and float, in RGBE, and
// times 65535.
float float_at(int x, int y, int c) { return float((x * 37 + y * 53 + c * 71) % 255 + 1) / 256.0f; }
int float_to_16(float v) { return int(std::trunc(double(v) * 65535.0)); }
rgba floats(int x, int y)
{
    return {float_to_16(float_at(x, y, 0)), float_to_16(float_at(x, y, 1)), float_to_16(float_at(x, y, 2)), 65535};
}
rgba floats_alpha(int x, int y)
{
    rgba c = floats(x, y);
    c[3] = float_to_16(float_at(x, y, 3));
    return c;
}
// Float grey k / 255 between 0.2 and 0.6, kept as 8-bit grey k.
int float_grey_k(int x, int y) { return 51 + (x * 7 + y * 13) % 103; }
float float_grey_at(int x, int y) { return float(float_grey_k(x, y)) / 255.0f; }
rgba float_grey(int x, int y) { return {float_grey_k(x, y), float_grey_k(x, y), float_grey_k(x, y), 255}; }

// DDS DXT1, 8 x 4: two blocks, each of two 5-6-5 colours without blending.
rgba dxt1_colour(int x, int y)
{
    const bool second = (x + y) % 2 == 1;
    if (x < 4)
        return second ? rgba{0, 0, 255, 255} : rgba{255, 0, 0, 255};
    return second ? rgba{0, 255, 0, 255} : rgba{255, 255, 255, 255};
}

// Photo CD base picture (768 x 512): neutral black and white in 2 x 2 blocks,
// the same upside down (which way up its rows go was not checked against a
// real disc's file).
bool photo_cd_white(int x, int y) { return (x / 2 + std::min(y, 511 - y) / 2) % 2 == 1; }
rgba photo_cd_colour(int x, int y) { return photo_cd_white(x, y) ? rgba{255, 255, 255, 255} : rgba{0, 0, 0, 255}; }

// Bytes, as the hand-written formats put them.
struct bytes_out {
    QByteArray b;
    bytes_out& u8(int v)
    {
        b.append(char(v & 0xff));
        return *this;
    }
    bytes_out& le16(int v) { return u8(v).u8(v >> 8); }
    bytes_out& le32(std::uint32_t v) { return le16(int(v & 0xffff)).le16(int(v >> 16)); }
    bytes_out& be16(int v) { return u8(v >> 8).u8(v); }
    bytes_out& be32(std::uint32_t v) { return be16(int(v >> 16)).be16(int(v & 0xffff)); }
    bytes_out& text(const char* s)
    {
        b.append(s);
        return *this;
    }
    bytes_out& zeros(int n)
    {
        b.append(QByteArray(n, '\0'));
        return *this;
    }
    bytes_out& add(const QByteArray& more)
    {
        b.append(more);
        return *this;
    }
};

// FreeImage's writers.

// A bitmap whose pixel (x, y), counted from the top, put() writes (FreeImage
// keeps the bottom row first).
template <class Put>
FIBITMAP* make_bitmap(FREE_IMAGE_TYPE type, int bpp, int w, int h, Put put, unsigned red_mask = 0,
                      unsigned green_mask = 0, unsigned blue_mask = 0)
{
    kiv::image_freeimage::init();
    FIBITMAP* b = FreeImage_AllocateT(type, w, h, bpp, red_mask, green_mask, blue_mask);
    for (int y = 0; b && y < h; ++y) {
        BYTE* row = FreeImage_GetScanLine(b, h - 1 - y);
        for (int x = 0; x < w; ++x)
            put(row, x, y);
    }
    return b;
}

void set_palette(FIBITMAP* b, int colours, rgba (*entry)(int))
{
    RGBQUAD* palette = FreeImage_GetPalette(b);
    for (int i = 0; i < colours; ++i) {
        const rgba c = entry(i);
        palette[i] = {BYTE(c[2]), BYTE(c[1]), BYTE(c[0]), 0};
    }
}

// The file FreeImage writes of the bitmap (unloaded); empty when it cannot.
QByteArray saved(FREE_IMAGE_FORMAT fif, FIBITMAP* b, int flags = 0)
{
    QByteArray bytes;
    FIMEMORY* memory = FreeImage_OpenMemory();
    if (b && FreeImage_SaveToMemory(fif, b, memory, flags)) {
        BYTE* data = nullptr;
        DWORD size = 0;
        FreeImage_AcquireMemory(memory, &data, &size);
        bytes = QByteArray(reinterpret_cast<const char*>(data), int(size));
    }
    FreeImage_CloseMemory(memory);
    if (b)
        FreeImage_Unload(b);
    return bytes;
}

rgba table_entry(int i) { return i < 16 ? colour_table[i] : rgba{0, 0, 0, 255}; }
rgba two_colours(int i) { return i ? rgba{10, 220, 130, 255} : rgba{200, 30, 40, 255}; }
rgba grey_entry(int i) { return {i, i, i, 255}; }

// 1-, 4- or 8-bit palette picture.
QByteArray fi_palette(FREE_IMAGE_FORMAT fif, int bpp, int flags = 0, int transparent = -1)
{
    FIBITMAP* b = make_bitmap(FIT_BITMAP, bpp, W, H, [bpp](BYTE* row, int x, int y) {
        if (bpp == 8)
            row[x] = BYTE(colour_index(x, y));
        else if (bpp == 4)
            row[x / 2] |= BYTE(sixteen_index(x, y) << (x % 2 ? 0 : 4));
        else if (bit_at(x, y))
            row[x / 8] |= BYTE(0x80 >> (x % 8));
    });
    set_palette(b, 1 << bpp, bpp == 1 ? two_colours : table_entry);
    if (transparent >= 0)
        FreeImage_SetTransparentIndex(b, transparent);
    return saved(fif, b, flags);
}

QByteArray fi_grey8(FREE_IMAGE_FORMAT fif, int flags = 0)
{
    FIBITMAP* b = make_bitmap(FIT_BITMAP, 8, W, H, [](BYTE* row, int x, int y) { row[x] = BYTE(grey_at(x, y)); });
    set_palette(b, 256, grey_entry);
    return saved(fif, b, flags);
}

// 24- or 32-bit BGR(A) of a picture of 8-bit samples.
QByteArray fi_colour(FREE_IMAGE_FORMAT fif, int bpp, rgba (*picture)(int, int), int flags = 0, int w = W, int h = H)
{
    FIBITMAP* b = make_bitmap(FIT_BITMAP, bpp, w, h, [bpp, picture](BYTE* row, int x, int y) {
        const rgba c = picture(x, y);
        BYTE* p = row + x * (bpp / 8);
        p[FI_RGBA_RED] = BYTE(c[0]);
        p[FI_RGBA_GREEN] = BYTE(c[1]);
        p[FI_RGBA_BLUE] = BYTE(c[2]);
        if (bpp == 32)
            p[FI_RGBA_ALPHA] = BYTE(c[3]);
    });
    return saved(fif, b, flags);
}

// 16-bit 5-5-5 of the pure colours.
QByteArray fi_555(FREE_IMAGE_FORMAT fif)
{
    FIBITMAP* b = make_bitmap(
        FIT_BITMAP, 16, W, H,
        [](BYTE* row, int x, int y) {
            const rgba c = pure(x, y);
            const int v = (c[0] >> 3) << 10 | (c[1] >> 3) << 5 | (c[2] >> 3);
            row[x * 2] = BYTE(v);
            row[x * 2 + 1] = BYTE(v >> 8);
        },
        FI16_555_RED_MASK, FI16_555_GREEN_MASK, FI16_555_BLUE_MASK);
    return saved(fif, b);
}

QByteArray fi_grey16(FREE_IMAGE_FORMAT fif, int flags = 0)
{
    FIBITMAP* b = make_bitmap(FIT_UINT16, 16, W, H, [](BYTE* row, int x, int y) {
        reinterpret_cast<std::uint16_t*>(row)[x] = std::uint16_t(deep_at(x, y, 0));
    });
    return saved(fif, b, flags);
}

QByteArray fi_rgb16(FREE_IMAGE_FORMAT fif, bool alpha, int flags = 0, int w = W, int h = H)
{
    FIBITMAP* b = make_bitmap(alpha ? FIT_RGBA16 : FIT_RGB16, alpha ? 64 : 48, w, h, [alpha](BYTE* row, int x, int y) {
        auto* p = reinterpret_cast<std::uint16_t*>(row) + x * (alpha ? 4 : 3);
        for (int c = 0; c < (alpha ? 4 : 3); ++c)
            p[c] = std::uint16_t(deep_at(x, y, c));
    });
    return saved(fif, b, flags);
}

QByteArray fi_float_rgb(FREE_IMAGE_FORMAT fif, bool alpha, int flags = 0)
{
    FIBITMAP* b = make_bitmap(alpha ? FIT_RGBAF : FIT_RGBF, alpha ? 128 : 96, W, H, [alpha](BYTE* row, int x, int y) {
        auto* p = reinterpret_cast<float*>(row) + x * (alpha ? 4 : 3);
        for (int c = 0; c < (alpha ? 4 : 3); ++c)
            p[c] = float_at(x, y, c);
    });
    return saved(fif, b, flags);
}

QByteArray fi_float_grey(FREE_IMAGE_FORMAT fif, int flags = 0)
{
    FIBITMAP* b = make_bitmap(FIT_FLOAT, 32, W, H, [](BYTE* row, int x, int y) {
        reinterpret_cast<float*>(row)[x] = float_grey_at(x, y);
    });
    return saved(fif, b, flags);
}

// Written byte by byte: formats FreeImage reads but cannot write, and BMP
// layouts its writer never makes.

// 32-bit BMP: BITMAPINFOHEADER (40 bytes) with the fourth byte reserved, or a
// V4 (108) / V5 (124) header whose bit fields name an alpha channel.
QByteArray bmp_32(int header_size)
{
    const bool fields = header_size > 40;
    const int pixels = W * H * 4;
    const int offset = 14 + header_size;
    bytes_out o;
    o.text("BM").le32(offset + pixels).le32(0).le32(offset);
    o.le32(header_size).le32(W).le32(H).le16(1).le16(32).le32(fields ? 3 : 0).le32(pixels).le32(2835).le32(2835);
    o.le32(0).le32(0);
    if (fields) {
        o.le32(0x00ff0000).le32(0x0000ff00).le32(0x000000ff).le32(0xff000000);
        o.le32(0x73524742); // LCS_sRGB
        o.zeros(36 + 12);   // end points, gamma
        if (header_size == 124)
            o.le32(4).le32(0).le32(0).le32(0); // intent, no profile
    }
    for (int y = H - 1; y >= 0; --y)
        for (int x = 0; x < W; ++x) {
            const rgba c = fields ? colour_alpha(x, y) : colour(x, y);
            o.u8(c[2]).u8(c[1]).u8(c[0]).u8(fields ? c[3] : 0);
        }
    return o.b;
}

QByteArray xbm()
{
    QByteArray text = "#define pic_width 7\n#define pic_height 5\nstatic unsigned char pic_bits[] = {\n";
    for (int y = 0; y < H; ++y) {
        int byte = 0;
        for (int x = 0; x < W; ++x)
            byte |= bit_at(x, y) ? 1 << x : 0;
        text += QByteArray("0x") + QByteArray::number(byte, 16).rightJustified(2, '0') + (y + 1 < H ? ", " : "};\n");
    }
    return text;
}

// How many bytes from i on equal the one at i, at most `most`.
int run_at(const QByteArray& bytes, int i, int most)
{
    int n = 1;
    while (i + n < bytes.size() && bytes[i + n] == bytes[i] && n < most)
        ++n;
    return n;
}

// PCX run-length line: runs of one byte, and bytes of the two top bits set,
// go as a count (0xC0 | n) and the byte.
QByteArray pcx_line(const QByteArray& line)
{
    bytes_out o;
    for (int i = 0; i < line.size();) {
        const int n = run_at(line, i, 63);
        const int v = std::uint8_t(line[i]);
        if (n > 1 || v >= 0xC0)
            o.u8(0xC0 | n);
        o.u8(v);
        i += n;
    }
    return o.b;
}

// 8-bit palette (1 plane) or 24-bit (3 planes).
QByteArray pcx(int planes)
{
    const int line_bytes = (W + 1) / 2 * 2;
    bytes_out o;
    o.u8(10).u8(5).u8(1).u8(8).le16(0).le16(0).le16(W - 1).le16(H - 1).le16(72).le16(72).zeros(48);
    o.u8(0).u8(planes).le16(line_bytes).le16(1).le16(0).le16(0).zeros(54);
    for (int y = 0; y < H; ++y)
        for (int p = 0; p < planes; ++p) {
            QByteArray line(line_bytes, '\0');
            for (int x = 0; x < W; ++x)
                line[x] = char(planes == 1 ? colour_index(x, y) : colour(x, y)[p]);
            o.add(pcx_line(line));
        }
    if (planes == 1) {
        o.u8(0x0C);
        for (int i = 0; i < 256; ++i)
            o.u8(table_entry(i)[0]).u8(table_entry(i)[1]).u8(table_entry(i)[2]);
    }
    return o.b;
}

// SGI: 8-bit verbatim or run-length, 16-bit verbatim; rows bottom first.
QByteArray sgi(int channels, int bytes_per_sample, bool rle)
{
    const auto sample = [&](int x, int y, int c) {
        return bytes_per_sample == 2 ? deep_at(x, y, c) : channels == 4 ? colour_alpha(x, y)[c] : colour(x, y)[c];
    };
    bytes_out o;
    o.be16(474).u8(rle ? 1 : 0).u8(bytes_per_sample).be16(3).be16(W).be16(H).be16(channels);
    o.be32(0).be32(bytes_per_sample == 2 ? 65535 : 255).zeros(4).zeros(80).be32(0).zeros(404);
    if (!rle) {
        for (int c = 0; c < channels; ++c)
            for (int row = 0; row < H; ++row)
                for (int x = 0; x < W; ++x)
                    bytes_per_sample == 2 ? o.be16(sample(x, H - 1 - row, c)) : o.u8(sample(x, H - 1 - row, c));
        return o.b;
    }
    // Each row one literal run and the end mark.
    const int table = 512 + channels * H * 8;
    const int row_bytes = 1 + W + 1;
    for (int i = 0; i < channels * H; ++i)
        o.be32(std::uint32_t(table + i * row_bytes));
    for (int i = 0; i < channels * H; ++i)
        o.be32(std::uint32_t(row_bytes));
    for (int c = 0; c < channels; ++c)
        for (int row = 0; row < H; ++row) {
            o.u8(0x80 | W);
            for (int x = 0; x < W; ++x)
                o.u8(sample(x, H - 1 - row, c));
            o.u8(0);
        }
    return o.b;
}

// Sun raster: 24-bit (BGR) and 32-bit (XBGR, the first byte unused) plain,
// 8-bit palette run-length (0x80 escapes); rows padded to 16 bits.
QByteArray sun_raster(int depth)
{
    const int line = (W * depth / 8 + 1) / 2 * 2;
    QByteArray data;
    for (int y = 0; y < H; ++y) {
        QByteArray row;
        for (int x = 0; x < W; ++x) {
            const rgba c = colour(x, y);
            if (depth == 8)
                row.append(char(colour_index(x, y)));
            else {
                if (depth == 32)
                    row.append('\0');
                row.append(char(c[2])).append(char(c[1])).append(char(c[0]));
            }
        }
        data += row.leftJustified(line, '\0');
    }
    bytes_out o;
    o.be32(0x59a66a95).be32(W).be32(H).be32(depth);
    if (depth != 8) {
        o.be32(std::uint32_t(data.size())).be32(1).be32(0).be32(0);
        return o.add(data).b;
    }
    bytes_out encoded;
    for (int i = 0; i < data.size();) {
        const int n = run_at(data, i, 256);
        const int v = std::uint8_t(data[i]);
        if (n >= 3)
            encoded.u8(0x80).u8(n - 1).u8(v);
        else
            for (int k = 0; k < n; ++k)
                v == 0x80 ? encoded.u8(0x80).u8(0) : encoded.u8(v);
        i += n;
    }
    o.be32(std::uint32_t(encoded.b.size())).be32(2).be32(1).be32(3 * 12);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 12; ++i)
            o.u8(colour_table[i][c]);
    return o.add(encoded.b).b;
}

// DDS: uncompressed A8R8G8B8 (7 x 5) or DXT1 (8 x 4).
QByteArray dds(bool dxt1)
{
    const int w = dxt1 ? 8 : W, h = dxt1 ? 4 : H;
    bytes_out o;
    o.text("DDS ").le32(124).le32(0x1 | 0x2 | 0x4 | 0x1000 | (dxt1 ? 0x80000 : 0x8)).le32(h).le32(w);
    o.le32(dxt1 ? 16 : w * 4).le32(0).le32(0).zeros(44);
    if (dxt1)
        o.le32(32).le32(0x4).text("DXT1").zeros(20);
    else
        o.le32(32).le32(0x41).le32(0).le32(32).le32(0x00ff0000).le32(0x0000ff00).le32(0x000000ff).le32(0xff000000);
    o.le32(0x1000).zeros(16);
    if (!dxt1) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const rgba c = colour_alpha(x, y);
                o.u8(c[2]).u8(c[1]).u8(c[0]).u8(c[3]);
            }
        return o.b;
    }
    // First colour above the second: four-colour blocks; indices 0 and 1 only.
    const int first[2] = {0xF800, 0xFFFF}, second[2] = {0x001F, 0x07E0};
    for (int block = 0; block < 2; ++block) {
        o.le16(first[block]).le16(second[block]);
        for (int y = 0; y < 4; ++y) {
            int row = 0;
            for (int x = 0; x < 4; ++x)
                row |= ((x + y) % 2) << (2 * x);
            o.u8(row);
        }
    }
    return o.b;
}

// Interchange File Format ILBM: 8 planes with a colour map, or 24 planes.
QByteArray ilbm(int planes)
{
    const int plane_bytes = (W + 15) / 16 * 2;
    bytes_out body;
    for (int y = 0; y < H; ++y)
        for (int p = 0; p < planes; ++p) {
            QByteArray bits(plane_bytes, '\0');
            for (int x = 0; x < W; ++x) {
                const int value = planes == 8 ? colour_index(x, y) : colour(x, y)[p / 8];
                if (value >> (p % 8) & 1)
                    bits[x / 8] = char(bits[x / 8] | (0x80 >> (x % 8)));
            }
            body.add(bits);
        }
    bytes_out chunks;
    chunks.text("ILBM").text("BMHD").be32(20).be16(W).be16(H).be16(0).be16(0).u8(planes).u8(0).u8(0).u8(0);
    chunks.be16(0).u8(10).u8(11).be16(W).be16(H);
    if (planes == 8) {
        chunks.text("CMAP").be32(256 * 3);
        for (int i = 0; i < 256; ++i)
            chunks.u8(table_entry(i)[0]).u8(table_entry(i)[1]).u8(table_entry(i)[2]);
    }
    chunks.text("BODY").be32(std::uint32_t(body.b.size())).add(body.b);
    if (body.b.size() % 2)
        chunks.u8(0);
    bytes_out o;
    o.text("FORM").be32(std::uint32_t(chunks.b.size())).add(chunks.b);
    return o.b;
}

// Dr. Halo CUT: 8-bit grey (no palette file); each row its length, one
// literal run and the end mark.
QByteArray halo_cut()
{
    bytes_out o;
    o.le16(W).le16(H).le16(0);
    for (int y = 0; y < H; ++y) {
        o.le16(W + 2).u8(W);
        for (int x = 0; x < W; ++x)
            o.u8(grey_at(x, y));
        o.u8(0);
    }
    return o.b;
}

// Koala Painter (160 x 200 in 16 colours): load address, 8000 bytes of bit
// pairs in 8 x 8 cells, screen and colour memory, background; black and white.
QByteArray koala()
{
    bytes_out o;
    o.u8(0x00).u8(0x60);
    for (int cell = 0; cell < 1000; ++cell)
        for (int row = 0; row < 8; ++row)
            o.u8(row % 2 == 0 ? 0x1B : 0xE4);
    for (int i = 0; i < 1000; ++i)
        o.u8(0x10); // pairs 01: white, 10: black
    for (int i = 0; i < 1000; ++i)
        o.u8(0x01); // pairs 11: white
    o.u8(0x00);     // pairs 00: black
    return o.b;
}

std::uint32_t crc32_of(const QByteArray& bytes)
{
    std::uint32_t crc = 0xffffffffu;
    for (char c : bytes) {
        crc ^= std::uint8_t(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

bytes_out& png_chunk(bytes_out& o, const char* type, const QByteArray& data)
{
    const QByteArray typed = QByteArray(type) + data;
    return o.be32(std::uint32_t(data.size())).add(typed).be32(crc32_of(typed));
}

// MNG: one frame, the chunks of a PNG between MHDR and MEND.
QByteArray mng()
{
    const QByteArray png = fi_colour(FIF_PNG, 24, colour);
    bytes_out header;
    header.be32(W).be32(H).be32(1).be32(0).be32(0).be32(0).be32(1);
    bytes_out o;
    o.add(QByteArray("\x8aMNG\r\n\x1a\n", 8));
    png_chunk(o, "MHDR", header.b);
    o.add(png.mid(8));
    png_chunk(o, "MEND", QByteArray());
    return o.b;
}

// Macintosh PICT version 2: one 8-bit PackBitsRect with its colour table.
QByteArray pict()
{
    const int row_bytes = 8;
    bytes_out o;
    o.zeros(512).be16(0).be16(0).be16(0).be16(H).be16(W);
    o.be16(0x0011).be16(0x02FF);
    o.be16(0x0C00).be16(0xFFFE).be16(0).be32(0x00480000).be32(0x00480000).be16(0).be16(0).be16(H).be16(W).be32(0);
    o.be16(0x0001).be16(10).be16(0).be16(0).be16(H).be16(W);
    o.be16(0x0098).be16(0x8000 | row_bytes).be16(0).be16(0).be16(H).be16(W);
    o.be16(0).be16(0).be32(0).be32(0x00480000).be32(0x00480000).be16(0).be16(8).be16(1).be16(8);
    o.be32(0).be32(0).be32(0);
    o.be32(0).be16(0).be16(11);
    for (int i = 0; i < 12; ++i)
        o.be16(i).be16(colour_table[i][0] * 257).be16(colour_table[i][1] * 257).be16(colour_table[i][2] * 257);
    o.be16(0).be16(0).be16(H).be16(W).be16(0).be16(0).be16(H).be16(W).be16(0);
    for (int y = 0; y < H; ++y) {
        o.u8(1 + row_bytes).u8(row_bytes - 1);
        for (int x = 0; x < row_bytes; ++x)
            o.u8(x < W ? colour_index(x, y) : 0);
    }
    if (o.b.size() % 2)
        o.u8(0);
    o.be16(0x00FF);
    return o.b;
}

// Kodak Photo CD: its mark, the base picture (768 x 512) at 0x30000, two
// rows of luma and their shared chroma at a time; chroma 156 / 137 is neutral.
QByteArray photo_cd()
{
    bytes_out o;
    o.zeros(0x800).text("PCD_IPI").zeros(0x30000 - 0x800 - 7);
    for (int pair = 0; pair < 256; ++pair) {
        for (int y = pair * 2; y < pair * 2 + 2; ++y)
            for (int x = 0; x < 768; ++x)
                o.u8(photo_cd_white(x, y) ? 255 : 0);
        for (int i = 0; i < 384; ++i)
            o.u8(156);
        for (int i = 0; i < 384; ++i)
            o.u8(137);
    }
    // Where the larger pictures would follow.
    return o.zeros(0x800).b;
}

// Raw Group 3 fax (1728 pixels a row): five white rows, each after its end
// of line, then the return to control.
QByteArray fax_g3()
{
    std::string bits;
    const std::string eol = "000000000001";
    for (int y = 0; y < H; ++y)
        bits += eol + "010011011" + "00110101"; // white 1728, white 0
    for (int i = 0; i < 6; ++i)
        bits += eol;
    while (bits.size() % 8)
        bits += '0';
    QByteArray out;
    for (size_t i = 0; i < bits.size(); i += 8)
        out.append(char(std::stoi(bits.substr(i, 8), nullptr, 2)));
    return out;
}

// What a row's file must give.
struct outcome {
    const char* refusal; // null: it loads; "": refused with a reason; else refused with this reason
    int bits;            // loaded: 32 (8-bit BGRA) or 64 (16-bit RGBA)
    rgba (*pixel)(int x, int y);
    int tolerance; // per channel, in the unit of `bits`
    int width;
    int height;
};

outcome loads(int bits, rgba (*pixel)(int, int), int tolerance = 0, int width = W, int height = H)
{
    return {nullptr, bits, pixel, tolerance, width, height};
}
outcome refused(const char* reason) { return {reason, 0, nullptr, 0, 0, 0}; }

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

const format_row rows[] = {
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

rgba shown(const freeimage& img, int x, int y)
{
    const unsigned char* row = img.data_row(y);
    if (img.bits_per_pixel() == 64) {
        const auto* p = reinterpret_cast<const std::uint16_t*>(row) + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    const unsigned char* p = row + x * 4;
    return {p[FI_RGBA_RED], p[FI_RGBA_GREEN], p[FI_RGBA_BLUE], p[FI_RGBA_ALPHA]};
}

std::string text_of(const rgba& c)
{
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "," +
           std::to_string(c[3]);
}

// The pixels that differ from the expected ones by more than the tolerance
// (expected 16-bit samples seen at 8 bits when shift is 8); the first few.
std::string differences(const freeimage& img, const outcome& e, int shift)
{
    std::string found;
    int count = 0;
    if (!e.pixel)
        return found;
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) {
            rgba want = e.pixel(x, y);
            for (int& v : want)
                v >>= shift;
            const rgba got = shown(img, x, y);
            bool off = false;
            // A fully transparent pixel has no colour to keep (writers drop it).
            for (int c = want[3] == 0 ? 3 : 0; c < 4; ++c)
                off = off || std::abs(got[c] - want[c]) > (e.tolerance >> shift);
            if (off && count++ < 4)
                found += " (" + std::to_string(x) + "," + std::to_string(y) + ") shows " + text_of(got) +
                         ", written " + text_of(want) + ";";
        }
    if (count > 4)
        found += " and " + std::to_string(count - 4) + " more";
    return found;
}

void PrintTo(const format_row& row, std::ostream* os) { *os << row.name; }

class picture_formats : public ::testing::TestWithParam<format_row> {};

TEST_P(picture_formats, each_loads_with_its_colours_or_is_refused_saying_why)
{
    const format_row& row = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(row.file));
    const QByteArray bytes = row.write();
    ASSERT_FALSE(bytes.isEmpty()) << "the writer made no file";
    kiv_test::write_file(path, bytes);

    const outcome& e = row.expected;
    freeimage img;
    std::string kept_as;
    std::string kept_differences;
    std_stream_capture capture;
    // As a photo is loaded: the conversion only when it loaded.
    const bool loaded = img.load(path, false, false, true);
    if (img.width() > 0)
        kept_as = std::to_string(img.width()) + " x " + std::to_string(img.height()) + ", " +
                  std::to_string(img.bits_per_pixel()) + " bits";
    if (img) {
        if (!e.refusal && img.bits_per_pixel() == e.bits && img.width() == e.width && img.height() == e.height)
            kept_differences = differences(img, e, 0);
        img.convert_to_32_bits();
    }
    const QString err = QString::fromUtf8(capture.take().err);
    const std::string said = "\nstandard error:\n" + err.toStdString();
    const QString line_start = QStringLiteral("Can't load ") + path + QStringLiteral(". ");

    const QString no_reason = QStringLiteral("Its decoder gave no picture and no reason.");
    EXPECT_FALSE(err.contains(no_reason)) << said;
    if (e.refusal) {
        EXPECT_FALSE(loaded) << said;
        EXPECT_FALSE(img) << said;
        // The steps after a load go by the picture's size: a refused picture
        // keeps no pixels, whatever their depth.
        EXPECT_EQ(kept_as, "") << "the refused picture's pixels were kept" << said;
        const int at = err.indexOf(line_start);
        ASSERT_GE(at, 0) << "no line names the file" << said;
        const QString reason = err.mid(at + line_start.size()).section(QLatin1Char('\n'), 0, 0);
        if (*e.refusal)
            EXPECT_EQ(reason.toStdString(), e.refusal) << said;
        else
            EXPECT_FALSE(reason.trimmed().isEmpty()) << said;
        return;
    }
    ASSERT_TRUE(loaded) << said;
    ASSERT_TRUE(img) << said;
    EXPECT_FALSE(err.contains(QStringLiteral("Can't load"))) << said;
    EXPECT_EQ(kept_as, std::to_string(e.width) + " x " + std::to_string(e.height) + ", " + std::to_string(e.bits) +
                           " bits")
        << said;
    EXPECT_EQ(kept_differences, "") << said;
    // What the program works on: 8-bit BGRA.
    ASSERT_EQ(img.bits_per_pixel(), 32) << said;
    ASSERT_EQ(img.width(), e.width);
    ASSERT_EQ(img.height(), e.height);
    EXPECT_EQ(differences(img, e, e.bits == 64 ? 8 : 0), "") << "after the conversion to 32 bits" << said;
}

INSTANTIATE_TEST_SUITE_P(open_dialog_formats, picture_formats, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<format_row>& info) { return std::string(info.param.name); });

} // namespace

namespace {

std::vector<format_row> loading_rows()
{
    std::vector<format_row> kept;
    for (const format_row& row : rows)
        if (!row.expected.refusal)
            kept.push_back(row);
    return kept;
}

class picture_formats_cut_short : public ::testing::TestWithParam<format_row> {};

// A copy that stopped early: refused, saying that the file ends early, or
// (where only what follows the picture was lost) the whole picture.
TEST_P(picture_formats_cut_short, is_refused_as_cut_short_or_shows_the_whole_picture)
{
    const format_row& row = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(row.file));
    const QByteArray whole = row.write();
    kiv_test::write_file(path, whole);
    freeimage original;
    ASSERT_TRUE(original.load(path, false, false, true));
    for (const int percent : {50, 75, 90}) {
        SCOPED_TRACE(std::to_string(percent) + " % of the file");
        kiv_test::write_file(path, whole.left(whole.size() * percent / 100));
        freeimage img;
        std_stream_capture capture;
        const bool loaded = img.load(path, false, false, true);
        const QString err = QString::fromUtf8(capture.take().err);
        const std::string said = "\nstandard error:\n" + err.toStdString();
        const QString line_start = QStringLiteral("Can't load ") + path + QStringLiteral(". ");
        const int at = err.indexOf(line_start);
        if (loaded && percent > 50) {
            ASSERT_EQ(img.width(), original.width()) << said;
            ASSERT_EQ(img.height(), original.height()) << said;
            ASSERT_EQ(img.bits_per_pixel(), original.bits_per_pixel()) << said;
            for (int y = 0; y < img.height(); ++y)
                ASSERT_EQ(std::memcmp(img.data_row(y), original.data_row(y), std::size_t(img.width()) *
                                                                             std::size_t(img.bits_per_pixel() / 8)),
                          0)
                    << "row " << y << " is not the whole file's" << said;
            continue;
        }
        EXPECT_FALSE(loaded) << said;
        ASSERT_GE(at, 0) << "no line names the file" << said;
        const std::string reason = err.mid(at + line_start.size()).section(QLatin1Char('\n'), 0, 0).toStdString();
        EXPECT_TRUE(reason == "The file ends before its picture does." ||
                    reason == "The file ends before its header does.")
            << reason << said;
    }
}

INSTANTIATE_TEST_SUITE_P(open_dialog_formats, picture_formats_cut_short, ::testing::ValuesIn(loading_rows()),
                         [](const ::testing::TestParamInfo<format_row>& info) { return std::string(info.param.name); });

} // namespace
