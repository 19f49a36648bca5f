/*
 * Converts colours between RGB and two hue-based forms, HSV and HCL, in integer and float
 * variants. HSV uses degrees with percent or fractions; HCL uses thousandths of a degree and a
 * scale of 0 to 100000 for chroma and lightness. Both ways back to RGB compute a highest, a lowest
 * and an in-between level, and then let the 60-degree sector of the hue decide which channel gets
 * which. The functions keep no state, and the templates are instantiated here for a fixed set of
 * types.
 */
#include "kiv/image/color_conversion.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace kiv {

namespace {

// Truncates, so 254.9 gives 254; callers round first where they want it. The negated comparison
// also sends NaN to 0.
unsigned char byte_from_float(float x)
{
    // Out-of-range inputs would make the conversion undefined; keep them to a byte.
    if (!(x > 0.f))
        return 0;
    if (x >= 255.f)
        return 255;
    return static_cast<unsigned char>(x);
}

// Red, green, blue from the value, the two lower levels and the sector.
template <class T>
void assign_sector(int sector, T value, T p, T f, T& r, T& g, T& b)
{
    // Going round the circle from red, one channel is at the top, one at the bottom and one moves
    // between them. default serves sector 5.
    switch (sector) {
    case 0: r = value; g = f; b = p; break;
    case 1: r = f; g = value; b = p; break;
    case 2: r = p; g = value; b = f; break;
    case 3: r = p; g = f; b = value; break;
    case 4: r = f; g = p; b = value; break;
    default: r = value; g = p; b = f; break;
    }
}

} // namespace

void rgb_to_hsv(unsigned char r, unsigned char g, unsigned char b, int& h, int& s, int& v)
{
    // Whole degrees and percent are the truncated exact values. The float chain
    // misses integers by a rounding step ((0, 0, 255) came out as hue 239), so
    // the integer form is computed exactly.
    const int max = std::max({int(r), int(g), int(b)});
    const int min = std::min({int(r), int(g), int(b)});
    const int c = max - min;
    v = max * 100 / 255;
    s = max == 0 ? 0 : c * 100 / max;
    // The order of the tests settles ties. Each offset is added before the division so that the
    // numerator stays positive and truncation rounds down: (128, 255, 0) gives 22920 / 255 = 89,
    // where dividing first would give 120 - 30 = 90.
    if (c == 0) {
        h = 0;
    } else if (r >= g && g >= b) {
        h = 60 * (g - b) / c;
    } else if (g >= b) { // green is the largest
        h = (120 * c + 60 * (b - r)) / c;
    } else if (r < b) { // blue is the largest
        h = (240 * c + 60 * (r - g)) / c;
    } else { // red is the largest, green the smallest
        h = (360 * c - 60 * (b - g)) / c;
    }
}

// Sorts the channels by swapping until r is the largest, while k records the hue offset in whole
// turns. For pure blue the first swap sets k to -1 and the second to 2/3, giving 240 degrees. s
// and v come out as 0 to 1. The 1e-20 terms prevent division by zero for greys and black.
void rgb_to_hsv_float(unsigned char rv, unsigned char gv, unsigned char bv, float& h, float& s, float& v)
{
    float r = static_cast<float>(rv / 255.0);
    float g = static_cast<float>(gv / 255.0);
    float b = static_cast<float>(bv / 255.0);
    float k = 0.f;
    if (g < b) {
        std::swap(g, b);
        k = -1.f;
    }
    if (r < g) {
        std::swap(r, g);
        k = -1.f / 3.f - k;
    }
    const float chroma = r - std::min(g, b);
    const float hue = std::fabs(k + (g - b) / (6.f * chroma + 1e-20f));
    h = hue * 360.f;
    s = chroma / (r + 1e-20f);
    v = r;
}

void hsv_to_rgb_bytes(int h, int s, int v, unsigned char& r, unsigned char& g, unsigned char& b)
{
    s = std::clamp(s, 0, 100);
    v = std::clamp(v, 0, 100);
    const int value = v * 255 / 100;
    if (s < 1) {
        r = g = b = static_cast<unsigned char>(value);
        return;
    }
    h %= 360;
    // The remainder keeps the sign of h: -30 becomes 330.
    if (h < 0)
        h += 360;
    const int sat = s * 255 / 100;
    const int sector = h / 60;
    const int x = h % 60;
    // The moving channel rises in even sectors and falls in odd ones. For h = 30 and full s and v,
    // w is 30 and f is 255 - 127 = 128, giving (255, 128, 0).
    const int w = (sector & 1) ? x : 60 - x;
    const int p = (255 - sat) * value / 255;
    const int f = (255 - sat * w / 60) * value / 255;
    assign_sector<unsigned char>(sector, static_cast<unsigned char>(value), static_cast<unsigned char>(p),
                                 static_cast<unsigned char>(f), r, g, b);
}

