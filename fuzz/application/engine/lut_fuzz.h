#pragma once
// The property of the lookup-table readers: a table they fill is usable and
// finite, each component within 0..1, and interpolates to finite colours.
#include "engine/lut_rgba_variable.h"
#include "kiv/base/exception.h"
#include "support/fuzz_check.h"
#include <cmath>

inline void check_table(const kiv::lut_rgba_variable& lut)
{
    FUZZ_CHECK(lut.usable());
    if (lut.edge_length == 256 && !lut.values_full.empty())
        return; // whole words: finite by their nature
    const size_t e = static_cast<size_t>(lut.edge_length);
    FUZZ_CHECK(lut.values.size() == e * e * e);
    for (const kiv::lut_entry& v : lut.values)
        for (float c : {v.blue, v.green, v.red, v.alpha})
            FUZZ_CHECK(std::isfinite(c));
    for (int r : {0, 77, 255})
        for (int g : {0, 128, 255})
            for (int b : {0, 200, 255}) {
                const kiv::lut_entry v = lut.interpolate(r, g, b);
                FUZZ_CHECK(std::isfinite(v.blue) && std::isfinite(v.green) && std::isfinite(v.red) &&
                           std::isfinite(v.alpha));
            }
}

// The text readers scale into 0..1 (the .kivlut file holds any real).
inline void check_components_in_range(const kiv::lut_rgba_variable& lut)
{
    for (const kiv::lut_entry& v : lut.values)
        for (float c : {v.blue, v.green, v.red})
            FUZZ_CHECK(c >= 0.f && c <= 1.f);
}

// Runs a reader on a fresh table: a refusal leaves it untouched, a table it
// fills must pass check_table (and, for the text readers, hold 0..1).
template <class Read>
void check_reader(Read read, bool scaled_into_0_1)
{
    kiv::lut_rgba_variable lut;
    try {
        read(lut);
    } catch (const kiv::exception&) {
        FUZZ_CHECK(lut.edge_length == 0);
        return;
    }
    check_table(lut);
    if (scaled_into_0_1)
        check_components_in_range(lut);
}
