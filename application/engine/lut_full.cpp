#include "engine/lut_full.h"
#include "engine/lut_interpolation.h"
#include "kiv/base/exception.h"
#include "kiv/base/profiling_timer.h"
#include "kiv/parallel/image_threaded_process.h"
#include <array>
#include <cstring>
#include <vector>

namespace kiv {

void for_each_color_band(const std::function<void(size_t first, size_t end)>& body)
{
    // The 2^24 colours as 4096 rows of 4096, cut into bands of whole rows.
    constexpr int side = 4096;
    image_threaded_process(QRect(0, 0, side, side), [&body](QRect band) {
        body(static_cast<size_t>(band.top()) * side, static_cast<size_t>(band.bottom() + 1) * side);
    });
}

void calc_lut_full(const lut_rgba_variable& lut, lut_words& full)
{
    profiling_timer timer("calc_lut_full", true, full.size());
    if (!lut.usable())
        throw kiv::exception("calc_lut_full: the lookup table of edge " + std::to_string(lut.edge_length) +
                             " with " + std::to_string(lut.values.size()) + " entries cannot be expanded.");

    if (lut.edge_length == 256 && lut.values_full.size() == lut_full_count) {
        full.resize(lut_full_count);
        std::memcpy(full.data(), lut.values_full.data(), lut_full_count * sizeof(uint32_t));
        return;
    }

    full.resize(lut_full_count);
    const int e = lut.edge_length;
    if (e == 256) { // a text file of edge 256: its entries are the colours themselves
        uint32_t* out = full.data();
        const lut_entry* values = lut.values.data();
        for_each_color_band([out, values](size_t first, size_t end) {
            for (size_t i = first; i < end; ++i)
                out[i] = lut_pack(values[i]);
        });
        return;
    }

    // Every colour of a channel falls on the same lattice position whatever
    // the other two channels are.
    std::array<detail::lut_axis, 256> axis;
    for (int x = 0; x < 256; ++x)
        axis[static_cast<size_t>(x)] = detail::lut_axis_position(x, e, 255.f);
    uint32_t* out = full.data();
    const lut_entry* values = lut.values.data();
    for_each_color_band([out, values, e, &axis](size_t first, size_t end) {
        // The steps along red and green of the trilinear lookup do not depend
        // on blue: for one (red, green) they are done once per lattice column,
        // leaving only the last step along blue per colour. Same words as
        // interpolate().
        std::vector<lut_entry> column(static_cast<size_t>(e));
        for (size_t i = first; i < end; i += 256) {
            const detail::lut_axis r = axis[i >> 16];
            const detail::lut_axis g = axis[(i >> 8) & 255];
            for (int k = 0; k < e; ++k)
                column[static_cast<size_t>(k)] = detail::lut_red_green(values, e, r, g, k);
            for (size_t b = 0; b < 256; ++b) {
                const detail::lut_axis ab = axis[b];
                const lut_entry& lo = column[static_cast<size_t>(ab.cell)];
                const lut_entry& hi = column[static_cast<size_t>(ab.cell) + 1];
                lut_entry v;
                v.blue = detail::lut_lerp(lo.blue, hi.blue, ab.fraction);
                v.green = detail::lut_lerp(lo.green, hi.green, ab.fraction);
                v.red = detail::lut_lerp(lo.red, hi.red, ab.fraction);
                v.alpha = detail::lut_lerp(lo.alpha, hi.alpha, ab.fraction);
                out[i + b] = lut_pack(v);
            }
        }
    });
}

} // namespace kiv
