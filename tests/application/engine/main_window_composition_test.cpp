/*
 * Drives a real main window and its engine on small synthetic photos and checks the subject box,
 * the saved and viewed composition, and the rotation correction. Each test loads a photo first and
 * then fills the correction layers, because their size comes from the working photo. From there
 * state passes through the engine's members: update_images or correct_rotation reads the photo,
 * layers and box and leaves results that the assertions read back. Some results arrive only after
 * a delay, so the order of calls and the waiting between them matter.
 */
#include "support/event_wait.h"
#include "support/keying_photo.h"
#include "support/std_stream_capture.h"
#include "window/main_window.h"
#include <QAbstractButton>
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>

using kiv_test::backdrop_green;
using kiv_test::subject_grey;

namespace {

// Neutral correction layers of the working photo's size.
void neutral_layers(MainWindow& window)
{
    const int w = window.engine().working_photo().width(), h = window.engine().working_photo().height();
    for (auto* layer : {&window.engine().brush_layer, &window.engine().stain_mask, &window.engine().polygon_layer}) {
        *layer = keying_members::image_w8(w, h, false);
        // 127 marks a pixel as uncorrected, so the composition depends on the key alone; one fill
        // treats the layer as w * h contiguous bytes.
        std::memset(layer->data, 127, static_cast<size_t>(w) * h);
    }
}

// A grey bar leaning right by `slope` columns per row on the green backdrop.
keying_members::image_photo leaning_bar(int w, int h, int x0, double slope, int half)
{
    return kiv_test::make_photo(w, h, [=](int x, int y) {
        // Rounding down gives whole-column steps: at slope 0.1, rows 0 to 9 stay at x0 and row 10
        // moves to x0 + 1.
        const int c = x0 + static_cast<int>(std::floor(slope * y));
        return std::abs(x - c) <= half ? subject_grey : backdrop_green;
    });
}

} // namespace

TEST(main_window_border_shrink, refresh_measures_coarsely_then_exactly)
{
    MainWindow window;
    // Columns 13..27 and rows 14..31: the coarse search sees only columns 20 and rows 20, 30.
    const QRect subject(QPoint(13, 14), QPoint(27, 31));
    kiv_test::load_photo(window, kiv_test::subject_photo(60, 50, subject));
    neutral_layers(window);
    window.engine().update_images();
    ASSERT_EQ(window.engine().key_mask.width, 60);
    // Checked before any waiting, so this is still the coarse result; left equals right because
    // just one searched column crosses the subject.
    EXPECT_EQ(window.engine().subject_box.left(), 20);
    EXPECT_EQ(window.engine().subject_box.right(), 20);
    // 200 ms later the exact box and the extreme points.
    ASSERT_TRUE(kiv_test::wait_for([&] { return window.engine().subject_box == subject; }));
    EXPECT_EQ(window.engine().subject_points[0].x, 13);
    EXPECT_EQ(window.engine().subject_points[0].y, 14);
    EXPECT_EQ(window.engine().subject_points[3].y, 31);
}

TEST(main_window_border_shrink, saving_composes_with_the_exact_box)
{
    MainWindow window;
    const QRect subject(QPoint(13, 14), QPoint(27, 31));
    kiv_test::load_photo(window, kiv_test::subject_photo(60, 50, subject));
    neutral_layers(window);
    window.engine().update_images();
    // 150 ms stays short of the 200 ms delayed measurement, so the exact box below should come
    // from the save itself.
    kiv_test::spin(150); // the gate lets a forced run through at any time; only make the test less eager

    // The save panel's own "Keep size of subject".
    window.keep_subject_radio->click();
    ASSERT_TRUE(window.keep_subject_radio->isChecked());
    keying_members::image_photo output;
    // Passed by reference: compose_for_save appends the suffix checked at the end.
    QString name = "/out/photo";
    const compose_result r = window.engine().compose_for_save(output, name);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(window.engine().subject_box, subject);
    // QRect corners are inclusive, so the output is 27 - 13 + 1 = 15 wide and 31 - 14 + 1 = 18
    // high.
    ASSERT_EQ(output.width(), subject.width());
    ASSERT_EQ(output.height(), subject.height());
    EXPECT_EQ(name.toStdString(), "/out/photo_transparent_background");
}

