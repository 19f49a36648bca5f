#pragma once
// Small pictures of every format the open dialog offers, written by
// FreeImage's own writers where it has one and byte by byte where it has
// not, each with the colours it was written with: the pixel (x, y) of each
// picture, counted from the top, is a function here.
#include "kiv/image/image_freeimage.h"
#include <QByteArray>
#include <FreeImage.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace kiv_test::pictures {

using rgba = std::array<int, 4>; // red, green, blue, alpha

constexpr int W = 7, H = 5;

// The pictures, top row first.

const rgba colour_table[16] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},   {255, 255, 0, 255},
                               {0, 255, 255, 255}, {255, 0, 255, 255}, {128, 64, 32, 255}, {10, 200, 90, 255},
                               {250, 250, 250, 255}, {0, 0, 0, 255},   {77, 7, 177, 255},  {201, 133, 3, 255},
                               {33, 99, 66, 255},  {140, 1, 250, 255}, {5, 60, 5, 255},    {190, 180, 170, 255}};

inline int colour_index(int x, int y) { return (x + 5 * y) % 12; }
inline rgba colour(int x, int y) { return colour_table[colour_index(x, y)]; }
inline int alpha_at(int x, int y)
{
    static const int a[] = {255, 0, 46, 128, 200, 17, 255, 90, 1, 254};
    return a[(x + 3 * y) % 10];
}
inline rgba colour_alpha(int x, int y)
{
    rgba c = colour(x, y);
    c[3] = alpha_at(x, y);
    return c;
}
inline int sixteen_index(int x, int y) { return (x + 5 * y) % 16; }
inline rgba sixteen(int x, int y) { return colour_table[sixteen_index(x, y)]; }
inline bool bit_at(int x, int y) { return (x + 2 * y) % 3 == 0; }
inline int grey_at(int x, int y)
{
    static const int g[] = {0, 255, 17, 34, 128, 200, 99, 66, 222, 1, 254};
    return g[(x + 4 * y) % 11];
}
inline rgba grey(int x, int y) { return {grey_at(x, y), grey_at(x, y), grey_at(x, y), 255}; }
// Channels of 0 or full only: the same in 5 bits as in 8.
inline rgba pure(int x, int y)
{
    const int i = (x + 3 * y) % 8;
    return {i & 1 ? 255 : 0, i & 2 ? 255 : 0, i & 4 ? 255 : 0, 255};
}
// Gentle slopes for the lossy formats (up to 32 x 32).
inline rgba smooth(int x, int y) { return {60 + 5 * x, 80 + 4 * y, 200 - 3 * x - 2 * y, 255}; }
inline rgba smooth_alpha(int x, int y)
{
    rgba c = smooth(x, y);
    c[3] = 250 - 3 * x - 2 * y;
    return c;
}
// GIF: palette entry 3 is the transparent colour.
inline rgba gif_colour(int x, int y)
{
    rgba c = colour(x, y);
    if (colour_index(x, y) == 3)
        c[3] = 0;
    return c;
}

// 16-bit samples whose low byte differs from the high one.
inline int deep_at(int x, int y, int c) { return (x * 9001 + y * 4099 + c * 21011 + 300) % 65536; }
inline rgba deep(int x, int y) { return {deep_at(x, y, 0), deep_at(x, y, 1), deep_at(x, y, 2), 65535}; }
inline rgba deep_alpha(int x, int y) { return {deep_at(x, y, 0), deep_at(x, y, 1), deep_at(x, y, 2), deep_at(x, y, 3)}; }
// 16-bit grey kept as 8-bit grey: v / 257, rounded.
inline rgba deep_grey(int x, int y)
{
    const int v = (deep_at(x, y, 0) + 128) / 257;
    return {v, v, v, 255};
}