void hsv_float_to_rgb_bytes(float h, float s, float v, unsigned char& r, unsigned char& g, unsigned char& b)
{
    const float value = v * 255.f;
    if (s <= 0.f) {
        r = g = b = byte_from_float(value);
        return;
    }
    if (h < 0.f)
        h = std::fmod(h, 360.f) + 360.f;
    // Still needed after the negative case, where -360 has just become 360.
    h = std::fmod(h, 360.f);
    const float x = std::fmod(h, 60.f);
    const float sector_f = h / 60.f;
    // A NaN or infinite hue has no sector; treat it as the last one.
    const int sector = (sector_f >= 0.f && sector_f < 6.f) ? static_cast<int>(sector_f) : 5;
    const float sat = s * 255.f;
    const float w = (sector & 1) ? x : 60.f - x;
    const float p = (255.f - sat) * value / 255.f;
    const float f = (255.f - sat * w / 60.f) * value / 255.f;
    float rf, gf, bf;
    assign_sector<float>(sector, value, p, f, rf, gf, bf);
    r = byte_from_float(std::round(rf));
    g = byte_from_float(std::round(gf));
    b = byte_from_float(std::round(bf));
}

namespace {

void set_bytes(pixel<3, unsigned char>& p, unsigned char r, unsigned char g, unsigned char b)
{
    p = {{r, g, b}};
}

// Four-byte pixels are stored blue first, and the fourth byte is set to 0.
void set_bytes(pixel<4, unsigned char>& p, unsigned char r, unsigned char g, unsigned char b)
{
    p = {{b, g, r, 0}};
}

} // namespace

template <class P>
P pixel_hsv(int h, int s, int v)
{
    unsigned char r, g, b;
    hsv_to_rgb_bytes(h, s, v, r, g, b);
    P p;
    set_bytes(p, r, g, b);
    return p;
}

template <class P>
P pixel_hsv_float(float h, float s, float v)
{
    unsigned char r, g, b;
    hsv_float_to_rgb_bytes(h, s, v, r, g, b);
    P p;
    set_bytes(p, r, g, b);
    return p;
}

// The template bodies are visible only here, so a further pixel type needs its own line or it will
// not link.
template pixel<3, unsigned char> pixel_hsv<pixel<3, unsigned char>>(int, int, int);
template pixel<4, unsigned char> pixel_hsv<pixel<4, unsigned char>>(int, int, int);
template pixel<3, unsigned char> pixel_hsv_float<pixel<3, unsigned char>>(float, float, float);
template pixel<4, unsigned char> pixel_hsv_float<pixel<4, unsigned char>>(float, float, float);

