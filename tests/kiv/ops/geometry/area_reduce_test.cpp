/*
 * Holds the vector form of the two-step area reduction to the exact bytes of a reference form,
 * first on bare planes and then through scaled_bilinear on whole images. A noise picture goes
 * through `reduce`, which runs the row step into an intermediate plane and the column step from
 * there into the target, each cut into bands. The expected bytes come from the reference kernels
 * run in one band, so a difference can stem from the vector code or from the way the work is cut.
 */
#include "kiv/ops/geometry/geometry_kernels.h"
#include "kiv/ops/geometry/image_geometry.h"
#include "support/mask_planes.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <random>
#include <vector>

namespace {

struct reduce_case {
    int sw, sh, tw, th;
};

// Odd widths around the vector sizes, factors that are and are not whole,
// a one-row and a one-column picture, and one source just above the target.
const reduce_case cases[] = {
    {37, 29, 13, 11}, {17, 3, 3, 1},  {13, 13, 1, 1},   {1, 37, 1, 17},   {37, 1, 17, 1},
    {101, 67, 37, 29}, {600, 400, 192, 128}, {61, 59, 60, 58}, {1003, 17, 17, 3},
};

std::vector<unsigned char> noise(size_t n, std::uint32_t seed)
{
    // A fixed seed gives the same sequence on every platform, so a failing case can be repeated.
    std::mt19937 rng(seed);
    std::vector<unsigned char> v(n);
    for (auto& b : v)
        b = static_cast<unsigned char>(rng());
    // Flat stretches too: rounding of exact halves shows there.
    for (size_t i = 0; i < n; i += 7)
        v[i] = 255;
    return v;
}

// Runs rows then columns, each cut into `bands` bands as the strip driver would.
template <class Rows, class Columns>
std::vector<unsigned char> reduce(const reduce_case& c, int bpp, std::vector<unsigned char> pixels, int bands,
                                  Rows rows, Columns columns)
{
    const kiv::byte_plane src{pixels.data(), c.sw, c.sh, static_cast<std::ptrdiff_t>(c.sw) * bpp};
    // Target width but still source height: the row step has to be finished for all rows before
    // the column step reads them.
    std::vector<unsigned char> mid_bytes(static_cast<size_t>(c.tw) * c.sh * bpp);
    const kiv::byte_plane mid{mid_bytes.data(), c.tw, c.sh, static_cast<std::ptrdiff_t>(c.tw) * bpp};
    // The prefill makes a column that no band wrote stand out in the comparison.
    std::vector<unsigned char> out(static_cast<size_t>(c.tw) * c.th * bpp, 0xAB);
    const kiv::byte_plane dst{out.data(), c.tw, c.th, static_cast<std::ptrdiff_t>(c.tw) * bpp};
    for (int b = 0; b < bands; ++b) {
        // Bands are inclusive ranges that meet without gap or overlap. With more bands than rows
        // some are empty: one row in 3 bands gives 0..-1, 0..-1 and 0..0, and the test below skips
        // the empty ones.
        const int first = c.sh * b / bands, last = c.sh * (b + 1) / bands - 1;
        if (first <= last)
            rows(src, mid, bpp, first, last);
    }
    for (int b = 0; b < bands; ++b) {
        // Cut by target columns, as the plane is already narrowed: 13 columns in 3 bands are 0..3,
        // 4..7 and 8..12.
        const int first = c.tw * b / bands, last = c.tw * (b + 1) / bands - 1;
        if (first <= last)
            columns(mid, dst, bpp, first, last);
    }
    return out;
}

TEST(AreaReduce, VectorFormGivesTheReferenceBytes)
{
    std::uint32_t seed = 1;
    for (const reduce_case& c : cases)
        for (int bpp : {1, 4}) {
            const auto pixels = noise(static_cast<size_t>(c.sw) * c.sh * bpp, seed++);
            const auto expected = reduce(c, bpp, pixels, 1, kiv::geometry::shrink_rows_reference,
                                         kiv::geometry::shrink_columns_reference);
            for (int bands : {1, 3, 8})
                ASSERT_EQ(reduce(c, bpp, pixels, bands, kiv::geometry::shrink_rows, kiv::geometry::shrink_columns),
                          expected)
                    << c.sw << "x" << c.sh << " to " << c.tw << "x" << c.th << ", " << bpp << " bytes, " << bands
                    << " bands";
        }
}

TEST(AreaReduce, ScaledBilinearOnAnyWorkerCount)
{
    using simple1 = kiv::image_unified<kiv::image_simple<1, unsigned char>>;
    using simple4 = kiv::image_unified<kiv::image_simple<4, unsigned char>>;
    // Both factors, about 3.33 and 3.21, are not whole, so source pixels are shared between
    // neighbouring results.
    const reduce_case c{203, 151, 61, 47};
    simple1 one(c.sw, c.sh, false);
    simple4 four(c.sw, c.sh, false);
    const auto p1 = noise(one.byte_count(), 77), p4 = noise(four.byte_count(), 78);
    std::copy(p1.begin(), p1.end(), one.data);
    std::copy(p4.begin(), p4.end(), four.data);
    const auto e1 = reduce(c, 1, p1, 1, kiv::geometry::shrink_rows_reference, kiv::geometry::shrink_columns_reference);
    const auto e4 = reduce(c, 4, p4, 1, kiv::geometry::shrink_rows_reference, kiv::geometry::shrink_columns_reference);
    for (int workers : {1, 3, 8}) {
        kiv_test::worker_count n(workers);
        const simple1 r1 = one.scaled_bilinear(c.tw, c.th);
        const simple4 r4 = four.scaled_bilinear(c.tw, c.th);
        // The range ends with the expected bytes, so whatever the image buffer holds after its
        // last pixel is not compared.
        EXPECT_TRUE(std::equal(e1.begin(), e1.end(), r1.data)) << workers << " workers";
        EXPECT_TRUE(std::equal(e4.begin(), e4.end(), r4.data)) << workers << " workers";
    }
}

} // namespace
