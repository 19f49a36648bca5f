#pragma once
// The alpha stretch of 4-byte pixels shared by the blur next to transparency
// and the alpha form of the shrink from transparency: the sum S of the alpha
// bytes of a window of 2r + 1 pixels becomes the alpha (S - d) x k, limited to
// 0 .. 255, so that a window at most about half opaque gives 0, a wholly
// opaque one 255, and the alpha rises linearly in between. Blue, green and red
// are carried through.

namespace kiv {

struct alpha_stretch_factors {
    int d;   // trunc(0.5 x 255 (2r + 1)) in single precision: 255r + 127
    float k; // 255 / (255 (2r + 1) - d) in single precision
    explicit alpha_stretch_factors(int r)
    {
        const int full = 255 * (2 * r + 1); // the sum of a wholly opaque window
        d = static_cast<int>(static_cast<float>(full) * 0.5f);
        k = 255.0f / static_cast<float>(full - d);
    }
};

// The largest radius whose window sums fit 32 bits.
constexpr int alpha_stretch_max_radius = 4000000;

} // namespace kiv
