/*
 * Checks how a photo pixel becomes a key mask byte, and how a whole mask is computed under a crop
 * and a tone curve. The first tests pin single values of key_mask_value worked out by hand. The
 * next holds each build and worker count of compute_key_mask to the bytes of the reference span.
 * The rest go through a MainWindow, so the crop rectangle and the black and white point widget
 * reach the mask by way of the engine.
 */
#include "engine/key_mask.h"
#include "engine/keying_build.h"
#include "kiv/widgets/black_white_point_optimizer.h"
#include "support/keying_photo.h"
#include "support/mask_planes.h"
#include <gtest/gtest.h>
#include <random>

using namespace kiv_test;

namespace {

// AVX2 joins only where the processor reports it, since running its instructions elsewhere would
// end the test program with an illegal instruction.
std::vector<keying_build> builds()
{
    std::vector<keying_build> b{keying_build::sse2};
    if (__builtin_cpu_supports("avx2"))
        b.push_back(keying_build::avx2);
    return b;
}

} // namespace

TEST(key_mask, values_through_the_identity_tone_curve)
{
    const key_mask_tone tone = make_key_mask_tone(tone_curve_points());
    EXPECT_EQ(tone.white, 255);
    EXPECT_EQ(tone.black, 0);
    EXPECT_EQ(tone.mid, 127);
    // Green key: with red = blue the key excess is the green surplus d and V = 255 - d.
    struct row {
        kiv::pixel_argb pixel;
        int expected;
    };
    const row rows[] = {
        {argb(0, 255, 0), 0},      // pure key colour: S = 255, V = 0
        {argb(128, 128, 128), 255}, // grey: S = 0, V = 255
        {argb(0, 155, 0), 100},    // V = 100: rint(100 * 127 / 127)
        {argb(50, 105, 50), 201},  // V = 200: 128 + rint(73 * 128 / 128)
        {argb(255, 0, 255), 255},  // green below the others
        {argb(200, 10, 0), 255},   // |R - B| / 2 raises V above 255, then capped
    };
    for (const row& r : rows)
        EXPECT_EQ(key_mask_value(r.pixel, 2, tone), r.expected) << std::hex << r.pixel;
    // Red and blue keys read their own channel.
    EXPECT_EQ(key_mask_value(argb(255, 0, 0), 1, tone), 0);
    EXPECT_EQ(key_mask_value(argb(0, 0, 255), 3, tone), 0);
    // A green pixel has no blue surplus, so the blue key leaves it at 255.
    EXPECT_EQ(key_mask_value(argb(0, 255, 0), 3, tone), 255);
}

// With midrange 0 the mid point falls on the black point, both 51, so the lower part of the curve
// has no width. V = 51 then starts the upper part at 128 and V = 50 drops straight to 0, with
// nothing in between.
TEST(key_mask, midrange_at_black_splits_at_the_black_point)
{
    tone_curve_points points;
    points.black = 0.2f; // b = 51
    points.midrange = 0.0f;
    const key_mask_tone tone = make_key_mask_tone(points);
    ASSERT_EQ(tone.black, 51);
    ASSERT_EQ(tone.mid, 51);
    EXPECT_EQ(key_mask_value(argb(0, 204, 0), 2, tone), 128); // V = 51
    EXPECT_EQ(key_mask_value(argb(0, 205, 0), 2, tone), 0);   // V = 50
}

