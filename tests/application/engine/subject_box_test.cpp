/*
 * Checks the search for a subject's box and edge points in three stacked layers, the gate that
 * limits how often a border shrink may start, and the rotation of the working photo and mask. The
 * search tests set chosen pixels in otherwise neutral layers and compare the result with known
 * positions or a plain scan. Some repeat this with several worker counts, because the result must
 * not depend on how the work is split. The gate test moves a fake clock by hand and so waits for
 * no real time.
 */
#include "engine/subject_box.h"
#include "kiv/ops/geometry/image_geometry.h"
#include "support/mask_planes.h"
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <string>

using kiv_test::worker_count;

namespace {

// The fill writes w * h bytes in one go, so it relies on the rows lying next to each other without
// padding.
image_w8 layer(int w, int h, unsigned char v)
{
    image_w8 img(w, h, false);
    std::memset(img.data, v, static_cast<size_t>(w) * h);
    return img;
}

// A clock the test moves by hand.
kiv::profiling_timer::clock::time_point fake_now;
kiv::profiling_timer::clock::time_point read_fake() { return fake_now; }
// Installs the fake time for one scope. fake_now is not reset, so a later fake_clock goes on from
// the last time and only differences between times may be checked.
struct fake_clock {
    fake_clock() { kiv::profiling_timer::set_clock(read_fake); }
    ~fake_clock() { kiv::profiling_timer::set_clock(nullptr); }
    void advance_ms(int ms) { fake_now += std::chrono::milliseconds(ms); }
};

bool same_point(kiv::point_2d p, int x, int y) { return p.x == x && p.y == y; }

} // namespace

TEST(subject_search, a_single_pixel_gives_the_exact_box_and_all_points)
{
    image_w8 key = layer(50, 40, 0), brush = layer(50, 40, 127), stain = layer(50, 40, 127);
    key.row(23)[17] = 255;
    const QRectF crop(0, 0, 50, 40);
    for (int workers : {1, 3, 8}) {
        worker_count n(workers);
        const subject_search_result exact = search_subject(key, brush, stain, crop, false);
        ASSERT_TRUE(exact.found) << workers;
        EXPECT_EQ(exact.box, QRect(17, 23, 1, 1));
        for (const auto& p : exact.points)
            EXPECT_TRUE(same_point(p, 17, 23)) << p.x << "," << p.y;
    }
    // The coarse search looks at columns 0, 10, 20, ... only.
    worker_count one(1);
    EXPECT_FALSE(search_subject(key, brush, stain, crop, true).found);
    // This pixel is on the coarse grid. The one at (17, 23) is still set, yet the box stays 1 x 1:
    // the coarse search reports only what it looks at.
    key.row(20)[20] = 255;
    const subject_search_result coarse = search_subject(key, brush, stain, crop, true);
    ASSERT_TRUE(coarse.found);
    EXPECT_EQ(coarse.box, QRect(20, 20, 1, 1));
}

TEST(subject_search, layers_add_their_offsets)
{
    struct {
        unsigned char key, brush, stain;
        bool subject;
    } cases[] = {
        {255, 0, 127, false}, // 255 - 255 = 0
        {0, 255, 127, true},
        {0, 127, 127, false},
        {1, 127, 127, true},
        {255, 127, 0, false},
        {200, 100, 127, true}, // 200 - 55
        {50, 100, 127, false},
    };
    // 127 in brush or stain adds nothing, 0 takes away 255, and a sum above 0 counts as subject.
    // The last case gives 50 - 55 = -5, which must not wrap round to a large byte.
    for (const auto& c : cases) {
        image_w8 key = layer(5, 5, 0), brush = layer(5, 5, 127), stain = layer(5, 5, 127);
        key.row(2)[3] = c.key;
        brush.row(2)[3] = c.brush;
        stain.row(2)[3] = c.stain;
        EXPECT_EQ(search_subject(key, brush, stain, QRectF(0, 0, 5, 5), false).found, c.subject)
            << int(c.key) << " " << int(c.brush) << " " << int(c.stain);
    }
}

