/*
 * Fills, shifts and rescales raw pixel rows, one band of a larger image at a time. A caller cuts
 * the destination into ranges first..last, both ends included, and gives each range to a row
 * function, which keeps no state between calls. Nearest-neighbour functions find a source index
 * per pixel and copy whole pixels, while the enlarging functions blend four neighbours with
 * integer weights out of 256. The ranges are not checked against the plane height, so the caller
 * must keep them inside.
 */
#include "kiv/ops/geometry/geometry_kernels.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <smmintrin.h>
#include <type_traits>

namespace kiv::geometry {

namespace {

// Limits an index to 0..size - 1. The size must be at least 1, since size 0 would yield -1; the
// callers return early on empty planes. The 64-bit input lets a position be limited before it is
// narrowed to int.
int clamp_index(std::int64_t v, int size)
{
    return static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(v, 0), size - 1));
}

template <int B>
inline void copy_pixel(unsigned char* to, const unsigned char* from)
{
    std::memcpy(to, from, B);
}

// Runs f with the pixel size as a compile-time constant, so that the inner
// loops copy a fixed number of bytes.
template <class F>
void with_bpp(int bpp, F&& f)
{
    // Each case hands f a different type, so a generic lambda is instantiated once per pixel size
    // and reads the size back with decltype(b)::value. Any other size runs nothing and leaves the
    // destination as it was.
    switch (bpp) {
    case 1: f(std::integral_constant<int, 1>()); break;
    case 3: f(std::integral_constant<int, 3>()); break;
    case 4: f(std::integral_constant<int, 4>()); break;
    default: break;
    }
}

} // namespace

void fill_rows(const byte_plane& dst, int bpp, const unsigned char* value, int first, int last)
{
    if (dst.width <= 0 || (bpp != 1 && bpp != 3 && bpp != 4))
        return;
    const size_t row_bytes = static_cast<size_t>(dst.width) * static_cast<size_t>(bpp);
    __m128i pattern = _mm_setzero_si128();
    // The pattern holds 16 or 4 copies of the pixel. Three-byte pixels get none, because 16 is not
    // a multiple of 3 and the channels would shift from one store to the next.
    if (bpp == 1) {
        pattern = _mm_set1_epi8(static_cast<char>(value[0]));
    } else if (bpp == 4) {
        std::uint32_t word;
        std::memcpy(&word, value, 4);
        pattern = _mm_set1_epi32(static_cast<int>(word));
    }
    bool streamed = false;
    for (int y = first; y <= last; ++y) {
        unsigned char* p = dst.row(y);
        unsigned char* const end = p + row_bytes;
        if (bpp == 3 || dst.width < 16) {
            if (bpp == 1) {
                std::memset(p, value[0], row_bytes);
            } else {
                for (; p < end; p += bpp)
                    std::memcpy(p, value, static_cast<size_t>(bpp));
            }
            continue;
        }
        // Ordinary stores up to the first 16-byte boundary (a 4-byte row that
        // is not even 4-byte aligned never reaches one and is written here).
        while (p < end && (reinterpret_cast<std::uintptr_t>(p) & 15) != 0) {
            std::memcpy(p, value, static_cast<size_t>(bpp));
            p += bpp;
        }
        // Streaming stores need a 16-byte aligned address, which the loop above provides in whole
        // pixels, so the pattern starts on a pixel boundary. A 100-byte row of 4-byte pixels
        // starting 4 bytes past a boundary gets 12 bytes by ordinary stores, 80 by five streaming
        // stores and 8 by the tail loop.
        for (; end - p >= 16; p += 16) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(p), pattern);
            streamed = true;
        }
        for (; p < end; p += bpp)
            std::memcpy(p, value, static_cast<size_t>(bpp));
    }
    // Streaming stores are weakly ordered: fence them before the band is reported done.
    if (streamed)
        _mm_sfence();
}

void translate_rows(const byte_plane& src, const byte_plane& dst, int bpp, int dx, int dy, int first, int last)
{
    const std::int64_t w = dst.width, h = dst.height;
    // Destination columns whose source column x + dx lies inside the source.
    const std::int64_t x_begin = std::max<std::int64_t>(0, -static_cast<std::int64_t>(dx));
    // With w = 10, dx = 3 writes columns 0..6 from 3..9, and dx = -3 writes 3..9 from 0..6. A
    // shift of w or more either way leaves no columns. The arithmetic is 64-bit so that extreme
    // shifts do not overflow.
    const std::int64_t x_end = std::min<std::int64_t>(w, w - dx);
    if (x_begin >= x_end)
        return;
    const size_t run = static_cast<size_t>(x_end - x_begin) * static_cast<size_t>(bpp);
    for (int y = first; y <= last; ++y) {
        // A positive dy moves the picture down, whereas a positive dx moves it left, because one
        // is subtracted and the other added.
        const std::int64_t sy = static_cast<std::int64_t>(y) - dy;
        if (sy < 0 || sy >= h)
            continue;
        std::memcpy(dst.row(y) + static_cast<size_t>(x_begin) * bpp,
                    src.row(static_cast<int>(sy)) + static_cast<size_t>(x_begin + dx) * bpp, run);
    }
}

