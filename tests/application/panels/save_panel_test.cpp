/*
 * Builds a second save panel beside the one a main window already has and works its controls as a
 * user would. The first test checks the starting state and that clicks on the mode and unit
 * buttons reach the save size state the engine reports. The second types output sizes and checks
 * when the engine's view image follows them. Building points the window's control members at the
 * new controls, so these must stay alive as long as the window.
 */
#include "support/keying_photo.h"
#include "window/main_window.h"
#include "kiv/widgets/widget_fold.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <cstring>

TEST(save_panel, first_start_and_the_controls_the_engine_reads)
{
    QWidget column_widget; // outlives the window, whose destructor still reads its controls
    MainWindow window;
    // Set before the build, since the new panel takes its output name text from the folder.
    window.workflow().save_folder = "/out/";
    // The window built its own save panel; this one is added beside it.
    const size_t plain_before = window.plain_background_widgets.size();
    auto* column = new QVBoxLayout(&column_widget);
    window.save_cell.build(column);

    // Later lines use these pointers, so a null one ends the test here.
    ASSERT_TRUE(window.size_mode_buttons && window.output_name_edit && window.size_x_edit && window.size_y_edit &&
                window.fit_fill_combo && window.padding_edit && window.margin_edit && window.padding_percent_button &&
                window.margin_percent_button && window.use_crop_as_subject_box && window.show_subject_box_button);
    EXPECT_TRUE(window.output_name_edit->isReadOnly());
    EXPECT_EQ(window.output_name_edit->text().toStdString(), "/out/");
    EXPECT_TRUE(window.keep_original_size_radio->isChecked());
    EXPECT_TRUE(window.padding_px_button->isChecked());
    EXPECT_TRUE(window.margin_px_button->isChecked());
    EXPECT_EQ(window.fit_fill_combo->currentText().toStdString(), "Fill");
    EXPECT_EQ(window.size_mode_buttons->buttons().size(), 4);
    // Counted as a difference because the list already holds the widgets of the window's own
    // panel.
    EXPECT_EQ(window.plain_background_widgets.size() - plain_before, 11u);

    // The engine reads the mode by the checked button, the px/% pairs apart from it.
    struct {
        QAbstractButton* mode;
        size_mode expected;
    } cases[] = {{window.fixed_size_radio, size_mode::specific},
                 {window.keep_subject_radio, size_mode::keep_subject},
                 {window.center_subject_radio, size_mode::center_subject},
                 {window.keep_original_size_radio, size_mode::keep_original}};
    // The original size is checked at the start and comes last here, so each click really changes
    // the mode.
    for (const auto& c : cases) {
        c.mode->click();
        EXPECT_EQ(window.engine().save_size_state().mode, c.expected);
        EXPECT_EQ(window.size_mode_buttons->checkedButton(), c.mode);
    }
    window.margin_percent_button->click();
    window.padding_percent_button->click();
    EXPECT_TRUE(window.engine().save_size_state().margin_percent);
    EXPECT_TRUE(window.engine().save_size_state().padding_percent);
    // Still the mode from the last case: the unit buttons belong to other groups and must not
    // uncheck it.
    EXPECT_TRUE(window.keep_original_size_radio->isChecked());

    column_widget.setStyleSheet("background-color:rgb(47,47,47);color:rgb(184,196,191);border-color:rgb(99,99,99);"
                                "font-size:12px;");
    column_widget.resize(420, 330);
    column_widget.show();
    // Saving a picture does not create its folder.
    QDir().mkpath("screenshots");
    column_widget.grab().save("screenshots/save_panel.first_start_and_the_controls_the_engine_reads.png");
}

TEST(save_panel, size_fields_refresh_only_the_output_view)
{
    MainWindow window;
    // A layout does not own the widgets in it, so its end, which comes before the window's, does
    // not delete controls the window may still read.
    QVBoxLayout column;
    window.save_cell.build(&column);
    kiv_test::load_photo(window, kiv_test::subject_photo(40, 30, QRect(10, 10, 20, 10)));
    for (auto* layer : {&window.engine().brush_layer, &window.engine().stain_mask, &window.engine().polygon_layer}) {
        *layer = keying_members::image_w8(40, 30, false);
        // Fills 1200 bytes, one for each pixel of the 40 x 30 photo; the layers must match its
        // size.
        std::memset(layer->data, 127, 40 * 30);
    }
    window.fixed_size_radio->click();
    window.size_x_edit->setText("100");
    window.size_y_edit->setText("50");
    // The sizes typed so far must not have produced a 100 wide view; no view at all is accepted
    // too.
    EXPECT_TRUE(window.engine().view_image.isNull() || window.engine().view_image.width() != 100);
    window.engine().view_mode = 4;
    // With view mode 4 set, this one edit must refresh the view, and it takes up the width typed
    // earlier as well: 100 x 60.
    window.size_y_edit->setText("60");
    ASSERT_FALSE(window.engine().view_image.isNull());
    EXPECT_EQ(window.engine().view_image.width(), 100);
    EXPECT_EQ(window.engine().view_image.height(), 60);
}
