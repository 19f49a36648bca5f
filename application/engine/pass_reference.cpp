// The pixel passes, plain reference: one pixel at a time, exactly as the rules
// read. The vector bodies are tested against these.
#include "engine/pass_kernels.h"
#include <cmath>

using namespace pass_rules;

namespace {

// Masks off the colour's top byte before indexing. Without a table the result is opaque, so the
// alpha product in photo_pixel then returns the photo's own alpha.
uint32_t icc_of(const pass_inputs& in, uint32_t colour)
{
    return in.icc ? in.icc[colour & 0xFFFFFFu] : 0xFF000000u | (colour & 0xFFFFFFu);
}

uint32_t photo_pixel(const pass_inputs& in, uint32_t p)
{
    if (!in.look)
        return (icc_of(in, p) & 0xFFFFFFu) | (p & 0xFF000000u);
    const uint32_t L = in.look[p & 0xFFFFFFu];
    uint32_t m = L;
    // Each product is shifted down before the sum, as the 16-bit lanes do. Shifting the sum
    // instead could give another byte: with both weights 128 and both channels 255, this gives 127
    // + 127 = 254, not 255.
    if (in.look_s != 1024) {
        m = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t l = (L >> shift) & 255u, c = (p >> shift) & 255u;
            m |= (((l * static_cast<uint32_t>(in.look_w)) >> 8) + ((c * static_cast<uint32_t>(in.look_u)) >> 8)) << shift;
        }
    }
    const uint32_t E = icc_of(in, m);
    return (E & 0xFFFFFFu) | div255((E >> 24) * (p >> 24)) << 24;
}

// Must keep the same order of float operations and the same rounding as mix_lanes, or the bodies
// could differ by one. With w = 0.5, c = 10 and e = 15, 12.5 rounds to the even 12.
int mix(float w, int c, int e)
{
    const long v = std::lrint((1.0f - w) * static_cast<float>(c) + w * static_cast<float>(e));
    return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v);
}

// Applies spill, desaturation, look and mask alpha in that order; each table is read at the
// colours the step before left, so reordering changes the result.
uint32_t composite_pixel(const pass_inputs& in, uint32_t p, int b, int a)
{
    int c[4] = {static_cast<int>(p & 255u), static_cast<int>((p >> 8) & 255u), static_cast<int>((p >> 16) & 255u),
                static_cast<int>(p >> 24)}; // B, G, R, A
    // False only for a white brush value of 128 or more. The spill then reads entry 0, which the
    // spill curve sets to 256 (no change), and the desaturation weight becomes 0.
    const bool neutral_d = !(in.white_brush && brush_offset(b) >= 1);
    if (in.spill_on) {
        const int k = in.key_color == 1 ? 2 : in.key_color == 2 ? 1 : 0;
        const int P = c[k == 0 ? 1 : 0], Q = c[k == 2 ? 1 : 2];
        const int K = c[k];
        // Excess of the key channel over the mean of the other two: K = 200, P = 100, Q = 50 gives
        // 125.
        int e = (2 * K - P - Q) >> 1; // floor, also below 0
        e = e < 0 ? 0 : e > 255 ? 255 : e;
        int k2 = (K * in.spill[static_cast<size_t>(neutral_d ? e : 0)]) >> 8;
        const int mean = (P + Q) >> 1;
        // Stops a key channel that began above the others' mean from dropping below it: K = 200
        // with factor 64 gives 50, raised to a mean of 75.
        if (k2 < mean && mean < K)
            k2 = mean;
        c[k] = k2;
    }
    if (in.desaturation) {
        // Read once before the loop changes c, so that all three channels move towards the same
        // entry.
        const uint32_t E = in.desaturation[static_cast<uint32_t>(c[2] << 16 | c[1] << 8 | c[0])];
        const float w = neutral_d ? in.desaturation_d : 0.0f;
        for (int i = 0; i < 3; ++i) {
            const int e = static_cast<int>((E >> (8 * i)) & 255u);
            c[i] = in.desaturation_full ? e : mix(w, c[i], e);
        }
    }
    if (in.look) {
        const uint32_t L = in.look[static_cast<uint32_t>(c[2] << 16 | c[1] << 8 | c[0])];
        // Four channels here, not three: the look's top byte also enters the output alpha.
        for (int i = 0; i < 4; ++i) {
            const int l = static_cast<int>((L >> (8 * i)) & 255u);
            c[i] = in.look_s == 1024 ? l : mix(in.look_f, c[i], l);
        }
    }
    // The mask's transparency is subtracted from the pixel's alpha: 200 with a = 155 leaves 100,
    // and a result below 0 becomes 0.
    const int alpha = c[3] - (255 - a);
    return static_cast<uint32_t>((alpha < 0 ? 0 : alpha) << 24 | c[2] << 16 | c[1] << 8 | c[0]);
}