TEST(subject_search, extremes_match_a_plain_scan_on_any_worker_count)
{
    std::mt19937 rng(5);
    image_w8 key = layer(37, 29, 0), brush = layer(37, 29, 127), stain = layer(37, 29, 127);
    // The random points keep to rows 3 to 22 and columns 2 to 31, so rows 2 and 26, set below, are
    // sure to be the top and bottom.
    for (int i = 0; i < 12; ++i)
        key.row(3 + static_cast<int>(rng() % 20))[2 + rng() % 30] = 255;
    // Ties on the extremes: the first in scan order wins.
    key.row(2)[10] = key.row(2)[20] = 255;
    key.row(26)[5] = key.row(26)[30] = 255;
    const QRectF crop(1, 1, 34, 26);
    int minx = 99, maxx = -1, miny = 99, maxy = -1;
    for (int y = 1; y <= 27; ++y)
        for (int x = 1; x <= 35; ++x)
            if (key.row(y)[x]) {
                minx = std::min(minx, x), maxx = std::max(maxx, x), miny = std::min(miny, y), maxy = std::max(maxy, y);
            }
    for (int workers : {1, 3, 8}) {
        worker_count n(workers);
        const auto r = search_subject(key, brush, stain, crop, false);
        EXPECT_EQ(r.box, QRect(QPoint(minx, miny), QPoint(maxx, maxy))) << workers;
        EXPECT_TRUE(same_point(r.points[2], 10, 2));
        EXPECT_TRUE(same_point(r.points[3], 5, 26));
        // Only x is compared for the left and right points, since the plain scan does not record
        // the row in which such an extreme comes first.
        EXPECT_EQ(r.points[0].x, minx);
        EXPECT_EQ(r.points[1].x, maxx);
    }
}

TEST(subject_search, ties_across_bands_go_to_the_first_in_scan_order_however_the_bands_finish)
{
    // A bar whose left and right edges run through every band: each band
    // finds its own leftmost and rightmost point, and the topmost of them
    // must win. The bands finish in any order, so the search runs many times.
    image_w8 key = layer(40, 400, 0), brush = layer(40, 400, 127), stain = layer(40, 400, 127);
    // The bar has 376 rows, so 376 pixels tie for leftmost at x = 13 and as many for rightmost at
    // x = 27; only those in row 14 are the right answer.
    for (int y = 14; y < 390; ++y)
        for (int x = 13; x <= 27; ++x)
            key.row(y)[x] = 255;
    for (int workers : {3, 8}) {
        worker_count n(workers);
        for (int run = 0; run < 200; ++run) {
            const auto r = search_subject(key, brush, stain, QRectF(0, 0, 40, 400), false);
            ASSERT_TRUE(same_point(r.points[0], 13, 14)) << workers << " " << r.points[0].x << "," << r.points[0].y;
            ASSERT_TRUE(same_point(r.points[1], 27, 14)) << workers << " " << r.points[1].x << "," << r.points[1].y;
        }
    }
}

TEST(subject_search, a_subject_in_the_first_row_and_column_has_all_points)
{
    image_w8 key = layer(8, 8, 0), brush = layer(8, 8, 127), stain = layer(8, 8, 127);
    // Position 0 is a valid hit: a search that took 0 to mean nothing found yet would lose points
    // here.
    key.row(0)[0] = 255;
    const auto r = search_subject(key, brush, stain, QRectF(0, 0, 8, 8), false);
    ASSERT_TRUE(r.found);
    for (const auto& p : r.points)
        EXPECT_TRUE(same_point(p, 0, 0)) << p.x << "," << p.y;
}

TEST(subject_search, unusable_layers_are_left_alone)
{
    EXPECT_FALSE(subject_layers_usable(layer(5, 5, 255), layer(5, 6, 127), layer(5, 5, 127)));
    EXPECT_FALSE(subject_layers_usable(layer(5, 5, 255), image_w8(), layer(5, 5, 127)));
    // Three empty layers have equal sizes, so comparing sizes alone would let them through.
    EXPECT_FALSE(subject_layers_usable(image_w8(), image_w8(), image_w8()));
    EXPECT_TRUE(subject_layers_usable(layer(3, 3, 255), layer(3, 3, 127), layer(3, 3, 127)));
}

