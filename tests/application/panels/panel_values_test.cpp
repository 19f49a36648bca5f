// The panels' values go into the settings store and come back into a new
// window's panels.
#include "kiv/widgets/black_white_point_optimizer.h"
#include "kiv/widgets/fader.h"
#include "kiv/widgets/widget_fold.h"
#include "panel_fixture.h"
#include "panels/panel_values.h"
#include "support/event_wait.h"
#include <QButtonGroup>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using kiv_test::panel_window;

// The first window is destroyed at the end of the inner block before the second is built, so the
// values have to travel through the settings store. Each panel has its own pair of write and read
// functions, and the test calls both pairs.
TEST(panel_values, mask_and_manipulation_values_round_trip)
{
    {
        panel_window w;
        // The mask faders hold a position, not the number shown beside them. The texts expected
        // below fit ten to the power of position / 1000, cut to a whole number: 1000 shows 10,
        // 1500 gives 31.6 and shows 31, 2000 shows 100. The shadow faders further down show their
        // value as it is, 250 as "250".
        w->brush_smoothness_fader->set_value(1500, true);
        w->dust_fader->set_value(2000, true);
        w->blur_fader->set_value(1000, true);
        w->enlarge_fader->set_value(1500, true);
        w->blur_in_box->setChecked(true);
        w->highlight_stains_button->click(); // unchecked: stains shown
        w->highlight_alpha_button->click();  // checked: border shown
        w->recover_colors_dial->setValue(7000);
        w->desaturate_key_dial->setValue(55000);
        w->mask_fold->set_folded(true);
        kiv::black_white_point_optimizer& bw = *w->bw_point_widget;
        bw.set_value_black(0.2f);
        bw.set_value_white(0.7f);
        bw.set_value_midrange(0.4f);
        bw.update_value_midrange_by_value();

        w->rotation_dial->setValue(12500);
        w->interpolated_pixels_box->setChecked(true);
        w->shadow_box->setChecked(true);
        w->shadow_intensity_fader->set_value(250, true);
        w->shadow_blur_fader->set_value(400, true);
        w->shadow_offset_fader->set_value(120, true);
        w->manipulations_fold->set_folded(true);

        // The key colour is passed as an argument of its own because it is taken from the engine
        // and not from a control.
        write_mask_panel_values(*w.window, w->engine().key_color, w->settings);
        write_modifications_panel_values(*w.window, w->settings);
        w->settings.sync();
    }
    // The second argument keeps the store; with the default the constructor would clear what was
    // just written.
    panel_window r(true, false);
    read_mask_panel_values(*r.window, r->settings);
    read_modifications_panel_values(*r.window, r->settings);

    EXPECT_EQ(r->brush_smoothness_edit->text(), "31");
    EXPECT_EQ(r->remove_dust_edit->text(), "100");
    EXPECT_EQ(r->mask_blur_edit->text(), "10");
    EXPECT_EQ(r->mask_enlarge_edit->text(), "31");
    EXPECT_EQ(r->remove_holes_edit->text(), "0"); // the hole remover starts at 0
    EXPECT_TRUE(r->blur_in_box->isChecked());
    EXPECT_FALSE(r->highlight_stains_button->isChecked());
    EXPECT_TRUE(r->highlight_alpha_button->isChecked());
    EXPECT_EQ(r->recover_colors_dial->value(), 7000);
    EXPECT_EQ(r->desaturate_key_dial->value(), 55000);
    EXPECT_TRUE(r->mask_fold->is_folded());
    const kiv::black_white_point_optimizer& bw = *r->bw_point_widget;
    // The three points are compared with a tolerance of 0.01, so a small rounding on the way
    // through the store is accepted.
    EXPECT_NEAR(bw.value_black, 0.2f, 0.01f);
    EXPECT_NEAR(bw.value_white, 0.7f, 0.01f);
    EXPECT_NEAR(bw.value_midrange, 0.4f, 0.01f);

    EXPECT_EQ(r->rotation_dial->value(), 12500);
    EXPECT_TRUE(r->interpolated_pixels_box->isChecked());
    EXPECT_TRUE(r->shadow_box->isChecked());
    EXPECT_EQ(r->shadow_intensity_edit->text(), "250");
    EXPECT_EQ(r->shadow_blur_edit->text(), "400");
    EXPECT_EQ(r->shadow_offset_edit->text(), "120");
    EXPECT_TRUE(r->manipulations_fold->is_folded());
}

TEST(panel_values, defaults_from_an_empty_store)
{
    // The fixture clears the store and the test writes nothing to it before reading, so the values
    // expected here are what the read functions fall back to when a key is absent.
    panel_window w;
    read_mask_panel_values(*w.window, w->settings);
    read_modifications_panel_values(*w.window, w->settings);
    EXPECT_EQ(w->brush_smoothness_edit->text(), "5");
    EXPECT_EQ(w->remove_dust_edit->text(), "0");
    EXPECT_FALSE(w->highlight_stains_button->isChecked());
    EXPECT_FALSE(w->highlight_alpha_button->isChecked());
    EXPECT_TRUE(w->highlight_markings_button->isChecked());
    EXPECT_TRUE(w->interpolated_pixels_box->isChecked());
    EXPECT_EQ(w->shadow_intensity_edit->text(), "100");
    EXPECT_EQ(w->shadow_blur_edit->text(), "150");
    EXPECT_EQ(w->shadow_offset_edit->text(), "50");
    EXPECT_NEAR(w->bw_point_widget->value_white, 1.0f, 0.01f);
}

// Checked on the picture read back from the file: the column's grey, the
// green of the selected key colour's button, and the black/white point
// widget's dark track above its black-to-white strip.
TEST(panel_values, screenshot_of_both_panels)
{
    panel_window w;
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.get(), 120000));
    const QImage shot = w.screenshot();
    ASSERT_FALSE(shot.isNull()) << "nothing read back from " << qPrintable(kiv_test::screenshot_path());
    // Equal sizes mean one picture pixel for each widget pixel, so the rectangles from in_column
    // can be used as picture coordinates without scaling.
    ASSERT_EQ(shot.width(), w.host->width());
    ASSERT_EQ(shot.height(), w.host->height());
    const QColor column(47, 47, 47);
    EXPECT_TRUE(kiv_test::pixel_near(shot, {1, 1}, column, 0));
    // One pixel in from the far corner, as {1, 1} is from the near one. Both lie on the plain
    // column colour, hence the tolerance of 0.
    EXPECT_TRUE(kiv_test::pixel_near(shot, {shot.width() - 2, shot.height() - 2}, column, 0));
    EXPECT_TRUE(kiv_test::pixel_near(shot, w.in_column(w->key_colour_group->button(0)).center(), {40, 200, 60}));
    const QRect bw = w.in_column(w->bw_point_widget);
    EXPECT_TRUE(kiv_test::pixel_near(shot, {bw.left() + 20, bw.top() + bw.height() / 2}, {38, 38, 38}));
    // The strip is sampled 20 pixels in from each end, where the gradient has already left pure
    // black and has not yet reached pure white: 9 and 248 instead of 0 and 255. The wider
    // tolerance of 12 allows for that slope.
    EXPECT_TRUE(kiv_test::pixel_near(shot, {bw.left() + 20, bw.bottom() - 20}, {9, 9, 9}, 12));
    EXPECT_TRUE(kiv_test::pixel_near(shot, {bw.right() - 20, bw.bottom() - 20}, {248, 248, 248}, 12));
}
