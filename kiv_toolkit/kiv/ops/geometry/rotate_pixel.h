#pragma once
// Per-pixel rotation formulas shared by the three builds of the rotation
// bodies (their row tails and the 3-byte layout). Internal linkage on purpose:
// every unit compiles its own copy with its own instruction set.
#include "kiv/simd/byte_plane.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <smmintrin.h>

namespace kiv {

struct rotate_frame {
    float s = 0, ns = 0, c = 1; // sine, its negation, cosine
    float cx = 0, cy = 0;       // centre: W * 0.5, H * 0.5
    int w = 0, h = 0;
};

// Computed once in one unit, so every build starts from the same values.
rotate_frame rotate_frame_for(int width, int height, float angle);

namespace {

inline int rotate_clamp(int v, int high) { return v < 0 ? 0 : (v > high ? high : v); }

// Nearest integer, ties to even: the conversion the vector bodies use, with
// the same result for out-of-range values.
inline int rotate_round(float v) { return _mm_cvtss_si32(_mm_set_ss(v)); }
inline int rotate_trunc(float v) { return _mm_cvttss_si32(_mm_set_ss(v)); }

inline void rotate_map(const rotate_frame& f, int x, float row_u, float row_v, float& sx, float& sy)
{
    const float dx = static_cast<float>(x) - f.cx;
    sx = f.cx + (dx * f.c + row_u);
    sy = f.cy + (row_v + dx * f.ns);
}

struct rotate_taps {
    int x0, x1, y0, y1;
    float ax, ay;
};

inline rotate_taps rotate_taps_at(const rotate_frame& f, float sx, float sy)
{
    const float fx0 = std::floor(sx), fy0 = std::floor(sy);
    const int ix = rotate_trunc(fx0), iy = rotate_trunc(fy0);
    return {rotate_clamp(ix, f.w - 1), rotate_clamp(ix + 1, f.w - 1), rotate_clamp(iy, f.h - 1),
            rotate_clamp(iy + 1, f.h - 1), sx - fx0, sy - fy0};
}

inline unsigned char rotate_blend(float p00, float p01, float p10, float p11, float ax, float ay)
{
    const float bx = 1.0f - ax, by = 1.0f - ay;
    const float left = by * p00 + ay * p01;
    const float right = by * p10 + ay * p11;
    return static_cast<unsigned char>(rotate_clamp(rotate_round(bx * left + ax * right), 255));
}

// The 3-byte rule: every weighted term rounded half up on its own, each sum
// limited to 255 (two halves of 128 give 255, not a wrapped 0).
inline unsigned char rotate_blend_rounded_terms(int p00, int p01, int p10, int p11, float ax, float ay)
{
    auto r = [](float v) { return static_cast<int>(v + 0.5f); };
    const float bx = 1.0f - ax, by = 1.0f - ay;
    const int right = std::min(255, r(ay * static_cast<float>(p11)) + r(by * static_cast<float>(p10)));
    const int left = std::min(255, r(ay * static_cast<float>(p01)) + r(by * static_cast<float>(p00)));
    return static_cast<unsigned char>(
        std::min(255, r(ax * static_cast<float>(right)) + r(bx * static_cast<float>(left))));
}

template <int B>
inline void rotate_one(const byte_plane& src, unsigned char* d, const rotate_frame& f, int x, float row_u,
                       float row_v, bool bilinear)
{
    float sx, sy;
    rotate_map(f, x, row_u, row_v, sx, sy);
    if (!bilinear) {
        const int px = rotate_clamp(rotate_round(sx), f.w - 1), py = rotate_clamp(rotate_round(sy), f.h - 1);
        std::memcpy(d, src.row(py) + static_cast<size_t>(px) * B, B);
        return;
    }
    const rotate_taps t = rotate_taps_at(f, sx, sy);
    const unsigned char* p00 = src.row(t.y0) + static_cast<size_t>(t.x0) * B;
    const unsigned char* p01 = src.row(t.y1) + static_cast<size_t>(t.x0) * B;
    const unsigned char* p10 = src.row(t.y0) + static_cast<size_t>(t.x1) * B;
    const unsigned char* p11 = src.row(t.y1) + static_cast<size_t>(t.x1) * B;
    for (int ch = 0; ch < B; ++ch) {
        if (B == 3)
            d[ch] = rotate_blend_rounded_terms(p00[ch], p01[ch], p10[ch], p11[ch], t.ax, t.ay);
        else
            d[ch] = rotate_blend(p00[ch], p01[ch], p10[ch], p11[ch], t.ax, t.ay);
    }
}

// Pixels from..w-1 of row y, one at a time.
inline void rotate_row_scalar(const byte_plane& src, const byte_plane& dst, int bpp, const rotate_frame& f, int y,
                              int from, bool bilinear)
{
    const float dy = static_cast<float>(y) - f.cy;
    const float row_u = dy * f.s, row_v = dy * f.c;
    unsigned char* d = dst.row(y);
    for (int x = from; x < f.w; ++x) {
        unsigned char* out = d + static_cast<size_t>(x) * bpp;
        switch (bpp) {
        case 1: rotate_one<1>(src, out, f, x, row_u, row_v, bilinear); break;
        case 3: rotate_one<3>(src, out, f, x, row_u, row_v, bilinear); break;
        case 4: rotate_one<4>(src, out, f, x, row_u, row_v, bilinear); break;
        default: return;
        }
    }
}

} // namespace
} // namespace kiv
