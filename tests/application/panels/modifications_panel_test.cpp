#include "kiv/widgets/dial.h"
#include "kiv/widgets/fader.h"
#include "panel_fixture.h"
#include "stepping_fixture.h"
#include "support/event_wait.h"
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <gtest/gtest.h>

using kiv_test::panel_window;

TEST(modifications_panel, starts_unrotated_without_shadow)
{
    panel_window w;
    EXPECT_EQ(w->rotation_dial->value(), 0);
    EXPECT_FALSE(w->interpolated_pixels_box->isChecked());
    EXPECT_FALSE(w->auto_correct_box->isChecked());
    EXPECT_FALSE(w->shadow_box->isChecked());
    EXPECT_EQ(w->shadow_intensity_edit->text(), "100");
    EXPECT_EQ(w->shadow_blur_edit->text(), "150");
    EXPECT_EQ(w->shadow_offset_edit->text(), "50");
    EXPECT_EQ(w->rotation_edit->text(), "0.00°");
    EXPECT_EQ(w->tool_group->id(w->rotation_mode_button), 5);
    EXPECT_EQ(w->tool_group->id(w->alignment_mode_button), 6);
}

TEST(modifications_panel, shadow_sliders_fill_their_fields)
{
    panel_window w;
    const struct {
        kiv::fader* fader;
        QLineEdit* edit;
        float v;
        const char* text;
    } cases[] = {{w->shadow_intensity_fader, w->shadow_intensity_edit, 250, "250"},
                 {w->shadow_blur_fader, w->shadow_blur_edit, 900, "900"},
                 {w->shadow_offset_fader, w->shadow_offset_edit, 5, "5"},
                 {w->shadow_offset_fader, w->shadow_offset_edit, 200, "200"}};
    for (const auto& c : cases) {
        c.fader->set_value(c.v, true);
        EXPECT_EQ(c.edit->text(), c.text) << c.v;
    }
    EXPECT_FLOAT_EQ(w->settings.value("shadow_strength").toFloat(), 250.0f);
    // Typing over the row's top is refused.
    w->shadow_intensity_edit->setText("");
    w->shadow_intensity_edit->insert("30");
    w->shadow_intensity_edit->insert("1");
    EXPECT_EQ(w->shadow_intensity_edit->text(), "30");
}

TEST(modifications_panel, rotation_turns_the_working_photo)
{
    panel_window w;
    kiv_test::load_photo(*w, kiv_test::subject_photo(60, 40, QRect(4, 4, 10, 10)));
    w->engine().update_images();
    // Dial at 0, auto correct off: interpolation leaves an unrotated copy.
    w->interpolated_pixels_box->click();
    EXPECT_EQ(w->engine().working_rotation, 0.0f);
    EXPECT_EQ(w->engine().working_photo().pixel(8, 8), w->engine().photo.get(8, 8));

    // A dial change turns the photo after its delay.
    w->rotation_edit->setText("90");
    w->rotation_edit->text_changed("90");
    EXPECT_EQ(w->rotation_dial->value(), 90000);
    ASSERT_TRUE(kiv_test::wait_for([&] { return w->engine().working_rotation == 90.0f; }));
    EXPECT_NE(w->engine().working_photo().pixel(8, 8), w->engine().photo.get(8, 8));

    // Unchecking auto correct drops the correction and turns by the dial alone.
    w->engine().rotation_correction = 3.0f;
    w->auto_correct_box->setChecked(true);
    w->engine().rotation_correction = 3.0f;
    w->auto_correct_box->setChecked(false);
    EXPECT_EQ(w->engine().rotation_correction, 0.0f);
    EXPECT_EQ(w->engine().working_rotation, 90.0f);
}

TEST(modifications_panel, mode_buttons_follow_the_tool_rule)
{
    panel_window w;
    w->tool_group->button(2)->click(); // eraser
    w->alignment_mode_button->click();
    w->rotation_mode_button->click();
    EXPECT_TRUE(w->rotation_mode_button->isChecked());
    EXPECT_FALSE(w->alignment_mode_button->isChecked());
    EXPECT_FALSE(w->tool_group->button(2)->isChecked());
}

// A turn of the rotation dial re-rotates the photo and refreshes 200 ms
// later. Turned on the first photo just before a load replaces it, that work
// is dropped: the second photo came turned by the dial's new angle, and is
// refreshed only as its load refreshes it (as when the dial was left alone).
TEST(modifications_panel, a_turn_just_before_a_load_does_not_act_on_the_next_photo)
{
    const struct {
        const char* row;
        std::function<void(MainWindow&)> turn;
    } rows[] = {
        {"the dial left alone", [](MainWindow&) {}},
        {"dragged on the dial",
         [](MainWindow& w) {
             QAbstractSlider* dial = w.rotation_dial;
             const QPoint from(dial->width() / 2, 2), to(dial->width() - 2, dial->height() / 2);
             kiv_test::mouse(dial, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
             kiv_test::mouse(dial, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
             kiv_test::mouse(dial, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
             // The dial takes its new angle as it shows it.
             dial->repaint();
         }},
        // Tab leaves the field, which takes the number then (Return would
        // also be the window's key that ends a polygon, with its refresh).
        {"typed into its field",
         [](MainWindow& w) {
             w.rotation_edit->setFocus();
             w.rotation_edit->selectAll();
             QTest::keyClicks(w.rotation_edit, "30");
             QTest::keyClick(w.rotation_edit, Qt::Key_Tab);
         }},
    };
    int expected = -1;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        kiv_test::stepping_window w;
        QApplication::setActiveWindow(w.window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get(), 120000));
        kiv_test::run_posted_work(250);
        const float angle = w->engine().working_rotation;
        float turned = angle;
        const int refreshes = w.refreshes_of_the_second_after([&] {
            row.turn(*w.window);
            turned = static_cast<float>(w->rotation_dial->value()) / 1000.0f;
        });
        EXPECT_EQ(w->engine().working_rotation, turned);
        if (&row == &rows[0]) {
            expected = refreshes;
            continue;
        }
        EXPECT_NE(turned, angle);
        EXPECT_EQ(refreshes, expected);
    }
}
