#pragma once
// Helpers for the mask kernel tests: small pixel planes with padded rows, the
// builds this machine can run, and the worker count setting.
#include "kiv/simd/fused_rows_columns.h"
#include "kiv/base/global_storage.h"
#include <gtest/gtest.h>
#include <initializer_list>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kiv_test {

// Rows of width * bpp bytes followed by `pad` bytes that no kernel may touch.
struct padded_plane {
    int width = 0, height = 0, bpp = 1, pad = 0;
    std::vector<unsigned char> bytes;

    padded_plane(int w, int h, int bytes_per_pixel, int padding = 3, unsigned char pad_value = 0xA5)
        : width(w), height(h), bpp(bytes_per_pixel), pad(padding),
          bytes(static_cast<size_t>(w * bytes_per_pixel + padding) * static_cast<size_t>(h), pad_value)
    {
    }
    std::ptrdiff_t stride() const { return width * bpp + pad; }
    kiv::byte_plane plane() { return {bytes.data(), width, height, stride()}; }
    unsigned char& at(int x, int y, int c = 0) { return bytes[static_cast<size_t>(y * stride() + x * bpp + c)]; }
    // The pixel bytes without the padding, row after row.
    std::vector<unsigned char> pixels() const
    {
        std::vector<unsigned char> out;
        for (int y = 0; y < height; ++y)
            out.insert(out.end(), bytes.begin() + y * stride(), bytes.begin() + y * stride() + width * bpp);
        return out;
    }
    bool padding_intact(unsigned char pad_value = 0xA5) const
    {
        for (int y = 0; y < height; ++y)
            for (int k = 0; k < pad; ++k)
                if (bytes[static_cast<size_t>(y * stride() + width * bpp + k)] != pad_value)
                    return false;
        return true;
    }
    void set_pixels(const std::vector<unsigned char>& values)
    {
        size_t i = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width * bpp; ++x)
                bytes[static_cast<size_t>(y * stride() + x)] = values[i++];
    }
};

// Values with long runs of 0 and 255 as well as noise, so that masks have edges.
inline std::vector<unsigned char> mask_like_values(size_t count, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<unsigned char> v(count);
    unsigned char run_value = 0;
    int run = 0;
    for (auto& b : v) {
        if (run == 0) {
            const int kind = static_cast<int>(rng() % 4);
            run_value = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<unsigned char>(rng());
            run = 1 + static_cast<int>(rng() % 9);
        }
        b = (run_value == 0 || run_value == 255 || rng() % 3) ? run_value : static_cast<unsigned char>(rng());
        --run;
    }
    return v;
}

inline std::vector<kiv::simd_build> vector_builds()
{
    std::vector<kiv::simd_build> b{kiv::simd_build::sse2};
    if (__builtin_cpu_supports("avx2"))
        b.push_back(kiv::simd_build::avx2);
    return b;
}

// The vector builds this processor runs, then the plain reference.
inline std::vector<kiv::simd_build> all_builds()
{
    auto b = vector_builds();
    b.push_back(kiv::simd_build::reference);
    return b;
}

inline const char* build_name(kiv::simd_build b)
{
    return b == kiv::simd_build::avx2 ? "avx2" : b == kiv::simd_build::sse2 ? "sse2" : "reference";
}

struct worker_count {
    explicit worker_count(int n) { kiv::global_storage<std::string, int>::set("custom_core_count", n); }
    ~worker_count() { kiv::global_storage<std::string, int>::erase("custom_core_count"); }
};

struct image_size {
    int w, h;
};

// The shapes every kernel is compared on: one row, one column, odd sizes
// smaller than a vector group, a wide image with a tail in every band, and one
// tall enough for whole 32-row blocks with rows left over.
inline const std::vector<image_size>& comparison_sizes()
{
    static const std::vector<image_size> sizes = {{1, 37}, {37, 1}, {13, 11}, {1003, 17}, {70, 67}};
    return sizes;
}