// Floating-point samples k / 256: exact in half and float, in RGBE, and
// times 65535.
inline float float_at(int x, int y, int c) { return float((x * 37 + y * 53 + c * 71) % 255 + 1) / 256.0f; }
inline int float_to_16(float v) { return int(std::trunc(double(v) * 65535.0)); }
inline rgba floats(int x, int y)
{
    return {float_to_16(float_at(x, y, 0)), float_to_16(float_at(x, y, 1)), float_to_16(float_at(x, y, 2)), 65535};
}
inline rgba floats_alpha(int x, int y)
{
    rgba c = floats(x, y);
    c[3] = float_to_16(float_at(x, y, 3));
    return c;
}
// Float grey k / 255 between 0.2 and 0.6, kept as 8-bit grey k.
inline int float_grey_k(int x, int y) { return 51 + (x * 7 + y * 13) % 103; }
inline float float_grey_at(int x, int y) { return float(float_grey_k(x, y)) / 255.0f; }
inline rgba float_grey(int x, int y) { return {float_grey_k(x, y), float_grey_k(x, y), float_grey_k(x, y), 255}; }

// DDS DXT1, 8 x 4: two blocks, each of two 5-6-5 colours without blending.
inline rgba dxt1_colour(int x, int y)
{
    const bool second = (x + y) % 2 == 1;
    if (x < 4)
        return second ? rgba{0, 0, 255, 255} : rgba{255, 0, 0, 255};
    return second ? rgba{0, 255, 0, 255} : rgba{255, 255, 255, 255};
}

// Photo CD base picture (768 x 512): neutral black and white in 2 x 2 blocks,
// the same upside down (which way up its rows go was not checked against a
// real disc's file).
inline bool photo_cd_white(int x, int y) { return (x / 2 + std::min(y, 511 - y) / 2) % 2 == 1; }
inline rgba photo_cd_colour(int x, int y) { return photo_cd_white(x, y) ? rgba{255, 255, 255, 255} : rgba{0, 0, 0, 255}; }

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

inline void set_palette(FIBITMAP* b, int colours, rgba (*entry)(int))
{
    RGBQUAD* palette = FreeImage_GetPalette(b);
    for (int i = 0; i < colours; ++i) {
        const rgba c = entry(i);
        palette[i] = {BYTE(c[2]), BYTE(c[1]), BYTE(c[0]), 0};
    }
}

// The file FreeImage writes of the bitmap (unloaded); empty when it cannot.
inline QByteArray saved(FREE_IMAGE_FORMAT fif, FIBITMAP* b, int flags = 0)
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

inline rgba table_entry(int i) { return i < 16 ? colour_table[i] : rgba{0, 0, 0, 255}; }
inline rgba two_colours(int i) { return i ? rgba{10, 220, 130, 255} : rgba{200, 30, 40, 255}; }
inline rgba grey_entry(int i) { return {i, i, i, 255}; }

// 1-, 4- or 8-bit palette picture.
inline QByteArray fi_palette(FREE_IMAGE_FORMAT fif, int bpp, int flags = 0, int transparent = -1)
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

inline QByteArray fi_grey8(FREE_IMAGE_FORMAT fif, int flags = 0)
{
    FIBITMAP* b = make_bitmap(FIT_BITMAP, 8, W, H, [](BYTE* row, int x, int y) { row[x] = BYTE(grey_at(x, y)); });
    set_palette(b, 256, grey_entry);
    return saved(fif, b, flags);
}

// 24- or 32-bit BGR(A) of a picture of 8-bit samples.
inline QByteArray fi_colour(FREE_IMAGE_FORMAT fif, int bpp, rgba (*picture)(int, int), int flags = 0, int w = W, int h = H)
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
inline QByteArray fi_555(FREE_IMAGE_FORMAT fif)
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

inline QByteArray fi_grey16(FREE_IMAGE_FORMAT fif, int flags = 0)
{
    FIBITMAP* b = make_bitmap(FIT_UINT16, 16, W, H, [](BYTE* row, int x, int y) {
        reinterpret_cast<std::uint16_t*>(row)[x] = std::uint16_t(deep_at(x, y, 0));
    });
    return saved(fif, b, flags);
}

inline QByteArray fi_rgb16(FREE_IMAGE_FORMAT fif, bool alpha, int flags = 0, int w = W, int h = H)
{
    FIBITMAP* b = make_bitmap(alpha ? FIT_RGBA16 : FIT_RGB16, alpha ? 64 : 48, w, h, [alpha](BYTE* row, int x, int y) {
        auto* p = reinterpret_cast<std::uint16_t*>(row) + x * (alpha ? 4 : 3);
        for (int c = 0; c < (alpha ? 4 : 3); ++c)
            p[c] = std::uint16_t(deep_at(x, y, c));
    });
    return saved(fif, b, flags);
}

