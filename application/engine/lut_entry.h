#pragma once
// One entry of a colour look's lattice, shared by the look and its interpolation.

namespace kiv {

// One lattice entry, each component nominally 0..1.
struct lut_entry {
    float blue = 0.f;
    float green = 0.f;
    float red = 0.f;
    float alpha = 0.f;
};

} // namespace kiv