// Runs a kernel on every comparison size, for each byte count and radius
// given, on 8, 3 and 1 workers and every vector build, and asserts the plain
// reference's bytes with the padding untouched.
// run(plane, bytes_per_pixel, radius, build) calls the kernel.
template <class Run>
void expect_every_build_gives_the_reference(std::initializer_list<int> bytes_per_pixel,
                                            std::initializer_list<int> radii, uint32_t seed, Run run)
{
    for (const image_size& size : comparison_sizes())
        for (int bpp : bytes_per_pixel)
            for (int radius : radii) {
                const auto values = mask_like_values(static_cast<size_t>(size.w * size.h * bpp), seed++);
                padded_plane expected(size.w, size.h, bpp);
                expected.set_pixels(values);
                run(expected, bpp, radius, kiv::simd_build::reference);
                for (int workers : {8, 3, 1}) {
                    worker_count n(workers);
                    for (kiv::simd_build b : vector_builds()) {
                        padded_plane p(size.w, size.h, bpp);
                        p.set_pixels(values);
                        run(p, bpp, radius, b);
                        ASSERT_EQ(p.pixels(), expected.pixels()) << build_name(b) << " " << size.w << "x" << size.h
                                                                 << " bpp " << bpp << " r " << radius << " workers "
                                                                 << workers;
                        ASSERT_TRUE(p.padding_intact());
                    }
                }
            }
}

// Shapes for the routes through a whole plane and in one pass: the odd
// widths, heights that give 1, 3 and 8 bands of at least 2r rows, radii on
// either side of the ring's chunk of 32 rows, of the direct shrink's switch
// (8 / 9) and of the one pass's largest radius (128 / 129; 4100 rows hold 8
// bands of 4 x 128), a radius beyond it, and windows taller than the image.
struct route_case {
    int w, h, radius;
};

inline const std::vector<route_case>& route_cases()
{
    static const std::vector<route_case> cases = {
        {1, 40, 1},    {3, 70, 2},     {13, 33, 7},     {17, 150, 8},     {37, 160, 9},   {37, 300, 31},
        {17, 560, 32}, {13, 600, 33},  {37, 4100, 128}, {3, 1600, 129},   {37, 5, 40},    {1, 3, 1},
        {13, 2, 9},    {17, 520, 90},   {17, 2100, 256}};
    return cases;
}

inline const char* route_name(kiv::mask_route r)
{
    return r == kiv::mask_route::fused ? "fused" : r == kiv::mask_route::two_passes ? "two passes" : "automatic";
}

// Runs a kernel on every route case, for each byte count given, on 8, 3 and 1
// workers, on every route and every vector build, and asserts the plain
// reference's bytes with the padding untouched.
// run(plane, bytes_per_pixel, radius, build, route) calls the kernel.
template <class Run>
void expect_every_route_gives_the_reference(std::initializer_list<int> bytes_per_pixel, uint32_t seed, Run run)
{
    for (const route_case& c : route_cases())
        for (int bpp : bytes_per_pixel) {
            const auto values = mask_like_values(static_cast<size_t>(c.w * c.h * bpp), seed++);
            padded_plane expected(c.w, c.h, bpp);
            expected.set_pixels(values);
            run(expected, bpp, c.radius, kiv::simd_build::reference, kiv::mask_route::automatic);
            for (int workers : {8, 3, 1}) {
                worker_count n(workers);
                for (kiv::mask_route route :
                     {kiv::mask_route::fused, kiv::mask_route::two_passes, kiv::mask_route::automatic})
                    for (kiv::simd_build b : vector_builds()) {
                        padded_plane p(c.w, c.h, bpp);
                        p.set_pixels(values);
                        run(p, bpp, c.radius, b, route);
                        ASSERT_EQ(p.pixels(), expected.pixels())
                            << build_name(b) << " " << route_name(route) << " " << c.w << "x" << c.h << " bpp "
                            << bpp << " r " << c.radius << " workers " << workers;
                        ASSERT_TRUE(p.padding_intact());
                    }
            }
        }
}

} // namespace kiv_test