inline QByteArray fi_float_rgb(FREE_IMAGE_FORMAT fif, bool alpha, int flags = 0)
{
    FIBITMAP* b = make_bitmap(alpha ? FIT_RGBAF : FIT_RGBF, alpha ? 128 : 96, W, H, [alpha](BYTE* row, int x, int y) {
        auto* p = reinterpret_cast<float*>(row) + x * (alpha ? 4 : 3);
        for (int c = 0; c < (alpha ? 4 : 3); ++c)
            p[c] = float_at(x, y, c);
    });
    return saved(fif, b, flags);
}

inline QByteArray fi_float_grey(FREE_IMAGE_FORMAT fif, int flags = 0)
{
    FIBITMAP* b = make_bitmap(FIT_FLOAT, 32, W, H, [](BYTE* row, int x, int y) {
        reinterpret_cast<float*>(row)[x] = float_grey_at(x, y);
    });
    return saved(fif, b, flags);
}

// Written byte by byte: formats FreeImage reads but cannot write, and BMP
// layouts its writer never makes.

// 32-bit BMP: BITMAPINFOHEADER (40 bytes) with the fourth byte reserved, or a
// V4 (108) / V5 (124) header whose bit fields name an alpha channel; rows
// bottom first, or top first (a negative height).
inline QByteArray bmp_32(int header_size, bool top_down = false)
{
    const bool fields = header_size > 40;
    const int pixels = W * H * 4;
    const int offset = 14 + header_size;
    bytes_out o;
    o.text("BM").le32(offset + pixels).le32(0).le32(offset);
    o.le32(header_size).le32(W).le32(std::uint32_t(top_down ? -H : H)).le16(1).le16(32).le32(fields ? 3 : 0);
    o.le32(pixels).le32(2835).le32(2835);
    o.le32(0).le32(0);
    if (fields) {
        o.le32(0x00ff0000).le32(0x0000ff00).le32(0x000000ff).le32(0xff000000);
        o.le32(0x73524742); // LCS_sRGB
        o.zeros(36 + 12);   // end points, gamma
        if (header_size == 124)
            o.le32(4).le32(0).le32(0).le32(0); // intent, no profile
    }
    for (int row = 0; row < H; ++row) {
        const int y = top_down ? row : H - 1 - row;
        for (int x = 0; x < W; ++x) {
            const rgba c = fields ? colour_alpha(x, y) : colour(x, y);
            o.u8(c[2]).u8(c[1]).u8(c[0]).u8(fields ? c[3] : 0);
        }
    }
    return o.b;
}

inline QByteArray xbm()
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
inline int run_at(const QByteArray& bytes, int i, int most)
{
    int n = 1;
    while (i + n < bytes.size() && bytes[i + n] == bytes[i] && n < most)
        ++n;
    return n;
}

// PCX run-length line: runs of one byte, and bytes of the two top bits set,
// go as a count (0xC0 | n) and the byte.
inline QByteArray pcx_line(const QByteArray& line)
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
inline QByteArray pcx(int planes)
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

// PCX of fewer bits: `bits` a sample in `planes` planes, the 16-colour
// palette in the header (as netpbm writes 2- and 4-bit pictures packed in
// one plane).
inline QByteArray pcx_small(int bits, int planes)
{
    const int line_bytes = (W * bits + 15) / 16 * 2;
    bytes_out o;
    o.u8(10).u8(5).u8(1).u8(bits).le16(0).le16(0).le16(W - 1).le16(H - 1).le16(72).le16(72);
    for (int i = 0; i < 16; ++i)
        o.u8(table_entry(i)[0]).u8(table_entry(i)[1]).u8(table_entry(i)[2]);
    o.u8(0).u8(planes).le16(line_bytes).le16(1).le16(0).le16(0).zeros(54);
    const int mask = (1 << (bits * planes)) - 1;
    for (int y = 0; y < H; ++y)
        for (int p = 0; p < planes; ++p) {
            QByteArray line(line_bytes, '\0');
            for (int x = 0; x < W; ++x) {
                const int index = sixteen_index(x, y) & mask;
                const int value = index >> (p * bits) & ((1 << bits) - 1);
                const int bit = x * bits;
                line[bit / 8] = char(line[bit / 8] | value << (8 - bits - bit % 8));
            }
            o.add(pcx_line(line));
        }
    return o.b;
}

