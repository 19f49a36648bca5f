#include "engine/lut_full.h"
#include "engine/lut_interpolation.h"
#include "kiv/base/exception.h"
#include "kiv/base/profiling_timer.h"
#include "kiv/parallel/image_threaded_process.h"
#include <array>
#include <cstring>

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
        for (size_t i = first; i < end; ++i)
            out[i] = lut_pack(detail::lut_trilinear(values, e, axis[i >> 16], axis[(i >> 8) & 255], axis[i & 255]));
    });
}

} // namespace kiv
