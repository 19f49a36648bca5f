#pragma once
// The band bodies of the pixel passes, one row span per call. The plain
// reference, the SSE4.1 and the AVX2 bodies give the same bytes.
#include "engine/pass_inputs.h"

// Columns x1 .. x2 of row y.
using pass_span = void (*)(const pass_inputs& in, int y, int x1, int x2);

void photo_span_reference(const pass_inputs& in, int y, int x1, int x2);
void photo_span_sse2(const pass_inputs& in, int y, int x1, int x2);
void photo_span_avx2(const pass_inputs& in, int y, int x1, int x2);

void composite_span_reference(const pass_inputs& in, int y, int x1, int x2);
void composite_span_sse2(const pass_inputs& in, int y, int x1, int x2);
void composite_span_avx2(const pass_inputs& in, int y, int x1, int x2);

// x0 is the rectangle's left column, where the stain stripes start.
void mask_span(const pass_inputs& in, int y, int x1, int x2, int x0);
void overlay_span(const pass_inputs& in, int y, int x1, int x2, int x0);
// The same, one pixel at a time (overlay_span passes over blocks without a highlight).
void overlay_span_reference(const pass_inputs& in, int y, int x1, int x2, int x0);

// Shared per-pixel rules.
namespace pass_rules {

inline int brush_offset(int b)
{
    return b == 127 ? 0 : 2 * b - 255;
}

inline int layer_at(const uint8_t* layer, const pass_inputs& in, int x, int y, int missing)
{
    return layer ? layer[static_cast<std::ptrdiff_t>(y) * in.width + x] : missing;
}

// The mask alpha of a pixel inside the crop.
inline int mask_alpha(int k, int b)
{
    const int a = k + brush_offset(b);
    return a < 0 ? 0 : a > 255 ? 255 : a;
}

// Every channel, alpha included, halfway to the tint (whose alpha is 255).
inline uint32_t average_tint(uint32_t c, uint32_t tint)
{
    return ((c >> 1) & 0x7f7f7f7fu) + ((tint >> 1) & 0x7f7f7f7fu) + (c & tint & 0x01010101u);
}

inline uint32_t div255(uint32_t x)
{
    return (x * 0x8081u) >> 23; // exact floor(x / 255) for x < 65536
}

} // namespace pass_rules
