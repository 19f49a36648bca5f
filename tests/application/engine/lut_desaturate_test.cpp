// The key desaturation lattices: reading them, the lattice lookup and the
// expansion into one word per colour.
#include "engine/lut_desaturate.h"
#include "kiv/base/exception.h"
#include "lut_test_support.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

namespace {

uint32_t grey(int v)
{
    return 0xFF000000u | static_cast<uint32_t>(v) * 0x010101u;
}

// A lattice whose red byte is the point's red index times 10, green and blue 0.
kiv::lut_lattice_17 red_ramp()
{
    kiv::lut_lattice_17 lattice(kiv::lut_lattice_17_size);
    for (int ri = 0; ri < 17; ++ri)
        for (int i = 0; i < 289; ++i)
            lattice[static_cast<size_t>(ri * 289 + i)] = 0xFF000000u | static_cast<uint32_t>(ri * 10) << 16;
    return lattice;
}

TEST(lut_desaturate, lattice_points_are_returned_as_they_are)
{
    kiv::lut_lattice_17 lattice(kiv::lut_lattice_17_size);
    std::mt19937 rng(2);
    for (auto& w : lattice)
        w = rng();
    EXPECT_EQ(kiv::lookup_lut_17(lattice, 0, 0, 0), lattice[0]);
    EXPECT_EQ(kiv::lookup_lut_17(lattice, 255, 255, 255), lattice[4912]); // 255 reads as 256
    EXPECT_EQ(kiv::lookup_lut_17(lattice, 16, 32, 48), lattice[1 * 289 + 2 * 17 + 3]);
    EXPECT_EQ(kiv::lookup_lut_17(lattice, 255, 0, 240), lattice[16 * 289 + 15]);
}

TEST(lut_desaturate, values_above_246_are_looked_up_one_step_higher)
{
    const kiv::lut_lattice_17 lattice = red_ramp();
    auto red = [&](int r) { return static_cast<int>((kiv::lookup_lut_17(lattice, r, 0, 0) >> 16) & 255); };
    struct row {
        int input;
        int red; // 150 + rint(10 * weight / 256) in cell 15
    };
    const row rows[] = {
        {246, 154}, // weight 96: 150 + rint(3.75)
        {247, 155}, // read as 248, weight 128: 150 + rint(5.0)
        {248, 156}, // read as 249, weight 144: 150 + rint(5.625)
        {254, 159}, // read as 255, weight 240: 150 + rint(9.375)
        {255, 160}, // read as 256: the top point
        {8, 5},     // weight 128 in cell 0: rint(5.0)
        {24, 15},   // weight 128 in cell 1: 10 + rint(5.0)
        {40, 25},   // weight 128 in cell 2: 20 + rint(5.0)
    };
    for (const row& r : rows)
        EXPECT_EQ(red(r.input), r.red) << r.input;
    EXPECT_EQ(kiv::lookup_lut_17(lattice, 246, 3, 200) >> 24, 255u);
}

TEST(lut_desaturate, rounding_ties_go_to_even)
{
    // Halfway (weight 128) from 0 to 1 adds rint(0.5) = 0; from 0 to 3 adds rint(1.5) = 2.
    kiv::lut_lattice_17 lattice(kiv::lut_lattice_17_size, 0);
    lattice[1] = 1; // blue byte at point (0, 0, 1)
    EXPECT_EQ(kiv::lookup_lut_17(lattice, 0, 0, 8) & 255, 0u);
    lattice[1] = 3;
    EXPECT_EQ(kiv::lookup_lut_17(lattice, 0, 0, 8) & 255, 2u);
}

TEST(lut_desaturate, a_17_point_file_fills_the_lattice_with_its_own_values)
{
    QTemporaryDir dir;
    std::string text = "0 64 128 192 256 320 384 448 512 576 640 704 768 832 896 960 1023\n";
    for (int i = 0; i < 4913; ++i)
        text += std::to_string(i % 1024) + " " + std::to_string((i * 7) % 1024) + " 512\n";
    const QString path = dir.filePath("own.3dl");
    write_text_file(path, text);
    kiv::lut_lattice_17 lattice;
    kiv::load_3dl_lut_17(lattice, path);
    ASSERT_EQ(lattice.size(), kiv::lut_lattice_17_size);
    auto byte = [](int n) { return static_cast<uint32_t>(static_cast<float>(n) / 1024.f * 255.f + 0.5f); };
    for (int i : {0, 1, 500, 1023, 1024, 4912}) {
        const uint32_t expected = 0xFF000000u | byte(i % 1024) << 16 | byte((i * 7) % 1024) << 8 | byte(512);
        EXPECT_EQ(lattice[static_cast<size_t>(i)], expected) << i;
    }
}

TEST(lut_desaturate, a_coarser_file_is_sampled_at_the_17_points)
{
    QTemporaryDir dir;
    // Edge 2, identity: the sample at point p is p / 16 on each axis.
    std::string text = "0 1023\n";
    for (int r = 0; r < 2; ++r)
        for (int g = 0; g < 2; ++g)
            for (int b = 0; b < 2; ++b)
                text += std::to_string(r * 1023) + " " + std::to_string(g * 1023) + " " + std::to_string(b * 1023) + "\n";
    const QString path = dir.filePath("two.3dl");
    write_text_file(path, text);
    kiv::lut_lattice_17 lattice;
    kiv::load_3dl_lut_17(lattice, path);
    // Point (8, 0, 16): red 8/16 of 1023/1024, blue all of it.
    const uint32_t w = lattice[8 * 289 + 16];
    EXPECT_EQ((w >> 16) & 255, 127u); // trunc(0.5 * 1023/1024 * 255 + 0.5)
    EXPECT_EQ(w & 255, 255u);
    EXPECT_EQ((w >> 8) & 255, 0u);

    kiv::lut_lattice_17 untouched(3, 7u);
    write_text_file(path, "0 1023\n0 0 0\n");
    EXPECT_THROW(kiv::load_3dl_lut_17(untouched, path), kiv::exception);
    EXPECT_EQ(untouched, kiv::lut_lattice_17(3, 7u));
}

TEST(lut_desaturate, the_resources_leave_other_colours_and_turn_the_key_colour_grey)
{
    kiv::lut_lattice_17 red, green, blue;
    kiv::load_3dl_lut_17(red, kiv::desaturate_red_path);
    kiv::load_3dl_lut_17(green, kiv::desaturate_green_path);
    kiv::load_3dl_lut_17(blue, kiv::desaturate_blue_path);
    EXPECT_EQ(&kiv::desaturation_lattice(1, red, green, blue), &red);
    EXPECT_EQ(&kiv::desaturation_lattice(2, red, green, blue), &green);
    EXPECT_EQ(&kiv::desaturation_lattice(0, red, green, blue), &blue);

    struct row {
        const kiv::lut_lattice_17* lattice;
        int r, g, b;
        uint32_t word;
    };
    const row rows[] = {
        {&green, 200, 50, 50, 0xFFC83232u}, // no green excess: unchanged
        {&green, 0, 0, 0, 0xFF000000u},
        {&green, 255, 255, 255, 0xFFFFFFFFu},
        {&green, 0, 255, 0, grey(182)}, // luma 0.7152 * 255
        {&red, 255, 0, 0, grey(54)},    // luma 0.2126 * 255
        {&blue, 0, 0, 255, grey(18)},   // luma 0.0722 * 255
        {&red, 50, 200, 50, 0xFF32C832u},
        {&blue, 96, 160, 32, 0xFF60A020u},
    };
    for (const row& r : rows)
        EXPECT_EQ(kiv::lookup_lut_17(*r.lattice, r.r, r.g, r.b), r.word) << std::hex << r.word;
    // Partly green colours move part of the way to grey.
    const uint32_t half = kiv::lookup_lut_17(green, 64, 192, 64);
    const int hr = int((half >> 16) & 255), hg = int((half >> 8) & 255);
    EXPECT_GT(hr, 64);
    EXPECT_LT(hg, 192);
    EXPECT_GT(hg, hr);
}

TEST(lut_desaturate, the_table_is_the_lookup_of_every_colour_with_any_worker_count)
{
    kiv::lut_lattice_17 lattice(kiv::lut_lattice_17_size);
    std::mt19937 rng(4);
    for (auto& w : lattice)
        w = rng();
    std::vector<kiv::desaturation_words> tables;
    for (int workers : {8, 1, 3}) {
        lut_workers w(workers);
        tables.emplace_back();
        kiv::build_desaturation_table(lattice, tables.back());
    }
    ASSERT_EQ(tables[0].size(), size_t(1) << 24);
    EXPECT_EQ(tables[0], tables[1]);
    EXPECT_EQ(tables[0], tables[2]);
    // Every colour: the table is built by another road than the lookup's.
    for (uint32_t i = 0; i < (1u << 24); ++i)
        ASSERT_EQ(static_cast<uint32_t>(tables[0][i]), kiv::lookup_lut_17(lattice, int(i >> 16), int((i >> 8) & 255), int(i & 255)))
            << std::hex << i;

    kiv::desaturation_words kept(5, 1);
    EXPECT_THROW(kiv::build_desaturation_table(kiv::lut_lattice_17(100), kept), kiv::exception);
    EXPECT_EQ(kept, kiv::desaturation_words(5, 1));
}

} // namespace
