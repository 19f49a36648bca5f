/*
 * Computes the spill curve in steps of 1/256 and fills 256-entry tables from a function.
 */
#include "engine/pass_inputs.h"
#include <algorithm>
#include <cmath>

short spill_factor(int i, float g)
{
    const float base = static_cast<float>(255 - i) / 255.0f;
    const float v = std::trunc(std::pow(base, g) * 256.0f);
    // A negative g gives infinity at i = 255; the clamp makes it 256.
    return static_cast<short>(std::min(std::max(v, 0.0f), 256.0f));
}

std::array<short, 256> make_table_256(const std::function<short(int)>& f)
{
    std::array<short, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[static_cast<size_t>(i)] = f(i);
    return t;
}
