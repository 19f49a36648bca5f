#pragma once
// The trilinear lookup shared by the lattice interpolation and the full-table
// expansion, so both give the same words.
#include "engine/lut_entry.h"
#include <cstddef>

namespace kiv::detail {

// Where an input value falls on one lattice axis: the lower lattice point and
// the fraction of the way to the next one.
struct lut_axis {
    int cell = 0;
    float fraction = 0.f;
};

// For an input 0..range (255 for colours, 16 for 17-point positions) on an
// axis of `edge` points, in single precision: cell = trunc(x (edge-1)/range)
// held to edge - 2, fraction = x / (range / (edge-1)) - cell; the top of the
// range falls into the last cell with fraction 1.
inline lut_axis lut_axis_position(int x, int edge, float range)
{
    const float s = static_cast<float>(edge - 1) / range;
    int cell = static_cast<int>(s * static_cast<float>(x));
    if (cell > edge - 2)
        cell = edge - 2;
    if (cell < 0)
        cell = 0;
    const float step = range / static_cast<float>(edge - 1);
    float fraction = static_cast<float>(x) / step - static_cast<float>(cell);
    if (static_cast<float>(x) == range)
        fraction = 1.f;
    return {cell, fraction};
}

// a (1 - f) in double plus b f in single, rounded to single.
inline float lut_lerp(float a, float b, float f)
{
    const float bf = b * f;
    return static_cast<float>(static_cast<double>(a) * (1.0 - static_cast<double>(f)) + static_cast<double>(bf));
}

// Trilinear interpolation of all four components: along red first (four
// pairs), then green (two), then blue. `values` holds edge^3 entries.
inline lut_entry lut_trilinear(const lut_entry* values, int edge, lut_axis r, lut_axis g, lut_axis b)
{
    const size_t e = static_cast<size_t>(edge);
    const size_t base = (static_cast<size_t>(r.cell) * e + static_cast<size_t>(g.cell)) * e + static_cast<size_t>(b.cell);
    const size_t red_step = e * e;
    const size_t green_step = e;
    const lut_entry& c000 = values[base];
    const lut_entry& c100 = values[base + red_step];
    const lut_entry& c001 = values[base + 1];
    const lut_entry& c101 = values[base + red_step + 1];
    const lut_entry& c010 = values[base + green_step];
    const lut_entry& c110 = values[base + red_step + green_step];
    const lut_entry& c011 = values[base + green_step + 1];
    const lut_entry& c111 = values[base + red_step + green_step + 1];

    auto component = [&](float lut_entry::*m) {
        const float v00 = lut_lerp(c000.*m, c100.*m, r.fraction); // green +0, blue +0
        const float v01 = lut_lerp(c001.*m, c101.*m, r.fraction); // green +0, blue +1
        const float v10 = lut_lerp(c010.*m, c110.*m, r.fraction); // green +1, blue +0
        const float v11 = lut_lerp(c011.*m, c111.*m, r.fraction); // green +1, blue +1
        const float w0 = lut_lerp(v00, v10, g.fraction);
        const float w1 = lut_lerp(v01, v11, g.fraction);
        return lut_lerp(w0, w1, b.fraction);
    };
    lut_entry out;
    out.blue = component(&lut_entry::blue);
    out.green = component(&lut_entry::green);
    out.red = component(&lut_entry::red);
    out.alpha = component(&lut_entry::alpha);
    return out;
}

// The steps along red and green of lut_trilinear for one blue lattice index:
// the value that the last step along blue starts or ends at.
inline lut_entry lut_red_green(const lut_entry* values, int edge, lut_axis r, lut_axis g, int blue_index)
{
    const size_t e = static_cast<size_t>(edge);
    const size_t base = (static_cast<size_t>(r.cell) * e + static_cast<size_t>(g.cell)) * e + static_cast<size_t>(blue_index);
    const lut_entry& c00 = values[base];
    const lut_entry& c10 = values[base + e * e];
    const lut_entry& c01 = values[base + e];
    const lut_entry& c11 = values[base + e * e + e];
    auto component = [&](float lut_entry::*m) {
        return lut_lerp(lut_lerp(c00.*m, c10.*m, r.fraction), lut_lerp(c01.*m, c11.*m, r.fraction), g.fraction);
    };
    lut_entry out;
    out.blue = component(&lut_entry::blue);
    out.green = component(&lut_entry::green);
    out.red = component(&lut_entry::red);
    out.alpha = component(&lut_entry::alpha);
    return out;
}

} // namespace kiv::detail