TEST(main_window_border_shrink, output_view_shows_the_composition)
{
    MainWindow window;
    kiv_test::load_photo(window, kiv_test::subject_photo(40, 30, QRect(5, 5, 10, 10)));
    neutral_layers(window);
    window.engine().view_mode = 4;
    window.keep_original_size_radio->setChecked(true);
    window.engine().update_images();
    ASSERT_EQ(window.engine().view_image.width(), 40);
    ASSERT_EQ(window.engine().view_image.height(), 30);
    // On a transparent background at the original size the view shows the composite itself.
    EXPECT_TRUE(static_cast<const QImage&>(window.engine().view_image) == static_cast<const QImage&>(window.engine().preview));
}

TEST(main_window_rotation, auto_correct_measures_and_turns_the_working_photo)
{
    MainWindow window;
    // The bar is 31 columns wide and its centre moves from 40 to 109, so it stays inside the 200
    // columns.
    kiv_test::load_photo(window, leaning_bar(200, 700, 40, 0.1, 15));
    neutral_layers(window);
    window.engine().subject_box = QRect(-5, -5, 300, 800); // clamped into the photo
    window.interpolated_pixels_box->setChecked(false); // the comparison below turns without interpolation
    std_stream_capture capture;
    window.engine().correct_rotation();
    const auto streams = capture.take();
    // The lean is atan(0.1), about 5.7106 degrees; the tolerance absorbs the whole-column steps.
    EXPECT_NEAR(window.engine().rotation_correction, 5.7106, 1e-3);
    EXPECT_EQ(window.engine().subject_box, QRect(0, 0, 200, 700));
    EXPECT_TRUE(streams.out.startsWith("rotation_correction: 5.71")) << streams.out.toStdString();

    window.engine().auto_correct_toggled(true);
    // Turned from the untouched photo by the same angle, so the rows can be compared byte for
    // byte.
    const auto expected = window.engine().photo.rotated(window.engine().rotation_correction, false);
    for (int y = 0; y < 700; y += 50)
        ASSERT_EQ(std::memcmp(window.engine().working_photo().row(y), expected.data_row(y), 200 * 4), 0) << y;

    window.engine().auto_correct_toggled(false);
    // Switching off also clears the measured angle, besides restoring the original pixels.
    EXPECT_EQ(window.engine().rotation_correction, 0.0f);
    for (int y = 0; y < 700; y += 50)
        ASSERT_EQ(std::memcmp(window.engine().working_photo().row(y), window.engine().photo.data_row(y), 200 * 4), 0) << y;
}

TEST(main_window_rotation, refuses_a_colour_mask_and_never_stores_nan)
{
    MainWindow window;
    kiv_test::load_photo(window, leaning_bar(200, 700, 40, 0.1, 15));
    neutral_layers(window);
    window.engine().subject_box = QRect(0, 0, 200, 700);
    // A recognisable value that a refused measurement has to leave alone.
    window.engine().rotation_correction = 1.5f;
    // The mask matches the photo's size, so only its pixel format can be the reason for refusal.
    window.engine().mask_photo = keying_members::image_photo(200, 700, kiv::pixel_argb(0xFFFFFFFFu));
    std_stream_capture capture;
    EXPECT_NO_THROW(window.engine().correct_rotation());
    const auto streams = capture.take();
    EXPECT_EQ(window.engine().rotation_correction, 1.5f);
    EXPECT_TRUE(streams.err.contains("not an 8-bit image")) << streams.err.toStdString();

    // Three sampled rows with subject pixels: two slopes, no correction.
    window.engine().mask_photo = keying_members::image_photo();
    kiv_test::load_photo(window, leaning_bar(200, 300, 40, 0.3, 5));
    window.engine().subject_box = QRect(0, 0, 200, 300);
    window.engine().correct_rotation();
    // Unlike the refusal above, too few slopes give zero; a NaN would fail here, since it equals
    // nothing.
    EXPECT_EQ(window.engine().rotation_correction, 0.0f);
}