void scale_nearest_rows(const byte_plane& src, const byte_plane& dst, int bpp, int first, int last)
{
    if (src.width <= 0 || src.height <= 0 || dst.width <= 0 || dst.height <= 0)
        return;
    // Ten source columns onto four give fx = 2.5 and the columns 0, 2, 5 and 7. The clamp below
    // covers a float product that rounds up to the source size.
    const float fx = static_cast<float>(src.width) / static_cast<float>(dst.width);
    const float fy = static_cast<float>(src.height) / static_cast<float>(dst.height);
    with_bpp(bpp, [&](auto b) {
        constexpr int B = decltype(b)::value;
        for (int y = first; y <= last; ++y) {
            const int sy = clamp_index(static_cast<std::int64_t>(static_cast<float>(y) * fy), src.height);
            const unsigned char* s = src.row(sy);
            unsigned char* d = dst.row(y);
            for (int x = 0; x < dst.width; ++x) {
                const int sx = clamp_index(static_cast<std::int64_t>(static_cast<float>(x) * fx), src.width);
                copy_pixel<B>(d + static_cast<size_t>(x) * B, s + static_cast<size_t>(sx) * B);
            }
        }
    });
}

void scale_nearest_rounded_rows(const byte_plane& src, const byte_plane& dst, int bpp, int first, int last)
{
    if (src.width <= 0 || src.height <= 0 || dst.width <= 0 || dst.height <= 0)
        return;
    const float fx = static_cast<float>(src.width) / static_cast<float>(dst.width);
    const float fy = static_cast<float>(src.height) / static_cast<float>(dst.height);
    // The product is single precision and the half is added in double. Ten columns onto four now
    // give 0, 3, 5 and 8. When enlarging, rounding can pass the end: two columns onto eight put x
    // = 7 at 1.75 + 0.5, index 2, which the clamp brings back to 1.
    auto position = [](float f, int i) {
        return static_cast<std::int64_t>(static_cast<double>(f * static_cast<float>(i)) + 0.5);
    };
    with_bpp(bpp, [&](auto b) {
        constexpr int B = decltype(b)::value;
        for (int y = first; y <= last; ++y) {
            const unsigned char* s = src.row(clamp_index(position(fy, y), src.height));
            unsigned char* d = dst.row(y);
            for (int x = 0; x < dst.width; ++x)
                copy_pixel<B>(d + static_cast<size_t>(x) * B,
                              s + static_cast<size_t>(clamp_index(position(fx, x), src.width)) * B);
        }
    });
}

void scale_nearest_fixed_rows(const byte_plane& src, const byte_plane& dst, int bpp, int first, int last)
{
    if (src.width <= 0 || src.height <= 0 || dst.width <= 0 || dst.height <= 0)
        return;
    // The factor is truncated to 1/1024 pixel: ten columns onto three give 3413. Ten onto four
    // give 2560, so x = 3 becomes (7680 + 512) / 1024 = 8. The products with x and y are 64-bit.
    const std::int64_t kx = static_cast<std::int64_t>(src.width) * 1024 / dst.width;
    const std::int64_t ky = static_cast<std::int64_t>(src.height) * 1024 / dst.height;
    with_bpp(bpp, [&](auto b) {
        constexpr int B = decltype(b)::value;
        for (int y = first; y <= last; ++y) {
            const unsigned char* s = src.row(clamp_index((y * ky + 512) / 1024, src.height));
            unsigned char* d = dst.row(y);
            for (int x = 0; x < dst.width; ++x)
                copy_pixel<B>(d + static_cast<size_t>(x) * B,
                              s + static_cast<size_t>(clamp_index((x * kx + 512) / 1024, src.width)) * B);
        }
    });
}

void scale_translate_rows(const byte_plane& src, const byte_plane& dst, int bpp, int offset_x, int offset_y,
                          float scale, int first, int last)
{
    // The offsets are source positions and scale is the source step per destination pixel: with
    // scale 0.5 and offset 3, x = 5 lands at 5.5 and takes column 5.
    const float fx0 = static_cast<float>(offset_x), fy0 = static_cast<float>(offset_y);
    const float sw = static_cast<float>(src.width), sh = static_cast<float>(src.height);
    with_bpp(bpp, [&](auto b) {
        constexpr int B = decltype(b)::value;
        for (int y = first; y <= last; ++y) {
            // Truncation toward zero: positions in (-1, 0) still take row 0.
            const float py = static_cast<float>(y) * scale + fy0;
            // The range is tested in float before the conversion to int, so a huge position never
            // reaches an undefined cast, and a NaN fails the test and is skipped.
            if (!(py > -1.0f && py < sh))
                continue;
            const unsigned char* s = src.row(static_cast<int>(py));
            unsigned char* d = dst.row(y);
            for (int x = 0; x < dst.width; ++x) {
                const float px = static_cast<float>(x) * scale + fx0;
                if (px > -1.0f && px < sw)
                    copy_pixel<B>(d + static_cast<size_t>(x) * B, s + static_cast<size_t>(static_cast<int>(px)) * B);
            }
        }
    });
}

