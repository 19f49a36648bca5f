#pragma once
// Line drawing on any pixel surface: the segment clip, the one-pixel line, the
// soft-edged brush segment and the per-type blending of a painted value.
//
// A surface is any object with
//   int width() const; int height() const;
//   void put(int x, int y);             // write the value as it is
//   void blend(int x, int y, int w);    // move the pixel toward the value, 0 < w <= 1024
// The image types wrap their rows in such a surface.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace kiv {

// Marks "this segment has no previous segment" for the wide draw_line. Every
// pixel position, (0, 0) included, can be a real start point of a previous
// segment, so the marker lies far outside any image.
constexpr int no_previous_segment = INT_MIN;

namespace drawing {

// Cohen-Sutherland clip of a segment to 0..xmax, 0..ymax. Returns true when the
// segment misses the area (nothing to draw); otherwise the end points have been
// moved onto the area.
inline bool clip_line(int& x0, int& y0, int& x1, int& y1, int xmax, int ymax)
{
    if (xmax < 0 || ymax < 0)
        return true;
    auto outcode = [xmax, ymax](int x, int y) {
        int code = 0;
        if (x < 0)
            code = 1;
        else if (x > xmax)
            code = 2;
        if (y < 0)
            code |= 4;
        else if (y > ymax)
            code |= 8;
        return code;
    };
    // Single-precision line formula: product, then quotient, then the start added.
    auto along = [](int start, int64_t span, int64_t num, int64_t den) {
        const float v = static_cast<float>(start) +
                        static_cast<float>(span) * static_cast<float>(num) / static_cast<float>(den);
        // Far-off coordinates stay far off instead of wrapping.
        if (!(v > -2.0e9f))
            return -2000000000;
        if (!(v < 2.0e9f))
            return 2000000000;
        return static_cast<int>(v);
    };
    int c0 = outcode(x0, y0), c1 = outcode(x1, y1);
    // Every step puts one end on an edge line; a few rounds always settle it.
    for (int round = 0; round < 16; ++round) {
        if ((c0 | c1) == 0)
            return false;
        if (c0 & c1)
            return true;
        const bool start = c0 != 0;
        const int code = start ? c0 : c1;
        const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
        int x, y;
        if (code & 8) {
            x = along(x0, dx, int64_t(ymax) - y0, dy);
            y = ymax;
        } else if (code & 4) {
            x = along(x0, dx, int64_t(0) - y0, dy);
            y = 0;
        } else if (code & 2) {
            y = along(y0, dy, int64_t(xmax) - x0, dx);
            x = xmax;
        } else {
            y = along(y0, dy, int64_t(0) - x0, dx);
            x = 0;
        }
        if (start) {
            x0 = x;
            y0 = y;
            c0 = outcode(x0, y0);
        } else {
            x1 = x;
            y1 = y;
            c1 = outcode(x1, y1);
        }
    }
    return true;
}

// The one-pixel line (both end points written).
template <class Surface>
void plain_line(Surface& s, int x0, int y0, int x1, int y1)
{
    if (clip_line(x0, y0, x1, y1, s.width() - 1, s.height() - 1))
        return;
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
    int err = dx - dy;
    int x = x0, y = y0;
    s.put(x, y);
    while (x != x1 || y != y1) {
        const int e2 = 2 * err;
        if (e2 >= -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
        s.put(x, y);
    }
}

// The midpoint line along the major axis: major + 1 pixels. Expects a clipped segment.
template <class Surface>
void spine_line(Surface& s, int x0, int y0, int x1, int y1)
{
    const int adx = std::abs(x1 - x0), ady = std::abs(y1 - y0);
    const int sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    const bool x_major = adx >= ady;
    const int major = x_major ? adx : ady;
    const int minor = x_major ? ady : adx;
    int error = 2 * minor - major;
    int x = x0, y = y0;
    for (int i = 0; i <= major; ++i) {
        s.put(x, y);
        if (x_major)
            x += sx;
        else
            y += sy;
        if (error >= 0) {
            if (x_major)
                y += sy;
            else
                x += sx;
            error += 2 * (minor - major);
        } else {
            error += 2 * minor;
        }
    }
}

// Coverage factor 0..1024 of a pixel at distance d: 0 inside inner * radius,
// rising linearly to 1024 at radius. At the radius and beyond nothing is
// painted, whatever inner: the body scans a rectangle wider than the radius,
// and a hard brush (inner 1) would otherwise fill it to its corners, past the
// boxes its callers refresh around the end points.
inline int coverage_factor(float d, float radius, float inner)
{
    if (!(d < radius))
        return 1024;
    float s = std::clamp(d / radius, 0.f, 1.f) - inner;
    if (s > 0.f)
        s = s / (1.f - inner);
    const int c = static_cast<int>(1024.f * std::clamp(s, 0.f, 1.f));
    return c < 0 ? 0 : c;
}

// Distance from (x, y) to the segment (ax, ay)-(bx, by).
inline float segment_distance(int x, int y, int ax, int ay, int bx, int by)
{
    const int64_t dx = int64_t(bx) - ax, dy = int64_t(by) - ay;
    const int64_t l2 = dx * dx + dy * dy;
    float px, py;
    if (l2 == 0) {
        px = static_cast<float>(bx);
        py = static_cast<float>(by);
    } else {
        const float t = static_cast<float>((int64_t(x) - ax) * dx + (int64_t(y) - ay) * dy) / static_cast<float>(l2);
        if (t < 0.f) {
            px = static_cast<float>(ax);
            py = static_cast<float>(ay);
        } else if (t > 1.f) {
            px = static_cast<float>(bx);
            py = static_cast<float>(by);
        } else {
            px = static_cast<float>(ax) + t * static_cast<float>(dx);
            py = static_cast<float>(ay) + t * static_cast<float>(dy);
        }
    }
    const float ex = static_cast<float>(x) - px, ey = static_cast<float>(y) - py;
    return std::sqrt(ex * ex + ey * ey);
}

// The soft-edged brush segment. prev_x/prev_y give the start of the previous
// segment of the same stroke (no_previous_segment when there is none), whose
// end is (x0, y0); a negative prev_radius or prev_inner means "as this one".
template <class Surface>
void wide_line(Surface& s, int x0, int y0, int x1, int y1, float radius, float inner, int prev_x, int prev_y,
               float prev_radius, float prev_inner)
{
    const int W = s.width(), H = s.height();
    if (clip_line(x0, y0, x1, y1, W - 1, H - 1))
        return;

    if (radius > 1.f) {
        const int dx = x1 - x0, dy = y1 - y0;
        const int64_t l2 = int64_t(dx) * dx + int64_t(dy) * dy;
        const float len = static_cast<float>(std::sqrt(static_cast<double>(l2)));
        float ux = 1.f, uy = 0.f;
        if (len != 0.f) {
            ux = static_cast<float>(dx) / len;
            uy = static_cast<float>(dy) / len;
        }
        const float R = 1.f + radius;
        auto rnd = [](float v) {
            const double r = std::round(static_cast<double>(v));
            return static_cast<int>(std::clamp(r, -2.0e9, 2.0e9));
        };
        const float fx0 = static_cast<float>(x0), fy0 = static_cast<float>(y0);
        const float fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
        const int qx[4] = {rnd(fx0 + R * uy - R * ux), rnd(fx1 + R * uy + R * ux), rnd(fx1 - R * uy + R * ux),
                           rnd(fx0 - R * uy - R * ux)};
        const int qy[4] = {rnd(fy0 - R * ux - R * uy), rnd(fy1 - R * ux + R * uy), rnd(fy1 + R * ux + R * uy),
                           rnd(fy0 + R * ux - R * uy)};

        const float r_prev = prev_radius >= 0.f ? prev_radius : radius;
        const float b_prev = prev_inner >= 0.f ? prev_inner : inner;
        const bool joint = prev_x != no_previous_segment && prev_y != no_previous_segment && r_prev > 1.f;

        // Rows outside the quadrilateral cross none of its edges.
        const int top = std::max(0, *std::min_element(qy, qy + 4));
        const int bottom = std::min(H - 1, *std::max_element(qy, qy + 4));
        static const int edges[4][2] = {{0, 3}, {1, 0}, {2, 1}, {3, 2}};
        for (int y = top; y <= bottom; ++y) {
            int cross[4];
            int n = 0;
            for (const auto& e : edges) {
                const int ix = qx[e[0]], iy = qy[e[0]], jx = qx[e[1]], jy = qy[e[1]];
                if ((iy < y && y <= jy) || (jy < y && y <= iy))
                    cross[n++] = static_cast<int>(std::round(
                        ix + static_cast<double>(int64_t(jx) - ix) * static_cast<double>(int64_t(y) - iy) /
                                 static_cast<double>(int64_t(jy) - iy)));
            }
            for (int a = 1; a < n; ++a) // at most four entries: an exchange sort
                for (int b = a; b > 0 && cross[b - 1] > cross[b]; --b)
                    std::swap(cross[b - 1], cross[b]);
            for (int k = 0; k + 1 < n; k += 2) {
                int xs = cross[k], xe = cross[k + 1];
                if (xs >= W)
                    break;
                if (xe <= 0)
                    continue;
                xs = std::max(xs, 0);
                xe = std::min(xe, W);
                for (int x = xs; x < xe; ++x) {
                    const int c = coverage_factor(segment_distance(x, y, x0, y0, x1, y1), radius, inner);
                    int w;
                    if (!joint) {
                        if (c >= 1024)
                            continue;
                        w = 1024 - c;
                    } else if (c <= 0) {
                        w = 1024;
                    } else {
                        const int p = coverage_factor(segment_distance(x, y, x0, y0, prev_x, prev_y), r_prev,
                                                      b_prev);
                        if (p <= 0)
                            continue;
                        w = static_cast<int>((static_cast<float>(p - c) / static_cast<float>(p)) * 1024.f);
                        if (w <= 0)
                            continue;
                    }
                    s.blend(x, y, w);
                }
            }
        }
    }

    if (radius < 4.f)
        spine_line(s, x0, y0, x1, y1);
}

// Blending of one pixel toward the painted value with strength w (0 < w <= 1024).

inline unsigned char blend_byte(unsigned char old, int value, int w)
{
    return static_cast<unsigned char>(((1024 - w) * old + w * value) / 1024);
}

// Three bytes move toward the grey mean of the value.
inline void blend_3(unsigned char* px, const unsigned char* value, int w)
{
    const int g = (value[0] + value[1] + value[2]) / 3;
    for (int i = 0; i < 3; ++i)
        px[i] = blend_byte(px[i], g, w);
}

// Four bytes B, G, R, A. A value of alpha 0 erases (only alpha drops); any other
// value is laid over the pixel with straight alpha.
inline void blend_4(unsigned char* px, const unsigned char* value, int w)
{
    const int value_alpha = value[3];
    if (value_alpha == 0) {
        px[3] = static_cast<unsigned char>(((1024 - w) * px[3]) / 1024);
        return;
    }
    const int a = (w * value_alpha) >> 10; // this stroke's alpha, 0..255
    if (a == 255) {
        px[0] = value[0];
        px[1] = value[1];
        px[2] = value[2];
        px[3] = 255;
        return;
    }
    if (a == 0)
        return;
    // Straight-alpha "over" with exact integer quotients: in float, multiplying
    // by 1/alpha lost 1 where the colour is a whole number (48 over a clear
    // pixel came back as 47).
    const int64_t old_alpha = px[3];
    const int64_t denom = 255 * int64_t(a) + (255 - a) * old_alpha; // out alpha * 65025
    for (int i = 0; i < 3; ++i)
        px[i] = static_cast<unsigned char>((255 * int64_t(a) * value[i] + (255 - a) * old_alpha * px[i]) / denom);
    px[3] = static_cast<unsigned char>(denom / 255);
}

} // namespace drawing
} // namespace kiv