namespace {

// Hue of a colour whose largest and smallest channels differ by span > 0.
// 64-bit products: 60000 times a 16-bit difference does not fit in an int.
int64_t hcl_hue(int64_t r, int64_t g, int64_t b, int64_t span)
{
    if (r >= g && r >= b) {
        int64_t h = 60000 * (g - b) / span;
        // Hues on the blue side of red come out negative and are moved up a full turn. Equality is
        // included, so pure red gives 360000, not 0.
        if (g <= b)
            h += 360000;
        return h;
    }
    // Red is not the largest here, so comparing green with blue finds the one that is.
    if (g > b)
        return 120000 + 60000 * (b - r) / span;
    return 240000 + 60000 * (r - g) / span;
}

// full is the largest channel value, 255 or 65535. Chroma is the plain span, not divided by
// lightness. The products need 64 bits: 65535 * 100000 exceeds an int.
void rgb_to_hcl_any(int64_t r, int64_t g, int64_t b, int64_t full, int& h, int& c, int& l)
{
    const int64_t max = std::max({r, g, b});
    const int64_t min = std::min({r, g, b});
    const int64_t span = max - min;
    h = span == 0 ? 0 : static_cast<int>(hcl_hue(r, g, b, span));
    c = static_cast<int>(span * 100000 / full);
    l = static_cast<int>((max + min) * 100000 / (2 * full));
}

struct hcl_levels {
    int64_t high, mid, low;
    int64_t hue;
};

// Chroma can be at most 100000 - 2 * |l - 50000|, or a level would leave the range. With l = 90000
// and c = 60000, adapting moves l to 70000 and keeps c, giving levels 100000 and 40000; otherwise
// l stays and c is cut to 20000.
hcl_levels hcl_levels_of(int h, int64_t c, int64_t l, bool adapt_lightness)
{
    int64_t hue = h % 360000;
    if (hue < 0)
        hue += 360000;
    l = std::clamp<int64_t>(l, 0, 100000);
    c = std::clamp<int64_t>(c, 0, 100000);
    if (adapt_lightness && 2 * std::abs(l - 50000) + c > 100000)
        l = l <= 50000 ? c / 2 : 100000 - c / 2;
    c = std::min<int64_t>(c, 100000 - 2 * std::abs(l - 50000));
    const int64_t half = c / 2;
    hcl_levels out;
    out.high = l + half;
    out.low = l - half;
    const int64_t t = hue % 60000;
    // mid climbs from low to high in even sectors and drops back in odd ones.
    if ((hue / 60000) % 2 == 0)
        out.mid = (out.low * (60000 - t) + out.high * t) / 60000;
    else
        out.mid = (out.high * (60000 - t) + out.low * t) / 60000;
    out.hue = hue;
    return out;
}

template <class T>
void hcl_assign(int64_t hue, T high, T mid, T low, T& r, T& g, T& b)
{
    // A hue on a boundary falls in the lower sector here, although mid was computed for the upper
    // one. That agrees, because mid then equals high or low: at 60000 it is high, giving yellow.
    if (hue <= 60000) {
        r = high; g = mid; b = low;
    } else if (hue <= 120000) {
        r = mid; g = high; b = low;
    } else if (hue <= 180000) {
        r = low; g = high; b = mid;
    } else if (hue <= 240000) {
        r = low; g = mid; b = high;
    } else if (hue <= 300000) {
        r = mid; g = low; b = high;
    } else {
        r = high; g = low; b = mid;
    }
}

// 50000 maps to 128; full scale would map to 256, so it is capped.
int64_t scale_8(int64_t x) { return std::min<int64_t>(x * 256 / 100000, 255); }
int64_t scale_16(int64_t x) { return std::min<int64_t>(x * 65536 / 100000, 65535); }

template <class T>
void hcl_to_rgb_16_any(int h, int c, int l, T& r, T& g, T& b, bool adapt)
{
    const hcl_levels v = hcl_levels_of(h, c, l, adapt);
    hcl_assign<T>(v.hue, static_cast<T>(scale_16(v.high)), static_cast<T>(scale_16(v.mid)),
                  static_cast<T>(scale_16(v.low)), r, g, b);
}

} // namespace

void rgb_to_hcl(unsigned char r, unsigned char g, unsigned char b, int& h, int& c, int& l)
{
    // 8-bit pure reds keep 360000 as their hue.
    rgb_to_hcl_any(r, g, b, 255, h, c, l);
}

void rgb_to_hcl(unsigned short r, unsigned short g, unsigned short b, int& h, int& c, int& l)
{
    rgb_to_hcl_any(r, g, b, 65535, h, c, l);
    // The 16-bit form folds the 360000 of pure red to 0, so its hues stay within 0 to 359999.
    if (h > 359999)
        h = 0;
}

template <class T>
void hcl_to_rgb_8(int h, int c, int l, T& r, T& g, T& b)
{
    const hcl_levels v = hcl_levels_of(h, c, l, false);
    hcl_assign<T>(v.hue, static_cast<T>(scale_8(v.high)), static_cast<T>(scale_8(v.mid)),
                  static_cast<T>(scale_8(v.low)), r, g, b);
}

template <class T>
void hcl_to_rgb_16(int h, int c, int l, T& r, T& g, T& b)
{
    hcl_to_rgb_16_any<T>(h, c, l, r, g, b, false);
}

template <class T>
void hcl_to_rgb_16_adapt_luminance(int h, int c, int l, T& r, T& g, T& b)
{
    hcl_to_rgb_16_any<T>(h, c, l, r, g, b, true);
}

// Other channel types need their own instantiation here.
template void hcl_to_rgb_8<int>(int, int, int, int&, int&, int&);
template void hcl_to_rgb_8<unsigned char>(int, int, int, unsigned char&, unsigned char&, unsigned char&);
template void hcl_to_rgb_16<unsigned short>(int, int, int, unsigned short&, unsigned short&, unsigned short&);
template void hcl_to_rgb_16<int>(int, int, int, int&, int&, int&);
template void hcl_to_rgb_16<float>(int, int, int, float&, float&, float&);
template void hcl_to_rgb_16_adapt_luminance<unsigned short>(int, int, int, unsigned short&, unsigned short&,
                                                            unsigned short&);

} // namespace kiv