void enlarge_rows_bpp1(const byte_plane& src, const byte_plane& dst, int first, int last)
{
    const int sw = src.width, sh = src.height, tw = dst.width, th = dst.height;
    if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0)
        return;
    const float kx = static_cast<float>(sw * 1024.0 / tw);
    const float ky = static_cast<float>(sh * 1024.0 / th);
    // For four columns onto eight, kx is 512 and ox is 2 - 480 = -478. Then x = 0 is raised to
    // position 0, x = 1 lands at 34 (index 0, weight 8) and x = 3 at 1058 (index 1, weight 8).
    const std::int64_t ox = tw / sw - 480, oy = th / sh - 480;
    // Positions in 1/1024 pixel, 64-bit so that no side length overflows them;
    // the pixel index is limited to the source at every enlargement factor.
    auto split = [](float k, int i, std::int64_t offset, int size, int& index, int& weight) {
        std::int64_t u = static_cast<std::int64_t>(static_cast<float>(i) * k) + offset;
        if (u < 0)
            u = 0;
        index = static_cast<int>(std::min<std::int64_t>(u >> 10, size - 1));
        weight = static_cast<int>((u & 1023) >> 2);
    };
    for (int y = first; y <= last; ++y) {
        int iy, wy;
        split(ky, y, oy, sh, iy, wy);
        const unsigned char* r0 = src.row(iy);
        const unsigned char* r1 = src.row(iy < sh - 1 ? iy + 1 : iy);
        unsigned char* d = dst.row(y);
        for (int x = 0; x < tw; ++x) {
            int ix, wx;
            split(kx, x, ox, sw, ix, wx);
            const int ix1 = ix < sw - 1 ? ix + 1 : ix;
            // Blends vertically, then horizontally, dropping the fraction each time. Each pair of
            // weights sums to 256, so the result stays within 255. At the last column both samples
            // are the same pixel, so the weight left by a limited index has no effect.
            const unsigned l = (r0[ix] * (256u - wy) + r1[ix] * unsigned(wy)) >> 8;
            const unsigned r = (r0[ix1] * (256u - wy) + r1[ix1] * unsigned(wy)) >> 8;
            d[x] = static_cast<unsigned char>((l * (256u - wx) + r * unsigned(wx)) >> 8);
        }
    }
}

void enlarge_rows_bpp4(const byte_plane& src, const byte_plane& dst, int first, int last)
{
    const int sw = src.width, sh = src.height, tw = dst.width, th = dst.height;
    if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0)
        return;
    const float fx = static_cast<float>(sw) / static_cast<float>(tw);
    const float fy = static_cast<float>(sh) / static_cast<float>(th);
    auto split = [](float f, int i, int size, int& index, int& next, unsigned& weight) {
        // Four columns onto eight put x = 3 at 1.5: index 1, next 2, weight 128. The weight comes
        // from the position before limiting, which does not matter at the end because index and
        // next are then equal.
        const float p = static_cast<float>(i) * f;
        const int whole = static_cast<int>(p);
        weight = static_cast<unsigned>(static_cast<int>((p - static_cast<float>(whole)) * 256.0f));
        // Single-precision rounding must not carry the index past the source.
        index = std::min(whole, size - 1);
        next = index < size - 1 ? index + 1 : index;
        if (weight > 255)
            weight = 255;
    };
    for (int y = first; y <= last; ++y) {
        int iy, iy1;
        unsigned wy;
        split(fy, y, sh, iy, iy1, wy);
        const unsigned char* r0 = src.row(iy);
        const unsigned char* r1 = src.row(iy1);
        unsigned char* d = dst.row(y);
        for (int x = 0; x < tw; ++x) {
            int ix, ix1;
            unsigned wx;
            split(fx, x, sw, ix, ix1, wx);
            const unsigned char* a = r0 + static_cast<size_t>(ix) * 4;
            const unsigned char* b = r0 + static_cast<size_t>(ix1) * 4;
            const unsigned char* c = r1 + static_cast<size_t>(ix) * 4;
            const unsigned char* e = r1 + static_cast<size_t>(ix1) * 4;
            for (int ch = 0; ch < 4; ++ch) {
                const unsigned l = (a[ch] * (256u - wy) + c[ch] * wy) >> 8;
                const unsigned r = (b[ch] * (256u - wy) + e[ch] * wy) >> 8;
                d[static_cast<size_t>(x) * 4 + ch] = static_cast<unsigned char>((l * (256u - wx) + r * wx) >> 8);
            }
        }
    }
}

} // namespace kiv::geometry
