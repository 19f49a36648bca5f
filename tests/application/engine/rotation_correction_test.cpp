#include "engine/rotation_correction.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

image_w8 empty_mask(int w, int h)
{
    image_w8 img(w, h, false);
    std::memset(img.data, 0, static_cast<size_t>(w) * h);
    return img;
}

// A bar of the given half width around a centre line x = x0 + slope * (y - y0).
image_w8 leaning_bar(int w, int h, int x0, double slope, int half)
{
    image_w8 img = empty_mask(w, h);
    for (int y = 0; y < h; ++y) {
        const int c = x0 + static_cast<int>(std::floor(slope * y));
        for (int x = c - half; x <= c + half; ++x)
            if (x >= 0 && x < w)
                img.row(y)[x] = 255;
    }
    return img;
}

} // namespace

TEST(rotation_correction, middle_half_and_median)
{
    // Two outliers at either end fall outside the middle half (k = 2, elements 2..5).
    EXPECT_FLOAT_EQ(median_average({-50, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 90}), 0.1f);
    EXPECT_FLOAT_EQ(median_average({-50, -40, 1, 2, 3, 4, 80, 90}), 2.5f);
    EXPECT_TRUE(std::isnan(median_average({1, 2, 3})));
    EXPECT_EQ(median({3, 1, 2}), 2);
    EXPECT_EQ(median({4, 1, 3, 2}), 3);
    EXPECT_THROW(median({}), std::out_of_range);
}

TEST(rotation_correction, tilt_of_the_centre_line)
{
    // Centres growing by 10 columns per 100 rows: atanf(0.1) in degrees.
    const image_w8 leaning = leaning_bar(200, 700, 40, 0.1, 15);
    const tilt_measurement t = measure_tilt(leaning, QRect(0, 0, 200, 700));
    ASSERT_TRUE(t.measured);
    EXPECT_EQ(t.slopes, 6);
    EXPECT_NEAR(t.degrees, 5.7106, 1e-4);
    // Leaning the other way gives the opposite correction.
    EXPECT_NEAR(measure_tilt(leaning_bar(200, 700, 150, -0.1, 15), QRect(0, 0, 200, 700)).degrees, -5.7106, 1e-4);
    // A bottle standing straight.
    const tilt_measurement upright = measure_tilt(leaning_bar(200, 700, 100, 0, 30), QRect(0, 0, 200, 700));
    ASSERT_TRUE(upright.measured);
    EXPECT_EQ(upright.degrees, 0.0f);
}

TEST(rotation_correction, fewer_than_four_slopes_means_no_correction)
{
    // Three sampled rows hold subject pixels: two slopes, an empty middle half.
    const tilt_measurement t = measure_tilt(leaning_bar(200, 300, 40, 0.3, 5), QRect(0, 0, 200, 300));
    ASSERT_TRUE(t.measured);
    EXPECT_EQ(t.slopes, 2);
    EXPECT_EQ(t.degrees, 0.0f);
    EXPECT_FALSE(std::isnan(t.degrees));
}

TEST(rotation_correction, nothing_measured)
{
    const image_w8 bar = leaning_bar(100, 400, 50, 0, 5);
    // y1 = 0, y2 = 2: row 1 is not below min(1, height - 1).
    EXPECT_FALSE(measure_tilt(bar, QRect(QPoint(0, 0), QPoint(99, 2))).measured);
    EXPECT_FALSE(measure_tilt(empty_mask(100, 400), QRect(0, 0, 100, 400)).measured);
    EXPECT_FALSE(measure_tilt(image_w8(), QRect(0, 0, 100, 400)).measured);
    // Subject pixels only in column x2 or in the last column do not count.
    image_w8 edge = empty_mask(100, 400);
    for (int y = 0; y < 400; ++y)
        edge.row(y)[60] = edge.row(y)[99] = 255;
    EXPECT_FALSE(measure_tilt(edge, QRect(QPoint(0, 0), QPoint(60, 399))).measured);
    EXPECT_TRUE(measure_tilt(edge, QRect(QPoint(0, 0), QPoint(61, 399))).measured);
}

TEST(rotation_correction, boxes_between_frames)
{
    EXPECT_EQ(clamp_box(QRect(QPoint(-5, 3), QPoint(120, 80)), 100, 50), QRect(QPoint(0, 3), QPoint(99, 49)));
    const QRect box(QPoint(10, 20), QPoint(30, 60));
    EXPECT_EQ(box_before_rotation(box, 101, 101, 0.0f), box);
    // A half turn about the centre (50.5, 50.5) mirrors the box through it.
    const QRect turned = box_before_rotation(box, 101, 101, 180.0f);
    EXPECT_NEAR(turned.left(), 101 - 30, 1);
    EXPECT_NEAR(turned.right(), 101 - 10, 1);
    EXPECT_NEAR(turned.top(), 101 - 60, 1);
    EXPECT_NEAR(turned.bottom(), 101 - 20, 1);
    // A quarter turn swaps the box's width and height.
    const QRect quarter = box_before_rotation(box, 101, 101, 90.0f);
    EXPECT_NEAR(quarter.width(), box.height(), 2);
    EXPECT_NEAR(quarter.height(), box.width(), 2);
}