TEST(key_mask, twins_equal_the_reference_on_odd_widths_and_worker_counts)
{
    std::mt19937 rng(7);
    // Each entry is black, white, midrange. The last two are edge cases: black equal to white,
    // then black above white.
    const tone_curve_points curves[] = {{0.0f, 1.0f, 0.5f}, {0.1f, 0.83f, 0.3f}, {0.4f, 0.4f, 0.0f}, {0.9f, 0.2f, 1.0f}};
    for (int width : {1, 3, 13, 17, 37, 70}) {
        const int height = 9;
        std::vector<kiv::pixel_argb> photo(static_cast<size_t>(width) * height);
        // About a third of the pixels are strong greens, so the green key also meets low values:
        // red and blue 39 with green 200 gives V = 255 - 161 = 94.
        for (auto& p : photo)
            p = rng() % 3 ? rng() : argb(static_cast<int>(rng() % 40), 200 + static_cast<int>(rng() % 56), static_cast<int>(rng() % 40));
        const kiv::image_access_argb32 view{photo.data(), width, height, 0};
        for (int key : {1, 2, 3})
            for (const tone_curve_points& curve : curves) {
                key_mask_job job;
                job.photo = view;
                job.key_color = key;
                job.tone = make_key_mask_tone(curve);
                // Width 3 keeps column 1 alone and width 1 keeps no column, as the last then lies
                // before the first. Row 0 falls out because 0 < 0.5.
                job.crop.x_first = 1;
                job.crop.x_last = width - 2;
                job.crop.y_first = 0.5;
                job.crop.y_last = height;
                std::vector<unsigned char> expected(photo.size());
                job.out = expected.data();
                job.out_stride = width;
                key_mask_rows(job, key_mask_span_reference, 0, width - 1, 0, height - 1);
                for (keying_build build : builds())
                    for (int workers : {1, 3, 8}) {
                        worker_count n(workers);
                        keying_build_scope scope(build);
                        // The 0xA5 fill makes a pixel that was never written differ from an
                        // expected 0, such as one outside the crop. The 40 extra bytes give an
                        // overrun somewhere to land, and the first of them is checked.
                        std::vector<unsigned char> got(photo.size() + 40, 0xA5);
                        job.out = got.data();
                        compute_key_mask(job, QRect(0, 0, width, height));
                        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()))
                            << "width " << width << " key " << key << " build " << int(build) << " workers " << workers;
                        EXPECT_EQ(got[photo.size()], 0xA5) << "wrote past the mask";
                    }
            }
    }
}

// The photo is one grey that keys to 255, so a 0 below comes from the crop. Column 10 is kept
// although 10 < 10.7, while row 10 is not.
TEST(key_mask, crop_keeps_the_truncated_column_and_compares_rows_as_doubles)
{
    MainWindow window;
    load_photo(window, make_photo(30, 30, [](int, int) { return subject_grey; }));
    window.engine().key_mask = keying_members::image_w8(30, 30, false);
    window.engine().crop_rect = {10.7, 10.7, 5.0, 5.0};
    const auto key = window.engine().key_mask;
    window.engine().update_mask(QRect(), window.engine().default_update_request()->photo, {},
                       {window.engine().key_mask.data, 30, 30, 0}, false);
    // Columns trunc(10.7) = 10 .. trunc(15.7) = 15; rows 11 .. 15 (10 < 10.7, 16 > 15.7).
    EXPECT_EQ(key_at(window, 10, 12), 255);
    EXPECT_EQ(key_at(window, 15, 12), 255);
    EXPECT_EQ(key_at(window, 9, 12), 0);
    EXPECT_EQ(key_at(window, 16, 12), 0);
    EXPECT_EQ(key_at(window, 12, 10), 0);
    EXPECT_EQ(key_at(window, 12, 11), 255);
    EXPECT_EQ(key_at(window, 12, 15), 255);
    EXPECT_EQ(key_at(window, 12, 16), 0);
}

// A width of zero or below makes the crop empty even though its height of 8 is usable. The refresh
// writes the full photo size back into crop_rect, so the height becomes 16 as well.
TEST(key_mask, empty_crop_is_the_whole_photo_also_with_shrink_mask_checked)
{
    for (double width : {0.0, -3.0}) {
        MainWindow window;
        window.shrink_mask_box->setChecked(true);
        load_photo(window, make_photo(24, 16, [](int, int) { return subject_grey; }));
        window.engine().crop_rect = {5, 5, width, 8};
        window.engine().update_images();
        EXPECT_EQ(window.engine().crop_rect.x, 0);
        EXPECT_EQ(window.engine().crop_rect.width, 24);
        EXPECT_EQ(window.engine().crop_rect.height, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ(key_at(window, x, y), 255) << x << "," << y;
    }
}

// The expected bytes come from key_mask_value with key 2, so this holds only while a fresh window
// keys on green and no other step alters the mask.
TEST(key_mask, tone_curve_comes_from_the_black_white_point_widget)
{
    MainWindow window;
    EXPECT_EQ(window.engine().tone_curve().white, 1.0f); // a fresh window: the identity curve
    kiv::black_white_point_optimizer& widget = *window.bw_point_widget;
    widget.set_value_black(0.2f);
    widget.set_value_white(0.8f);
    widget.set_value_midrange(0.25f);
    auto photo = noisy_photo(23, 9, 4);
    load_photo(window, photo);
    window.engine().update_images();
    const key_mask_tone tone = make_key_mask_tone({0.2f, 0.8f, 0.25f});
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 23; ++x)
            ASSERT_EQ(key_at(window, x, y), key_mask_value(photo.get(x, y), 2, tone)) << x << "," << y;
}