// SGI: 8-bit verbatim or run-length, 16-bit verbatim; rows bottom first.
inline QByteArray sgi(int channels, int bytes_per_sample, bool rle)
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
// 8-bit palette run-length (0x80 escapes) with a colour map of `colours`
// entries; rows padded to 16 bits.
inline QByteArray sun_raster(int depth, int colours = 12)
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
    o.be32(std::uint32_t(encoded.b.size())).be32(2).be32(1).be32(std::uint32_t(3 * colours));
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < colours; ++i)
            o.u8(table_entry(i)[c]);
    return o.add(encoded.b).b;
}

// DDS: uncompressed A8R8G8B8 (7 x 5) or DXT1 (8 x 4).
inline QByteArray dds(bool dxt1)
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
inline QByteArray ilbm(int planes)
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
inline QByteArray halo_cut()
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
inline QByteArray koala()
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

inline std::uint32_t crc32_of(const QByteArray& bytes)
{
    std::uint32_t crc = 0xffffffffu;
    for (char c : bytes) {
        crc ^= std::uint8_t(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

inline bytes_out& png_chunk(bytes_out& o, const char* type, const QByteArray& data)
{
    const QByteArray typed = QByteArray(type) + data;
    return o.be32(std::uint32_t(data.size())).add(typed).be32(crc32_of(typed));
}

// MNG: one frame, the chunks of a PNG between MHDR and MEND.
inline QByteArray mng()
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
inline QByteArray pict()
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
inline QByteArray photo_cd()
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
inline QByteArray fax_g3()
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

// The start of a JPEG XR file: its signature and an empty first directory.
// Enough for a kind no reader here takes (FreeImage's writer here fails on
// every picture).
inline QByteArray jpeg_xr_header()
{
    bytes_out o;
    o.text("II").u8(0xbc).u8(0x01).le32(8).le16(0).le32(0);
    return o.b;
}

// Portable float map: "PF" (colour) or "Pf" (grey), the size, a negative
// scale for little-endian samples, then rows from the bottom up.
inline QByteArray pfm(bool colour_map)
{
    bytes_out o;
    o.text(colour_map ? "PF\n" : "Pf\n").text("7 5\n-1.0\n");
    for (int y = H - 1; y >= 0; --y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < (colour_map ? 3 : 1); ++c) {
                const float v = colour_map ? float_at(x, y, c) : float_grey_at(x, y);
                std::uint32_t bits = 0;
                std::memcpy(&bits, &v, 4);
                o.le32(bits);
            }
    return o.b;
}

// Photoshop, 8-bit indexed: its colour table (256 reds, greens, blues) in
// the colour mode data, or none, and no resource that counts the colours used.
inline QByteArray psd_indexed(bool with_table = true)
{
    bytes_out o;
    o.text("8BPS").be16(1).zeros(6).be16(1).be32(H).be32(W).be16(8).be16(2);
    o.be32(with_table ? 768 : 0);
    for (int c = 0; with_table && c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            o.u8(table_entry(i)[c]);
    o.be32(0).be32(0).be16(0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            o.u8(colour_index(x, y));
    return o.b;
}

// Photoshop, 8-bit RGB or RGBA of any size, its rows PackBits-coded as
// ImageMagick codes them: a run where a row's samples are all alike, else
// packets of them as they are, and a packet of nothing (128) at the end of
// every row. sample(x, y, c) gives red, green, blue and alpha. With layers,
// the layers section holds that many small layers of raw pixels before the
// merged picture, as ImageMagick writes a layered file; the large form
// (PSB) has 8-byte section and channel lengths and 4-byte row counts. A
// profile goes into the image resources, as its colour profile.
inline QByteArray psd_packbits(int width, int height, int channels, const std::function<int(int, int, int)>& sample,
                               int layers = 0, bool large = false, const QByteArray& profile = QByteArray())
{
    std::vector<QByteArray> rows;
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < height; ++y) {
            QByteArray row;
            bool alike = true;
            for (int x = 1; x < width; ++x)
                alike = alike && sample(x, y, c) == sample(0, y, c);
            for (int x = 0; x < width;) {
                const int n = std::min(128, width - x);
                if (alike) {
                    row.append(char(257 - n)).append(char(sample(x, y, c)));
                } else {
                    row.append(char(n - 1));
                    for (int i = 0; i < n; ++i)
                        row.append(char(sample(x + i, y, c)));
                }
                x += n;
            }
            rows.push_back(row.append(char(128)));
        }
    const auto length = [large](bytes_out& o, std::uint32_t v) {
        if (large)
            o.be32(0);
        o.be32(v);
    };
    // Layers of 4 x 4 pixels, each channel raw.
    bytes_out info;
    if (layers > 0) {
        info.be16(layers);
        for (int l = 0; l < layers; ++l) {
            info.be32(0).be32(0).be32(4).be32(4).be16(channels);
            for (int c = 0; c < channels; ++c) {
                info.be16(c == 3 ? 0xffff : c);
                length(info, 2 + 16);
            }
            info.text("8BIMnorm").u8(255).u8(0).u8(0).u8(0);
            info.be32(12).be32(0).be32(0).u8(2).text("L").u8('0' + l % 10).u8(0);
        }
        for (int l = 0; l < layers; ++l)
            for (int c = 0; c < channels; ++c) {
                info.be16(0);
                for (int i = 0; i < 16; ++i)
                    info.u8(sample(i % 4, i / 4, c) ^ (l * 85));
            }
        if (info.b.size() % 2)
            info.u8(0);
    }
    bytes_out section;
    if (layers > 0) {
        length(section, std::uint32_t(info.b.size()));
        section.add(info.b).be32(0); // no global layer mask
    }
    bytes_out o;
    o.text("8BPS").be16(large ? 2 : 1).zeros(6).be16(channels).be32(std::uint32_t(height)).be32(std::uint32_t(width));
    bytes_out resources;
    if (!profile.isEmpty()) {
        resources.text("8BIM").be16(1039).zeros(2).be32(std::uint32_t(profile.size())).add(profile);
        if (profile.size() % 2)
            resources.u8(0);
    }
    o.be16(8).be16(3).be32(0).be32(std::uint32_t(resources.b.size())).add(resources.b);
    length(o, std::uint32_t(section.b.size()));
    o.add(section.b).be16(1);
    for (const QByteArray& row : rows) {
        if (large)
            o.be16(0);
        o.be16(row.size());
    }
    for (const QByteArray& row : rows)
        o.add(row);
    return o.b;
}

// Icon of one 8-bit picture whose palette holds only `colours` entries
// (the header's colours-used field says so), its mask all opaque.
inline QByteArray ico_8_bit(int colours)
{
    const int row = (W + 3) / 4 * 4, mask_row = (W + 31) / 32 * 4;
    const int bytes = 40 + colours * 4 + row * H + mask_row * H;
    bytes_out o;
    o.le16(0).le16(1).le16(1);
    o.u8(W).u8(H).u8(colours < 256 ? colours : 0).u8(0).le16(1).le16(8).le32(std::uint32_t(bytes)).le32(22);
    o.le32(40).le32(W).le32(2 * H).le16(1).le16(8).le32(0).le32(0).le32(0).le32(0).le32(std::uint32_t(colours)).le32(0);
    for (int i = 0; i < colours; ++i)
        o.u8(table_entry(i)[2]).u8(table_entry(i)[1]).u8(table_entry(i)[0]).u8(0);
    for (int y = H - 1; y >= 0; --y) {
        QByteArray line(row, '\0');
        for (int x = 0; x < W; ++x)
            line[x] = char(colour_index(x, y));
        o.add(line);
    }
    return o.zeros(mask_row * H).b;
}

// Netpbm's PAM ("P7"): red, green, blue and alpha, 8 bits each.
inline QByteArray pam_rgba()
{
    bytes_out o;
    o.text("P7\nWIDTH 7\nHEIGHT 5\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n");
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const rgba c = colour_alpha(x, y);
            o.u8(c[0]).u8(c[1]).u8(c[2]).u8(c[3]);
        }
    return o.b;
}

// TGA as writers that leave out the format's footer store it, its last
// bytes the picture's: 8-bit palette of 12 colours (type 1, run-length 9) or
// 24-bit (type 2, run-length 10), rows bottom first. Run-length rows are
// two packets: a run of the first pixel and the others as they are.
inline QByteArray tga_plain(int type)
{
    const bool palette = type == 1 || type == 9, runs = type >= 9;
    bytes_out o;
    o.u8(0).u8(palette ? 1 : 0).u8(type).le16(0).le16(palette ? 12 : 0).u8(palette ? 24 : 0);
    o.le16(0).le16(0).le16(W).le16(H).u8(palette ? 8 : 24).u8(0);
    for (int i = 0; palette && i < 12; ++i)
        o.u8(colour_table[i][2]).u8(colour_table[i][1]).u8(colour_table[i][0]);
    for (int y = H - 1; y >= 0; --y)
        for (int x = 0; x < W; ++x) {
            if (runs && x < 2)
                o.u8(x == 0 ? 0x80 : W - 2);
            const rgba c = colour(x, y);
            palette ? o.u8(colour_index(x, y)) : o.u8(c[2]).u8(c[1]).u8(c[0]);
        }
    return o.b;
}

// TGA of 8-bit grey and 8-bit alpha, uncompressed, rows bottom first.
inline QByteArray tga_grey_alpha()
{
    bytes_out o;
    o.u8(0).u8(0).u8(3).zeros(5).le16(0).le16(0).le16(W).le16(H).u8(16).u8(8);
    for (int y = H - 1; y >= 0; --y)
        for (int x = 0; x < W; ++x)
            o.u8(grey_at(x, y)).u8(alpha_at(x, y));
    return o.b;
}

// OpenEXR, uncompressed scan lines of 32-bit floats in the channels named
// (in their order: a file lists them sorted), each sample float_at of its
// channel's number.
inline QByteArray exr_channels(const std::vector<std::string>& names)
{
    bytes_out o;
    o.u8(0x76).u8(0x2f).u8(0x31).u8(0x01).le32(2);
    const auto attribute = [&o](const char* name, const char* type, const QByteArray& value) {
        o.text(name).u8(0).text(type).u8(0).le32(std::uint32_t(value.size())).add(value);
    };
    bytes_out list;
    for (const std::string& n : names)
        list.text(n.c_str()).u8(0).le32(2).u8(0).zeros(3).le32(1).le32(1);
    list.u8(0);
    bytes_out window;
    window.le32(0).le32(0).le32(W - 1).le32(H - 1);
    const auto float_bits = [](float v) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        return bits;
    };
    bytes_out one, centre;
    one.le32(float_bits(1.0f));
    centre.le32(0).le32(0);
    attribute("channels", "chlist", list.b);
    attribute("compression", "compression", QByteArray(1, '\0'));
    attribute("dataWindow", "box2i", window.b);
    attribute("displayWindow", "box2i", window.b);
    attribute("lineOrder", "lineOrder", QByteArray(1, '\0'));
    attribute("pixelAspectRatio", "float", one.b);
    attribute("screenWindowCenter", "v2f", centre.b);
    attribute("screenWindowWidth", "float", one.b);
    o.u8(0);
    const int line_bytes = 8 + int(names.size()) * W * 4;
    const int first = o.b.size() + H * 8;
    for (int y = 0; y < H; ++y) {
        const std::uint64_t at = std::uint64_t(first + y * line_bytes);
        o.le32(std::uint32_t(at)).le32(std::uint32_t(at >> 32));
    }
    for (int y = 0; y < H; ++y) {
        o.le32(std::uint32_t(y)).le32(std::uint32_t(line_bytes - 8));
        for (std::size_t c = 0; c < names.size(); ++c)
            for (int x = 0; x < W; ++x)
                o.le32(float_bits(float_at(x, y, int(c))));
    }
    return o.b;
}

} // namespace kiv_test::pictures
