// Plain reference of the shadow's band work; the vector twins are checked against it.
#include "kiv/ops/shadow/shadow_artificial_bodies.h"
#include <algorithm>

namespace kiv {

namespace {

void copy_alpha(const uint32_t* pixels, uint8_t* s, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<uint8_t>(pixels[i] >> 24);
}

// The cast drops the fraction: 103 at 0.5 gives 51.5 and is stored as 51. The limit has to come
// before the cast, because converting a float beyond the byte range is undefined.
void strength(uint8_t* s, size_t n, float a)
{
    for (size_t i = 0; i < n; ++i) {
        const float v = static_cast<float>(s[i]) * a;
        s[i] = static_cast<uint8_t>(std::min(v, 255.f));
    }
}

// Comparing first avoids wrap-around: 20 - 50 forced into a byte would be 226 instead of 0.
void combine(uint8_t* s, const uint8_t* k, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        s[i] = k[i] < s[i] ? static_cast<uint8_t>(s[i] - k[i]) : 0;
}

// Colours are scaled by the old alpha, not the one raised by the shadow. Integer division rounds
// down: 201 at alpha 128 is 25728 / 255 = 100.
void apply(uint32_t* pixels, const uint8_t* s, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = pixels[i];
        const uint32_t a = p >> 24;
        const uint32_t b = (p & 0xff) * a / 255;
        const uint32_t g = ((p >> 8) & 0xff) * a / 255;
        const uint32_t r = ((p >> 16) & 0xff) * a / 255;
        const uint32_t na = std::min<uint32_t>(a + s[i], 255);
        pixels[i] = b | (g << 8) | (r << 16) | (na << 24);
    }
}

void threshold(uint8_t* k, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        k[i] = k[i] ? 255 : 0;
}

} // namespace

const shadow_artificial_bodies& shadow_artificial_bodies_scalar()
{
    static const shadow_artificial_bodies bodies{copy_alpha, strength, combine, apply, threshold};
    return bodies;
}

} // namespace kiv
