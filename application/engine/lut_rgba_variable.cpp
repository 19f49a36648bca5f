/*
 * Stores a colour look as a lattice and evaluates it at single colours. Entries run with red
 * slowest and blue fastest, at (r * edge + g) * edge + b. At edge 256 each colour has its own
 * entry, held as floats in `values` or as packed words in `values_full`. The lookups check no
 * bounds, so the table must be filled first.
 */
#include "engine/lut_rgba_variable.h"
#include "engine/lut_interpolation.h"
#include <algorithm>
#include <cstring>

namespace kiv {

// Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. The clamps must come before the cast,
// since converting a float outside int's range is undefined.
uint8_t lut_component_byte(float v)
{
    const float x = v * 255.f + 0.5f;
    if (!(x > 0.f)) // also NaN
        return 0;
    if (x >= 255.f)
        return 255;
    return static_cast<uint8_t>(static_cast<int>(x));
}

uint32_t lut_pack(const lut_entry& e)
{
    return static_cast<uint32_t>(lut_component_byte(e.alpha)) << 24 |
           static_cast<uint32_t>(lut_component_byte(e.red)) << 16 |
           static_cast<uint32_t>(lut_component_byte(e.green)) << 8 | lut_component_byte(e.blue);
}

lut_rgba_variable lut_rgba_variable::identity(int edge)
{
    lut_rgba_variable lut;
    lut.edge_length = edge;
    if (edge > 0 && edge != 256) {
        const size_t e = static_cast<size_t>(edge);
        lut.values.resize(e * e * e);
    }
    lut.set_identity();
    return lut;
}

void lut_rgba_variable::set_identity()
{
    const int e = edge_length;
    if (e <= 0)
        return;
    if (e == 256) {
        if (!values_full.empty())
            std::memset(values_full.data(), 0, values_full.size() * sizeof(uint32_t));
        return;
    }
    const size_t n = static_cast<size_t>(e);
    values.resize(n * n * n);
    const float top = static_cast<float>(e - 1);
    // At edge 17, index 4 gives 4 / 16 = 0.25 and index 16 gives 1.
    auto level = [top](int i) { return std::min(static_cast<float>(i) / top, 1.f); };
    size_t k = 0;
    for (int ri = 0; ri < e; ++ri)
        for (int gi = 0; gi < e; ++gi)
            for (int bi = 0; bi < e; ++bi)
                values[k++] = lut_entry{level(bi), level(gi), level(ri), 1.f};
}

bool lut_rgba_variable::usable() const
{
    const int e = edge_length;
    if (e == 256)
        return values_full.size() == lut_full_count || values.size() >= lut_full_count;
    if (e < 2 || e > 256)
        return false;
    const size_t n = static_cast<size_t>(e);
    // Surplus entries are accepted; only the first edge^3 are addressed.
    return values.size() >= n * n * n;
}

lut_entry lut_rgba_variable::interpolate(int r, int g, int b) const
{
    const int e = edge_length;
    if (e == 256) {
        const size_t i = static_cast<size_t>(r) << 16 | static_cast<size_t>(g) << 8 | static_cast<size_t>(b);
        if (values.size() >= lut_full_count)
            return values[i];
        const uint32_t w = values_full[i];
        // Dividing by 255 is undone by lut_pack, so a stored byte survives the round trip: 128 /
        // 255 * 255 + 0.5 truncates to 128.
        auto unit = [](uint32_t byte) { return static_cast<float>(byte & 255u) / 255.f; };
        return lut_entry{unit(w), unit(w >> 8), unit(w >> 16), unit(w >> 24)};
    }
    return detail::lut_trilinear(values.data(), e, detail::lut_axis_position(r, e, 255.f),
                                 detail::lut_axis_position(g, e, 255.f), detail::lut_axis_position(b, e, 255.f));
}

lut_entry lut_rgba_variable::interpolate_17(int a, int b, int c) const
{
    const int e = edge_length;
    if (e == 17)
        return values[static_cast<size_t>(a) * 289 + static_cast<size_t>(b) * 17 + static_cast<size_t>(c)];
    // Positions run 0..16, not 0..255: at edge 33, position 8 falls exactly on point 16.
    return detail::lut_trilinear(values.data(), e, detail::lut_axis_position(a, e, 16.f),
                                 detail::lut_axis_position(b, e, 16.f), detail::lut_axis_position(c, e, 16.f));
}

} // namespace kiv
