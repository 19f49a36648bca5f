/*
 * Checks a window with no photo loaded: the static pointer is set by the constructor and null
 * again after the destructor, the engine has its starting values, and update_images replaces old
 * images.
 */
#include "window/main_window.h"
#include <gtest/gtest.h>

TEST(main_window, one_instance_reached_through_the_static_pointer_while_it_lives)
{
    // Also fails if an earlier test in the same process left a window alive.
    EXPECT_EQ(MainWindow::instance, nullptr);
    {
        MainWindow window;
        EXPECT_EQ(MainWindow::instance, &window);
        EXPECT_FALSE(window.isVisible());
        // The display table: 2^24 colours and one spare row.
        EXPECT_EQ(window.engine().icc_lut.width, 4096);
        EXPECT_EQ(window.engine().icc_lut.height, 4097);
        // 4913 is 17 x 17 x 17.
        EXPECT_EQ(window.engine().lut_desaturate_green.size(), 4913u);
        EXPECT_EQ(window.engine().key_color, 2);
        EXPECT_TRUE(window.engine().key_color_mode);
        EXPECT_TRUE(window.engine().background_changed);
        // The panels and views are built with the window.
        EXPECT_NE(window.shrink_mask_box, nullptr);
        EXPECT_NE(window.main_view, nullptr);
        EXPECT_EQ(window.engine().subject_points[3].x, -1);
    }
    EXPECT_EQ(MainWindow::instance, nullptr);
}

TEST(main_window, refresh_without_photo_empties_the_preview_and_makes_the_black_view_image)
{
    MainWindow window;
    // Filled beforehand, so that a null preview afterwards shows it was emptied. The path below is
    // only a text; no photo is loaded.
    window.engine().preview = keying_members::image_qt(20, 10, false);
    window.workflow().photo_path = "/photos/a.jpg";
    window.engine().update_images();
    EXPECT_TRUE(window.engine().preview.isNull());
    ASSERT_EQ(window.engine().view_image.width(), 100);
    ASSERT_EQ(window.engine().view_image.height(), 100);
    EXPECT_EQ(window.engine().view_image.pixel(50, 50), 0xff000000u);
    EXPECT_TRUE(window.workflow().thumbnails.empty());
}