// The three highlights, each on the result of the one before.
uint32_t highlight(const pass_inputs& in, uint32_t c, bool partial, int x, int y, int x0)
{
    if (in.highlight_alpha && partial)
        c = average_tint(c, 0xFFFF00FFu);
    if (in.highlight_markings &&
        (layer_at(in.brush, in, x, y, 127) != 127 || layer_at(in.polygon, in, x, y, 127) != 127))
        c = average_tint(c, 0xFFFF0000u);
    // The stripe colour follows the parity of x - x0, so x0 must stay the same across the blocks
    // of a row.
    if (in.highlight_stains && layer_at(in.stain, in, x, y, 127) != 127)
        c = average_tint(c, ((x - x0) & 1) ? 0xFFFF7F00u : 0xFF7FFF00u);
    return c;
}

} // namespace

void photo_span_reference(const pass_inputs& in, int y, int x1, int x2)
{
    const uint32_t* p = in.photo + static_cast<std::ptrdiff_t>(y) * in.photo_stride;
    uint32_t* t = in.target + static_cast<std::ptrdiff_t>(y) * in.target_stride;
    for (int x = x1; x <= x2; ++x)
        t[x] = photo_pixel(in, p[x]);
}

void composite_span_reference(const pass_inputs& in, int y, int x1, int x2)
{
    const uint32_t* p = in.photo + static_cast<std::ptrdiff_t>(y) * in.photo_stride;
    uint32_t* t = in.target + static_cast<std::ptrdiff_t>(y) * in.target_stride;
    const bool row_in = in.crop.row_inside(y);
    for (int x = x1; x <= x2; ++x) {
        const int b = layer_at(in.brush, in, x, y, 127);
        // Outside the crop a is 0, which makes the output alpha 0 whatever the key mask and brush
        // hold.
        const int a = row_in && in.crop.column_inside(x) ? mask_alpha(layer_at(in.key_mask, in, x, y, 0), b) : 0;
        t[x] = composite_pixel(in, p[x], b, a);
    }
}

void mask_span(const pass_inputs& in, int y, int x1, int x2, int x0)
{
    uint32_t* t = in.target + static_cast<std::ptrdiff_t>(y) * in.target_stride;
    const bool row_in = in.crop.row_inside(y);
    for (int x = x1; x <= x2; ++x) {
        const int b = layer_at(in.brush, in, x, y, 127);
        const int a = row_in && in.crop.column_inside(x) ? mask_alpha(layer_at(in.key_mask, in, x, y, 0), b) : 0;
        // The multiplication copies a into all three colour bytes: 128 gives 0x808080.
        uint32_t c = 0xFF000000u | static_cast<uint32_t>(a) * 0x010101u;
        if (in.overlays)
            c = highlight(in, c, a >= 1 && a <= 254, x, y, x0);
        t[x] = c;
    }
}

// Tints the target in place, so a second run over the same pixels would tint them again.
void overlay_span_reference(const pass_inputs& in, int y, int x1, int x2, int x0)
{
    if (!in.overlays)
        return;
    uint32_t* t = in.target + static_cast<std::ptrdiff_t>(y) * in.target_stride;
    for (int x = x1; x <= x2; ++x) {
        // This range must agree with the test in block_needs_highlight, or blocks with partial
        // alpha could be passed over.
        const uint32_t A = t[x] >> 24;
        t[x] = highlight(in, t[x], A >= 1 && A <= 253, x, y, x0);
    }
}

namespace {

// Whether any of the n pixels from x on gets a highlight: written without
// branches, so that the compiler tests a whole block at once.
bool block_needs_highlight(const pass_inputs& in, const uint32_t* t, int x, int y, int n)
{
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(y) * in.width + x;
    unsigned hit = 0;
    // The unsigned wrap checks both ends in one comparison: alpha 0 becomes 0xFFFFFFFF and alpha
    // 254 becomes 253, and both fail.
    if (in.highlight_alpha)
        for (int k = 0; k < n; ++k)
            hit |= (t[x + k] >> 24) - 1u < 253u; // alpha 1 .. 253
    // The XOR is zero only for the neutral 127, so one marked byte in an enabled layer is enough
    // to set hit.
    for (const uint8_t* layer : {in.highlight_markings ? in.brush : nullptr,
                                 in.highlight_markings ? in.polygon : nullptr,
                                 in.highlight_stains ? in.stain : nullptr})
        if (layer)
            for (int k = 0; k < n; ++k)
                hit |= layer[row + k] ^ 127u;
    return hit != 0;
}

} // namespace

// Most of a picture gets no highlight (opaque or transparent, no marks): whole
// blocks without one are passed over, the others take the per-pixel rules.
void overlay_span(const pass_inputs& in, int y, int x1, int x2, int x0)
{
    if (!in.overlays || !(in.highlight_alpha || in.highlight_markings || in.highlight_stains))
        return;
    const uint32_t* t = in.target + static_cast<std::ptrdiff_t>(y) * in.target_stride;
    constexpr int block = 64;
    for (int x = x1; x <= x2; x += block) {
        // The last block is cut to the columns left: 70 columns make blocks of 64 and 6.
        const int n = x2 - x + 1 < block ? x2 - x + 1 : block;
        if (block_needs_highlight(in, t, x, y, n))
            overlay_span_reference(in, y, x, x + n - 1, x0);
    }
}