// A side of 1 or 2 pixels is searched as any other: left alone, such a
// picture kept the box of the photo before it.
TEST(subject_search, layers_of_a_side_of_1_or_2_are_searched)
{
    for (const QSize size : {QSize(2, 100), QSize(40, 1), QSize(1, 1), QSize(2, 2)}) {
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        const int w = size.width(), h = size.height();
        image_w8 key = layer(w, h, 0);
        const image_w8 brush = layer(w, h, 127), stain = layer(w, h, 127);
        ASSERT_TRUE(subject_layers_usable(key, brush, stain));
        key.row(h - 1)[w - 1] = 255;
        const auto r = search_subject(key, brush, stain, QRectF(0, 0, w, h), false);
        ASSERT_TRUE(r.found);
        EXPECT_EQ(r.box, QRect(w - 1, h - 1, 1, 1));
    }
}

TEST(subject_search, crop_is_clamped_to_the_layer)
{
    // The right edge would be 100 + 2000 = 2100, so the width is cut to 1500 - 100 = 1400; the
    // bottom edge, 50 + 900 = 950, fits.
    const QRectF clamped = clamp_crop_to(QRectF(100, 50, 2000, 900), 1500, 1000);
    EXPECT_EQ(clamped.width(), 1400);
    EXPECT_EQ(clamped.height(), 900);
    EXPECT_EQ(clamped.x(), 100);
}

TEST(border_shrink_gate, drops_calls_during_a_run_and_soon_after_it)
{
    // Declared before the gate, so the fake time is in place before the gate can read a clock and
    // is removed only after the gate is gone.
    fake_clock clock;
    border_shrink_gate gate;
    // The first call starts the clock at its own time: not fast, not forced, dropped.
    EXPECT_FALSE(gate.try_begin(false, false));
    ASSERT_TRUE(gate.try_begin(true, false));
    EXPECT_TRUE(gate.busy());
    EXPECT_FALSE(gate.try_begin(true, false));
    EXPECT_FALSE(gate.try_begin(false, true));
    gate.end();
    clock.advance_ms(50);
    EXPECT_FALSE(gate.try_begin(false, false));
    ASSERT_TRUE(gate.try_begin(false, true)); // forced
    gate.end();
    clock.advance_ms(150);
    ASSERT_TRUE(gate.try_begin(false, false));
    gate.end();
    // The wait is 100 ms and the limit itself passes: 99 is dropped, 99 + 1 gets through. The
    // dropped call does not restart the wait, or the last call would fail too.
    clock.advance_ms(99);
    EXPECT_FALSE(gate.try_begin(false, false));
    clock.advance_ms(1);
    EXPECT_TRUE(gate.try_begin(false, false));
}

TEST(rotate_working_images, angle_and_copies)
{
    // The first argument counts thousandths of a degree, added to the second: 5000 / 1000 - 5 = 0
    // and -12.345 + 0.5 = -11.845.
    EXPECT_EQ(working_rotation_angle(5000, -5.0f), 0.0f);
    EXPECT_FLOAT_EQ(working_rotation_angle(-12345, 0.5f), -11.845f);

    image_photo photo(16, 12, kiv::pixel_argb(0xFF102030u));
    photo.get(3, 4) = 0xFFFFFFFFu;
    image_photo mask(16, 12, kiv::pixel_w(9));
    image_photo rotated;
    image_w8 mask_file;
    rotate_working_images(photo, mask, working_rotation_angle(5000, -5.0f), true, rotated, mask_file);
    ASSERT_EQ(rotated.width(), 16);
    EXPECT_EQ(rotated.get(3, 4), 0xFFFFFFFFu);
    ASSERT_EQ(mask_file.width, 16);
    EXPECT_EQ(mask_file.row(5)[5], 9);

    // A quarter turn keeps the 16 x 12 canvas instead of swapping its sides, so the mask file is
    // still 16 wide.
    rotate_working_images(photo, mask, 90.0f, false, rotated, mask_file);
    const image_photo expected = photo.rotated(90.0f, false);
    for (int y = 0; y < 12; ++y)
        ASSERT_EQ(std::memcmp(rotated.data_row(y), expected.data_row(y), 16 * 4), 0);
    EXPECT_EQ(mask_file.width, 16);

    // No separate mask: an empty working mask file.
    rotate_working_images(photo, image_photo(), 10.0f, true, rotated, mask_file);
    // mask_file still held the 16 x 12 mask of the call before, so the rotation has to empty it,
    // not just skip it.
    EXPECT_EQ(mask_file.width * mask_file.height, 0);
}
