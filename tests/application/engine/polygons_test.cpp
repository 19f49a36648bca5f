#include "engine/region_fill.h"
#include "support/keying_photo.h"
#include <gtest/gtest.h>

using namespace kiv_test;

namespace {

unsigned char layer_at(const MainWindow& window, int x, int y)
{
    return window.engine().polygon_layer.data[static_cast<size_t>(y) * window.engine().polygon_layer.width + x];
}

polygon_item item(std::vector<polygon_point> points, bool add)
{
    polygon_item i;
    i.points = std::move(points);
    i.add = add;
    return i;
}

} // namespace

TEST(polygons, region_fill_of_255_fills_exactly_the_hole)
{
    MainWindow window;
    // Grey subject 40 x 30 with a green hole at columns 10..17, rows 8..13.
    const QRect hole(10, 8, 8, 6);
    load_photo(window, make_photo(40, 30, [hole](int x, int y) { return hole.contains(x, y) ? backdrop_green : subject_grey; }));
    window.engine().update_images();
    ASSERT_EQ(key_at(window, 12, 10), 0);
    window.engine().polygons = {item({{14.5f / 40, 11.5f / 30}}, true)};
    window.engine().update_images();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            ASSERT_EQ(key_at(window, x, y), 255) << x << "," << y;
            ASSERT_EQ(layer_at(window, x, y), hole.contains(x, y) ? 255 : 127) << x << "," << y;
        }
}

TEST(polygons, seed_on_the_fill_value_still_fills_the_run_to_its_left)
{
    // Row 0: 0 0 0 255 0 0; the fill of 255 from column 3 takes columns 0..2 only.
    std::vector<unsigned char> key{0, 0, 0, 255, 0, 0};
    std::vector<unsigned char> layer(6, 127);
    std::vector<kiv::point_2d> work;
    region_fill(key.data(), layer.data(), 6, 1, {3, 0}, 255, work);
    EXPECT_EQ(key, (std::vector<unsigned char>{255, 255, 255, 255, 0, 0}));
    EXPECT_EQ(layer, (std::vector<unsigned char>{255, 255, 255, 127, 127, 127}));
    EXPECT_TRUE(work.empty());
    // A seed outside the image fills nothing.
    region_fill(key.data(), layer.data(), 6, 1, {6, 0}, 0, work);
    EXPECT_EQ(key[5], 0);
    EXPECT_EQ(key[0], 255);
}

TEST(polygons, rectangles_and_polygons_force_their_value_in_list_order)
{
    MainWindow window;
    load_photo(window, subject_photo(40, 40, QRect(0, 0, 40, 40)));
    // A transparent rectangle, then an opaque triangle over part of it.
    window.engine().polygons = {item({{0.25f, 0.25f}, {0.75f, 0.75f}}, false),
                       item({{0.5f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}}, true)};
    window.engine().update_images();
    EXPECT_EQ(key_at(window, 5, 5), 255);   // outside both
    EXPECT_EQ(key_at(window, 12, 20), 0);   // rectangle
    EXPECT_EQ(layer_at(window, 12, 20), 0);
    EXPECT_EQ(layer_at(window, 35, 20), 255); // triangle, drawn over the rectangle
    EXPECT_EQ(layer_at(window, 2, 35), 127);
}

TEST(polygons, an_unchanged_list_is_not_drawn_again)
{
    MainWindow window;
    load_photo(window, subject_photo(20, 20, QRect(0, 0, 20, 20)));
    window.engine().polygons = {item({{0.1f, 0.1f}, {0.5f, 0.5f}}, false)};
    window.engine().update_images();
    EXPECT_FALSE(window.engine().polygons_need_drawing());
    // A mark of the layer survives the next refresh and is merged again.
    window.engine().polygon_layer.data[19 * 20 + 19] = 0;
    window.engine().update_images();
    EXPECT_EQ(layer_at(window, 19, 19), 0);
    EXPECT_EQ(key_at(window, 19, 19), 0);
    // NaN never compares equal: such a list is drawn on every refresh.
    window.engine().polygons = {item({{std::nanf(""), 0.1f}, {0.5f, 0.5f}}, true)};
    window.engine().update_images();
    EXPECT_TRUE(window.engine().polygons_need_drawing());
}

TEST(polygons, a_new_photo_size_draws_the_unchanged_list_into_the_new_layer)
{
    MainWindow window;
    load_photo(window, subject_photo(40, 30, QRect(0, 0, 40, 30)));
    window.engine().polygons = {item({{0.25f, 0.25f}, {0.75f, 0.75f}}, false)};
    window.engine().update_images();
    ASSERT_EQ(key_at(window, 20, 15), 0);
    // Another photo of another size, the same polygon list.
    load_photo(window, subject_photo(60, 50, QRect(0, 0, 60, 50)));
    window.engine().update_images();
    ASSERT_EQ(window.engine().polygon_layer.width, 60);
    EXPECT_EQ(layer_at(window, 30, 25), 0);
    EXPECT_EQ(key_at(window, 30, 25), 0);
    EXPECT_EQ(key_at(window, 5, 5), 255);
}
