#pragma once
// What the program shows of a TIFF written by tiff_fixture.h: the bitmap the
// decoder makes of it (bottom row first), element by element. 8 bits: BGR or
// BGRA bytes, grey in each colour of BGRA, opaque without alpha; 16 bits:
// the grey word, RGB16, RGBA16, and grey with alpha as RGBA16. Premultiplied
// colours divided by their alpha, white-as-zero grey inverted, an extra
// sample of no stated meaning left out.
#include "support/tiff_fixture.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kiv_test {

inline bool tiff_has_alpha(const tiff_layout& l)
{
    return (l.samples == 2 || l.samples == 4) && l.extra != EXTRASAMPLE_UNSPECIFIED;
}

inline int tiff_bitmap_elements(const tiff_layout& l)
{
    const bool grey = l.samples <= 2;
    if (l.bits == 8)
        return grey || tiff_has_alpha(l) ? 4 : 3;
    return grey ? (tiff_has_alpha(l) ? 4 : 1) : tiff_has_alpha(l) ? 4 : 3;
}

inline std::uint16_t tiff_bitmap_element(const tiff_layout& l, int x, int y, int e)
{
    const int colours = l.samples <= 2 ? 1 : 3;
    const std::uint32_t max = l.bits == 8 ? 0xff : 0xffff;
    const std::uint32_t alpha = tiff_has_alpha(l) ? tiff_sample(x, y, colours, l.bits) : max;
    const auto colour = [&](int c) -> std::uint16_t {
        std::uint32_t v = tiff_sample(x, y, c, l.bits);
        if (l.photometric == PHOTOMETRIC_MINISWHITE)
            v = max - v;
        if (l.extra == EXTRASAMPLE_ASSOCALPHA && tiff_has_alpha(l))
            v = alpha == 0 ? 0 : std::uint32_t(std::min<std::uint64_t>(max, (std::uint64_t(v) * max + alpha / 2) / alpha));
        return static_cast<std::uint16_t>(v);
    };
    const int elements = tiff_bitmap_elements(l);
    const bool is_alpha = elements == 4 && e == 3;
    if (is_alpha)
        return static_cast<std::uint16_t>(alpha);
    if (colours == 1)
        return colour(0);
    return l.bits == 8 ? colour(2 - e) : colour(e); // BGR(A) for 8 bits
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
