#pragma once
// What the program shows of a TIFF written by tiff_fixture.h: the bitmap the
// decoder makes of it (bottom row first), element by element. 8 bits: BGR or
// BGRA bytes, grey in each colour of BGRA, opaque without alpha; 16 bits:
// the grey word, RGB16, RGBA16, and grey with alpha as RGBA16.
#include "support/tiff_fixture.h"
#include <gtest/gtest.h>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kiv_test {

inline int tiff_bitmap_elements(const tiff_layout& l)
{
    if (l.bits == 8)
        return l.samples == 3 ? 3 : 4;
    return l.samples == 2 ? 4 : l.samples;
}

inline std::uint16_t tiff_bitmap_element(const tiff_layout& l, int x, int y, int e)
{
    const auto sample = [&](int c) { return tiff_sample(x, y, c, l.bits); };
    if (l.bits == 8) {
        static const int colour_of[4] = {2, 1, 0, 3}; // blue, green, red, alpha
        if (l.samples <= 2)
            return e < 3 ? sample(0) : l.samples == 2 ? sample(1) : 0xff;
        return sample(colour_of[e]);
    }
    if (l.samples == 2)
        return e < 3 ? sample(0) : sample(1);
    return sample(e);
}

// The rows at bits, pitch bytes apart (bottom row first), hold every sample
// the file was written with where the bitmap keeps it, and zero padding.
inline void expect_loaded_samples(const tiff_layout& l, const unsigned char* bits, std::size_t pitch)
{
    const int elements = tiff_bitmap_elements(l);
    const std::size_t size = std::size_t(l.bits / 8);
    const std::size_t line = std::size_t(l.width) * std::size_t(elements) * size;
    for (int y = 0; y < l.height; ++y) {
        const unsigned char* row = bits + std::size_t(l.height - 1 - y) * pitch;
        for (int x = 0; x < l.width; ++x)
            for (int e = 0; e < elements; ++e) {
                std::uint16_t v = 0;
                const unsigned char* at = row + (std::size_t(x) * std::size_t(elements) + std::size_t(e)) * size;
                if (size == 1)
                    v = *at;
                else
                    std::memcpy(&v, at, 2);
                ASSERT_EQ(v, tiff_bitmap_element(l, x, y, e)) << "at " << x << ", " << y << ", element " << e;
            }
        for (std::size_t p = line; p < pitch; ++p)
            ASSERT_EQ(row[p], 0) << "padding of row " << y;
    }
}

} // namespace kiv_test
