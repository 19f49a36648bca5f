// The colour look in memory: identity, interpolation, packing to bytes and the
// expansion into one word per 24-bit colour on the workers.
#include "engine/lut_full.h"
#include "engine/lut_rgba_variable.h"
#include "kiv/base/exception.h"
#include "lut_test_support.h"
#include <gtest/gtest.h>
#include <cstring>
#include <random>

namespace {

// Expands colour lattices into one packed word per 24-bit colour and checks the words. Lattices
// come from identity() or from random_lattice, calc_lut_full turns them into 2^24 words whose
// index is the colour itself (red in bits 16 to 23, blue lowest), and interpolate followed by
// lut_pack is the reference for single colours. Random components run from -0.05 to 1.05, so
// packing also meets values outside the byte range, and fixed seeds make runs repeatable. Edge 256
// holds ready words in values_full instead of lattice entries.
kiv::lut_rgba_variable random_lattice(int edge, unsigned seed)
{
    kiv::lut_rgba_variable lut = kiv::lut_rgba_variable::identity(edge);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.05f, 1.05f);
    for (auto& v : lut.values)
        v = kiv::lut_entry{d(rng), d(rng), d(rng), d(rng)};
    return lut;
}

TEST(lut_full, identity_17_expands_to_every_colour_with_opaque_alpha)
{
    const kiv::lut_rgba_variable lut = kiv::lut_rgba_variable::identity(17);
    kiv::lut_words full;
    kiv::calc_lut_full(lut, full);
    ASSERT_EQ(full.size(), kiv::lut_full_count);
    // Mismatches are counted and reported once, since one expectation per word could print
    // millions of failures. wrong++ runs only on a mismatch, so first_wrong keeps the first one.
    size_t wrong = 0, first_wrong = 0;
    for (size_t i = 0; i < full.size(); ++i)
        if (full[i] != (0xFF000000u | static_cast<uint32_t>(i)) && wrong++ == 0)
            first_wrong = i;
    EXPECT_EQ(wrong, 0u) << "first wrong colour " << std::hex << first_wrong << " gives " << full[first_wrong];
}

TEST(lut_full, identity_of_other_edges_follows_the_lattice_formula)
{
    const kiv::lut_rgba_variable lut = kiv::lut_rgba_variable::identity(5);
    ASSERT_EQ(lut.values.size(), 125u);
    // Entry (ri, gi, bi) = (bi/4, gi/4, ri/4, 1), red slowest.
    const kiv::lut_entry& e = lut.values[(3 * 5 + 1) * 5 + 2];
    EXPECT_FLOAT_EQ(e.blue, 0.5f);
    EXPECT_FLOAT_EQ(e.green, 0.25f);
    EXPECT_FLOAT_EQ(e.red, 0.75f);
    EXPECT_FLOAT_EQ(e.alpha, 1.f);

    kiv::lut_rgba_variable none;
    none.set_identity(); // edge 0: nothing to do
    EXPECT_TRUE(none.values.empty());

    kiv::lut_rgba_variable full_table;
    full_table.edge_length = 256;
    full_table.values_full.resize(kiv::lut_full_count);
    full_table.values_full[12345] = 0xFFABCDEFu;
    full_table.set_identity(); // edge 256: the words are cleared
    EXPECT_EQ(full_table.values_full[12345], 0u);
}

TEST(lut_full, component_bytes_are_rounded_and_held_to_the_byte_range)
{
    struct row {
        float value;
        uint8_t byte;
    };
    // 1.01 would wrap to 2 and -0.01 to 254 without the hold.
    const row rows[] = {{0.f, 0},       {1.f, 255},   {0.5f, 128}, {1.001f, 255}, {1.01f, 255},
                        {-0.01f, 0},    {-5.f, 0},    {7.f, 255},  {0.998f, 254}, {1.f / 255.f, 1},
                        {0.5f / 255.f, 1}, {0.49f / 255.f, 0}};
    // 0.5 * 255 = 127.5 is expected as 128 and 0.5 / 255 as 1, so halves go up. 0.998 * 255 =
    // 254.49 stays at 254.
    for (const row& r : rows)
        EXPECT_EQ(kiv::lut_component_byte(r.value), r.byte) << r.value;
    // The entry lists blue first, while the word holds blue in its lowest byte: 1.01 becomes FF at
    // the bottom and red 0.5 becomes 80 in bits 16 to 23.
    EXPECT_EQ(kiv::lut_pack(kiv::lut_entry{1.01f, 0.f, 0.5f, 1.f}), 0xFF8000FFu);
}

