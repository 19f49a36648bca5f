/*
 * Checks the merge of a layer into a key mask, where each layer byte raises, lowers, forces or
 * keeps the mask byte under it, in place. The span kernels are called directly first, against
 * fixed values and then against the reference. merge_layer_block follows with row strides and
 * several workers, and last come the engine's polygon and stain merges, which decide whether a
 * merge takes place at all.
 */
#include "engine/keying_build.h"
#include "engine/layer_merge.h"
#include "engine/layer_merge_kernels.h"
#include "support/keying_photo.h"
#include "support/mask_planes.h"
#include <gtest/gtest.h>
#include <random>

using namespace kiv_test;

namespace {

// These are the kernels themselves, called without merge_layer_block or a build choice, so a
// mismatch points at the span code.
std::vector<layer_merge_span> twins()
{
    std::vector<layer_merge_span> t{layer_merge_span_sse2};
    if (__builtin_cpu_supports("avx2"))
        t.push_back(layer_merge_span_avx2);
    return t;
}

keying_members::image_w8 filled(int w, int h, unsigned char v)
{
    keying_members::image_w8 img(w, h, false);
    std::fill(img.data, img.data + img.byte_count(), v);
    return img;
}

} // namespace

// The rows fit key + 2 * layer - 255, capped to 0..255: layer 100 gives 200 - 55 = 145, and layer
// 200 gives 345, capped to 255. Layer 127 would take 1 by that sum but is neutral.
TEST(layer_merge, layer_values_over_a_key_of_200)
{
    struct row {
        unsigned char layer;
        unsigned char expected;
    };
    // 127 leaves the key alone, 128 adds 1, 126 takes 3, 0 and 255 force.
    const row rows[] = {{127, 200}, {128, 201}, {126, 197}, {0, 0}, {255, 255}, {200, 255}, {100, 145}};
    for (const row& r : rows) {
        // 40 bytes are one 32-byte or two 16-byte vectors plus 8 left over, so both the vector
        // loop and the tail can show an error.
        std::vector<unsigned char> layer(40, r.layer);
        std::vector<unsigned char> reference(40, 200);
        layer_merge_span_reference(layer.data(), reference.data(), 40);
        EXPECT_EQ(reference[0], r.expected) << int(r.layer);
        for (layer_merge_span twin : twins()) {
            std::vector<unsigned char> mask(40, 200);
            twin(layer.data(), mask.data(), 40);
            EXPECT_EQ(mask, reference) << int(r.layer);
        }
    }
}

TEST(layer_merge, twins_equal_the_reference_on_every_pair_and_odd_lengths)
{
    // Every layer value against every mask value.
    std::vector<unsigned char> layer, base;
    for (int l = 0; l < 256; ++l)
        for (int m = 0; m < 256; ++m) {
            // The mask value runs fastest, so the pair (l, m) sits at index l * 256 + m.
            layer.push_back(static_cast<unsigned char>(l));
            base.push_back(static_cast<unsigned char>(m));
        }
    std::vector<unsigned char> expected = base;
    layer_merge_span_reference(layer.data(), expected.data(), static_cast<int>(layer.size()));
    // The reference runs once over all 65536 pairs. A shorter length is compared with the start of
    // that result, which works because each byte depends on its own pair alone. Lengths up to 37
    // meet layer value 0 only; the full length covers the rest.
    for (layer_merge_span twin : twins())
        for (int length : {1, 3, 13, 17, 37, 65536}) {
            std::vector<unsigned char> mask(base.begin(), base.begin() + length);
            mask.push_back(0xA5);
            twin(layer.data(), mask.data(), length);
            EXPECT_TRUE(std::equal(mask.begin(), mask.begin() + length, expected.begin())) << length;
            EXPECT_EQ(mask.back(), 0xA5) << "wrote past the span";
        }
}

