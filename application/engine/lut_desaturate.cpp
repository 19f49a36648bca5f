#include "engine/lut_desaturate.h"
#include "engine/lut_full.h"
#include "engine/lut_rgba_variable.h"
#include "engine/lut_text_files.h"
#include "kiv/base/exception.h"
#include <algorithm>
#include <cmath>

namespace kiv {

const char* const desaturate_red_path = ":/images/LUT_desaturate_red.3dl";
const char* const desaturate_green_path = ":/images/LUT_desaturate_green.3dl";
const char* const desaturate_blue_path = ":/images/LUT_desaturate_blue.3dl";

void load_3dl_lut_17(lut_lattice_17& lattice, const QString& path)
{
    lut_rgba_variable lut;
    lut.edge_length = 17;
    lut.values.assign(lut_lattice_17_size, lut_entry{});
    load_3dl_lut(lut, path);

    lut_lattice_17 result(lut_lattice_17_size);
    for (int a = 0; a < 17; ++a)
        for (int b = 0; b < 17; ++b)
            for (int c = 0; c < 17; ++c)
                result[static_cast<size_t>(a * 289 + b * 17 + c)] = lut_pack(lut.interpolate_17(a, b, c));
    lattice = std::move(result);
}

namespace {

// lo + rint((hi - lo) * w / 256), the product in single precision.
inline int step(int lo, int hi, float w)
{
    return lo + static_cast<int>(std::nearbyint(static_cast<float>(hi - lo) * w));
}

inline int byte_of(uint32_t word, int shift)
{
    return static_cast<int>((word >> shift) & 255u);
}

} // namespace

uint32_t lookup_lut_17(const lut_lattice_17& lattice, int r, int g, int b)
{
    auto position = [](int x) { return std::clamp(x > 246 ? x + 1 : x, 0, 256); };
    r = position(r);
    g = position(g);
    b = position(b);
    if (r % 16 == 0 && g % 16 == 0 && b % 16 == 0)
        return lattice[static_cast<size_t>((r / 16) * 289 + (g / 16) * 17 + b / 16)];

    struct axis {
        int cell;
        float weight; // out of 1, in steps of 1/256
    };
    auto split = [](int x) {
        if (x == 256)
            return axis{15, 1.f};
        return axis{x / 16, static_cast<float>((x % 16) * 16) * 0.00390625f};
    };
    const axis ar = split(r), ag = split(g), ab = split(b);
    const uint32_t* p = lattice.data() + ar.cell * 289 + ag.cell * 17 + ab.cell;
    // Corners: +1 blue, +17 green, +289 red.
    const uint32_t w000 = p[0], w001 = p[1], w010 = p[17], w011 = p[18];
    const uint32_t w100 = p[289], w101 = p[290], w110 = p[306], w111 = p[307];

    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int c00 = step(byte_of(w000, shift), byte_of(w001, shift), ab.weight); // red +0, green +0
        const int c01 = step(byte_of(w010, shift), byte_of(w011, shift), ab.weight); // red +0, green +1
        const int c10 = step(byte_of(w100, shift), byte_of(w101, shift), ab.weight); // red +1, green +0
        const int c11 = step(byte_of(w110, shift), byte_of(w111, shift), ab.weight); // red +1, green +1
        const int d0 = step(c00, c10, ar.weight);
        const int d1 = step(c01, c11, ar.weight);
        out |= static_cast<uint32_t>(step(d0, d1, ag.weight) & 255) << shift;
    }
    return out;
}

const lut_lattice_17& desaturation_lattice(int key_color, const lut_lattice_17& red, const lut_lattice_17& green,
                                           const lut_lattice_17& blue)
{
    return key_color == 1 ? red : key_color == 2 ? green : blue;
}

void build_desaturation_table(const lut_lattice_17& lattice, desaturation_words& table)
{
    if (lattice.size() != lut_lattice_17_size)
        throw kiv::exception("desaturation table: the lattice holds " + std::to_string(lattice.size()) +
                             " words instead of 4913.");
    table.resize(lut_full_count);
    int* out = table.data();
    for_each_color_band([out, &lattice](size_t first, size_t end) {
        for (size_t i = first; i < end; ++i)
            out[i] = static_cast<int>(lookup_lut_17(lattice, static_cast<int>(i >> 16),
                                                    static_cast<int>((i >> 8) & 255), static_cast<int>(i & 255)));
    });
}

} // namespace kiv