TEST(lut_full, the_top_colour_uses_the_last_cell_with_full_weight_on_its_upper_node)
{
    // Edge 14 has 13 cells, which divide neither 255 nor 256 evenly; the other edges have a power
    // of two of cells.
    for (int edge : {2, 3, 14, 17, 33, 65}) {
        kiv::lut_rgba_variable lut = random_lattice(edge, 7u + static_cast<unsigned>(edge));
        const size_t e = static_cast<size_t>(edge);
        const kiv::lut_entry& top = lut.values.back();
        const kiv::lut_entry got = lut.interpolate(255, 255, 255);
        // Exact equality: any weight left on the lower node would mix in its random value.
        EXPECT_EQ(got.blue, top.blue) << edge;
        EXPECT_EQ(got.red, top.red) << edge;
        // 255 on red only: the upper red node, the lower green/blue nodes.
        const kiv::lut_entry red_top = lut.interpolate(255, 0, 0);
        EXPECT_EQ(red_top.green, lut.values[(e - 1) * e * e].green) << edge;
        const kiv::lut_entry origin = lut.interpolate(0, 0, 0);
        EXPECT_EQ(origin.alpha, lut.values[0].alpha) << edge;
    }
}

TEST(lut_full, edge_256_is_copied_without_interpolation_alpha_included)
{
    kiv::lut_rgba_variable lut;
    lut.edge_length = 256;
    lut.values_full.resize(kiv::lut_full_count);
    std::mt19937 rng(3);
    for (size_t i = 0; i < kiv::lut_full_count; ++i)
        lut.values_full[i] = rng();
    kiv::lut_words full;
    kiv::calc_lut_full(lut, full);
    ASSERT_EQ(full.size(), kiv::lut_full_count);
    EXPECT_EQ(std::memcmp(full.data(), lut.values_full.data(), kiv::lut_full_count * 4), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(full.data()) % 32, 0u);
}

TEST(lut_full, same_words_with_one_three_and_eight_workers_and_as_the_single_lookup)
{
    const kiv::lut_rgba_variable lut = random_lattice(9, 11);
    std::vector<kiv::lut_words> results;
    // The worker count holds only while w lives, so each expansion must finish inside its own pass
    // of the loop.
    for (int workers : {8, 1, 3}) {
        lut_workers w(workers);
        results.emplace_back();
        kiv::calc_lut_full(lut, results.back());
    }
    for (size_t k = 1; k < results.size(); ++k)
        EXPECT_EQ(std::memcmp(results[0].data(), results[k].data(), kiv::lut_full_count * 4), 0) << k;
    size_t wrong = 0;
    for (uint32_t i = 0; i < kiv::lut_full_count; ++i)
        wrong += results[0][i] != kiv::lut_pack(lut.interpolate(int(i >> 16), int((i >> 8) & 255), int(i & 255)));
    EXPECT_EQ(wrong, 0u);
}

TEST(lut_full, a_table_that_cannot_be_expanded_throws_and_leaves_the_full_table)
{
    // A full-sized table with a marker word shows that a refusal comes before the output is
    // resized or that word is written.
    kiv::lut_words full(kiv::lut_full_count);
    full[42] = 0x12345678u;
    kiv::lut_rgba_variable short_table = kiv::lut_rgba_variable::identity(17);
    short_table.values.resize(100);
    // One entry does satisfy 1^3, so the edge itself has to be refused: a single point spans no
    // cell to interpolate in.
    kiv::lut_rgba_variable edge_one;
    edge_one.edge_length = 1;
    edge_one.values.resize(1);
    kiv::lut_rgba_variable empty_256;
    empty_256.edge_length = 256;
    for (const auto* lut : {&short_table, &edge_one, &empty_256}) {
        EXPECT_THROW(kiv::calc_lut_full(*lut, full), kiv::exception);
        EXPECT_EQ(full.size(), kiv::lut_full_count);
        EXPECT_EQ(full[42], 0x12345678u);
    }
}

} // namespace