// The layer and mask strides differ, so mixing them up reads the wrong row: at width 13, row 2
// starts at byte 36 of the layer and byte 32 of the mask. Whole buffers are compared, so the 3
// bytes between mask rows must also stay untouched.
TEST(layer_merge, blocks_merge_alike_with_every_build_and_worker_count)
{
    std::mt19937 rng(3);
    for (int width : {1, 3, 13, 17, 37}) {
        const int height = 11;
        std::vector<unsigned char> layer(static_cast<size_t>(width + 5) * height), base(layer.size());
        // At least about half the layer bytes are the neutral 127, so changed and unchanged pixels
        // lie side by side.
        for (auto& v : layer)
            v = rng() % 2 ? 127 : static_cast<unsigned char>(rng());
        for (auto& v : base)
            v = static_cast<unsigned char>(rng());
        std::vector<unsigned char> expected = base;
        for (int y = 0; y < height; ++y)
            layer_merge_span_reference(layer.data() + y * (width + 5), expected.data() + y * (width + 3), width);
        for (keying_build build : {keying_build::sse2, keying_build::avx2}) {
            if (build == keying_build::avx2 && !__builtin_cpu_supports("avx2"))
                continue;
            for (int workers : {1, 3, 8}) {
                worker_count n(workers);
                keying_build_scope scope(build);
                std::vector<unsigned char> mask = base;
                merge_layer_block(layer.data(), width + 5, mask.data(), width + 3, width, height);
                EXPECT_EQ(mask, expected) << width << " workers " << workers;
            }
        }
    }
}

TEST(layer_merge, polygon_merge_skips_thin_areas_and_layers_of_another_size)
{
    MainWindow window;
    auto mask = filled(10, 10, 200);
    auto layer = filled(10, 10, 255);
    window.engine().merge_polygon_mask(QRect(2, 0, 1, 10), layer, mask); // one pixel wide
    window.engine().merge_polygon_mask(QRect(-1, 0, 5, 5), layer, mask); // left of the image
    // Pixel (2, 0) lies in both rectangles above, so this one check covers both skipped calls; a
    // merge of layer 255 would have left 255 there.
    EXPECT_EQ(mask.data[2], 200);
    auto other = filled(12, 10, 255);
    window.engine().merge_polygon_mask(QRect(0, 0, 10, 10), other, mask);
    EXPECT_EQ(mask.data[0], 200);
    // The rectangle covers columns 2 to 5 and rows 3 to 4. The checks read its first pixel, then
    // column 6 just right of it and row 5 just below it.
    window.engine().merge_polygon_mask(QRect(2, 3, 4, 2), layer, mask);
    EXPECT_EQ(mask.data[3 * 10 + 2], 255);
    EXPECT_EQ(mask.data[3 * 10 + 6], 200);
    EXPECT_EQ(mask.data[5 * 10 + 2], 200);
}

// A stain layer of 0 forces the key to 0, so a key still at 200 shows that the 9 pixel wide layer
// was not merged into the 10 pixel wide mask.
TEST(layer_merge, stain_merge_needs_both_layers_of_one_size)
{
    MainWindow window;
    window.engine().key_mask = filled(10, 10, 200);
    window.engine().stain_mask = filled(9, 10, 0);
    window.engine().merge_stain_mask(QRect(0, 0, 10, 10));
    EXPECT_EQ(window.engine().key_mask.data[0], 200);
    window.engine().stain_mask = filled(10, 10, 0);
    window.engine().merge_stain_mask(QRect(0, 0, 10, 10));
    EXPECT_EQ(window.engine().key_mask.data[0], 0);
    // A picture of a side of 1 or 2 pixels gets its stains merged as any other.
    window.engine().key_mask = filled(2, 1, 200);
    window.engine().stain_mask = filled(2, 1, 0);
    window.engine().merge_stain_mask(QRect(0, 0, 2, 1));
    EXPECT_EQ(window.engine().key_mask.data[1], 0);
}
