/*
 * Checks the refresh that turns a photo, its mask layers and the panel's options into a key mask
 * and a preview. Most tests load a photo into a real window, set controls and engine fields, run
 * update_images and read back the masks, crop, preview, thumbnails or timer output; the settings
 * must be in place before the refresh that is to use them. Where a test needs only part of the
 * work, or another target, it takes the engine's default request, changes it and moves it into
 * update_images. Several tests reach the same state by two routes and compare the bytes. The
 * rectangle helpers are also called directly, without a window.
 */
#include "engine/mask_shrink.h"
#include "engine/update_images.h"
#include "kiv/base/global_storage.h"
#include "kiv/ops/geometry/image_geometry.h"
#include "kiv/ops/mask/blur_box.h"
#include "kiv/ops/mask/shrink_from_transparent.h"
#include "support/keying_photo.h"
#include "support/std_stream_capture.h"
#include <QAbstractButton>
#include <QLineEdit>
#include <QRegion>
#include <QSize>
#include <gtest/gtest.h>
#include <cstring>

using namespace kiv_test;

namespace {

// The mask panel's own controls for the options the refresh reads, set to
// the values a first start gives them (a window made after another one in
// the same test starts with the values the first one stored).
struct mask_controls {
    // These are references into the window's own widgets, so the window must be declared first and
    // outlive this struct.
    QAbstractButton &shrink, &aspect, &blur_in, &auto_correct;
    QLineEdit &numerator, &denominator, &enlarge, &blur;

    explicit mask_controls(MainWindow& w)
        : shrink(*w.shrink_mask_box), aspect(*w.aspect_ratio_box), blur_in(*w.blur_in_box),
          auto_correct(*w.auto_correct_box), numerator(*w.aspect_numerator_edit),
          denominator(*w.aspect_denominator_edit), enlarge(*w.mask_enlarge_edit), blur(*w.mask_blur_edit)
    {
        // The loop goes over addresses because an initializer list cannot hold references. It also
        // clears what an earlier window in the same test has stored.
        for (QAbstractButton* box : {&shrink, &aspect, &blur_in, &auto_correct})
            box->setChecked(false);
        numerator.setText("4");
        denominator.setText("3");
        enlarge.setText("0");
        blur.setText("0");
    }
};

// The order in which the names occur in the text, or -1 where one is missing.
std::vector<int> positions(const QByteArray& text, const std::vector<const char*>& names)
{
    // Each entry is the offset of the first hit in the text, in the order of names. A name that
    // also occurs inside earlier text is found there, so the names have to be distinct enough for
    // the output searched.
    std::vector<int> p;
    for (const char* n : names)
        p.push_back(text.indexOf(n));
    return p;
}

} // namespace

TEST(update_images, refresh_areas_are_clamped_to_the_photo)
{
    struct row {
        QRect area;
        QRect expected;
    };
    // The corners are inclusive, so the last pixel of the 100 x 80 photo is (99, 79). An empty
    // area means the whole photo. Overhang at the left and top moves the area in, overhang at the
    // right and bottom cuts it, and an area wholly past the right edge becomes the last column
    // with its rows kept.
    const row rows[] = {
        {QRect(), QRect(0, 0, 100, 80)},
        {QRect(QPoint(-10, -10), QPoint(20, 20)), QRect(QPoint(0, 0), QPoint(30, 30))}, // moved in, size kept
        {QRect(QPoint(90, 70), QPoint(120, 90)), QRect(QPoint(90, 70), QPoint(99, 79))},
        {QRect(QPoint(105, 10), QPoint(110, 20)), QRect(QPoint(99, 10), QPoint(99, 20))}, // right of the photo
        {QRect(QPoint(5, 5), QPoint(5, 5)), QRect(QPoint(5, 5), QPoint(5, 5))},
    };
    for (const row& r : rows)
        EXPECT_EQ(clamp_refresh_area(r.area, 100, 80), r.expected) << r.area.x() << "," << r.area.y();
}

TEST(update_images, aspect_lock_keeps_the_crop_ratio)
{
    // 4 : 3 on 3000 x 2000 with the window's crop (100, -50, 500, 450).
    update_images_parameters request;
    request.photo.width = 3000;
    request.photo.height = 2000;
    request.crop_x = 100, request.crop_y = 1700, request.crop_width = 500, request.crop_height = 300;
    crop_rectangle crop{100, -50, 500, 450};
    // The height leads and the width follows. The top edge at -50 moves to 0 while the bottom edge
    // stays at -50 + 450 = 400, so the height is 400 and the width 400 * 4 / 3 = 533.333; the old
    // width of 500 plays no part. The request is adjusted in the same call, with its own numbers:
    // 2000 - 1 - 1700 = 299 rows.
    apply_aspect_lock(crop, request, 4, 3, 3000, 2000);
    EXPECT_EQ(crop.x, 100);
    EXPECT_EQ(crop.y, 0);
    EXPECT_EQ(crop.height, 400);
    EXPECT_NEAR(crop.width, 533.333, 0.001);
    // The request's rows end at the last row: height H - 1 - y.
    EXPECT_EQ(request.crop_height, 299);
    EXPECT_NEAR(request.crop_width, 4 * 299 / 3.0, 1e-9);

    // A box past the right edge comes back inside; one wider than the photo
    // becomes exactly as wide, with its height from the ratio.
    crop = {2900, 0, 0, 300};
    // The width is 300 * 4 / 3 = 400 and would end at 3300, so x moves back to 2600 and the size
    // is kept.
    apply_aspect_lock(crop, request, 4, 3, 3000, 2000);
    EXPECT_EQ(crop.x, 3000 - 400);
    EXPECT_EQ(crop.width, 400);
    crop = {10, 0, 0, 3000};
    // The width would be 3000 * 4 / 3 = 4000. It is limited to 3000, x goes to 0, and now the
    // height follows the width: 3000 * 3 / 4 = 2250.
    apply_aspect_lock(crop, request, 4, 3, 3000, 2000);
    EXPECT_EQ(crop.x, 0);
    EXPECT_EQ(crop.width, 3000);
    EXPECT_EQ(crop.height, 2250);
}

TEST(update_images, aspect_fields_that_are_not_positive_leave_the_crop)
{
    for (const char* numerator : {"abc", "0", "-4", "4"}) {
        MainWindow window;
        mask_controls c(window);
        c.shrink.setChecked(true);
        c.aspect.setChecked(true);
        c.numerator.setText(numerator);
        // The numerator 4 is valid, so that round takes 0 as the denominator instead; the other
        // rounds pair a bad numerator with a valid 3.
        c.denominator.setText(std::strcmp(numerator, "4") == 0 ? "0" : "3");
        load_photo(window, subject_photo(30, 20, QRect(0, 0, 30, 20)));
        // 10 x 6 is not 4 : 3 on purpose. A lock applied by mistake would turn the width into 6 *
        // 4 / 3 = 8 and be noticed.
        window.engine().crop_rect = {2, 3, 10, 6};
        window.engine().update_images();
        EXPECT_EQ(window.engine().crop_rect.width, 10) << numerator;
        EXPECT_EQ(window.engine().crop_rect.height, 6) << numerator;
    }
}

TEST(update_images, crop_is_the_whole_photo_while_shrink_mask_is_off)
{
    MainWindow window;
    load_photo(window, subject_photo(30, 20, QRect(5, 5, 10, 10)));
    // A crop left over from earlier must not survive the refresh, so it starts as something other
    // than the whole photo.
    window.engine().crop_rect = {2, 3, 10, 6};
    window.engine().update_images();
    EXPECT_EQ(window.engine().crop_rect.x, 0);
    EXPECT_EQ(window.engine().crop_rect.y, 0);
    EXPECT_EQ(window.engine().crop_rect.width, 30);
    EXPECT_EQ(window.engine().crop_rect.height, 20);
    EXPECT_EQ(key_at(window, 0, 0), 0);
    EXPECT_EQ(key_at(window, 7, 7), 255);
}

TEST(update_images, thumbnail_sizes_follow_the_preview_shape)
{
    // The picture is fitted into 75 x 50 and fractions are cut off: 4000 x 2000 gives 75 x 37.5,
    // so 37, and 2000 x 3000 gives 33.3 x 50, so 33.
    EXPECT_EQ(strip_thumbnail_size(4000, 2000), QSize(75, 37));
    EXPECT_EQ(strip_thumbnail_size(3000, 2000), QSize(75, 50));
    EXPECT_EQ(strip_thumbnail_size(2000, 3000), QSize(33, 50));

    MainWindow window;
    load_photo(window, subject_photo(80, 40, QRect(10, 10, 20, 20)));
    window.workflow().photo_path = "/photos/day.1/subject.tif";
    window.engine().update_images();
    // The key is the path without its last suffix; the dot in the folder name day.1 must not end
    // it early. The count is asserted first because the [] below would add an empty entry for a
    // missing key.
    ASSERT_EQ(window.workflow().thumbnails.count("/photos/day.1/subject"), 1u);
    EXPECT_EQ(window.workflow().thumbnails["/photos/day.1/subject"].size(), QSize(75, 37));

    // The key the brush record used last gets no entry from a refresh.
    window.workflow().photo_path = "/photos/other.jpg";
    window.workflow().last_brush_thumbnail = "/photos/other";
    window.engine().update_images();
    EXPECT_EQ(window.workflow().thumbnails.count("/photos/other"), 0u);
}

TEST(update_images, mask_shrink_places_the_fixed_inset)
{
    struct row {
        int w, h;
        double x, y, width, height;
    };
    // The expected values fit a start of 0.102 * side - 5 and a length of 0.794 * side + 10, with
    // fractions cut off and the result kept inside the photo. For a side of 500 that is 51 - 5 =
    // 46 and 397 + 10 = 407. For 20 the start would be 2.04 - 5, below 0, and the length 25, more
    // than the photo has.
    const row rows[] = {
        {5000, 4000, 505, 403, 3980, 3186},
        {500, 500, 46, 46, 407, 407},
        {2, 2, 0, 0, 2, 2},      // inset below 2 pixels: the whole photo
        {20, 20, 0, 0, 25 > 20 ? 20 : 25, 20}, // 51 * 0.04 < 5: starts at 0
    };
    for (const row& r : rows) {
        const crop_rectangle c = mask_shrink_rectangle(r.w, r.h);
        EXPECT_EQ(c.x, r.x) << r.w;
        EXPECT_EQ(c.y, r.y) << r.w;
        EXPECT_EQ(c.width, r.width) << r.w;
        EXPECT_EQ(c.height, r.height) << r.w;
    }
    MainWindow window;
    load_photo(window, subject_photo(500, 500, QRect(0, 0, 10, 10)));
    // Set beforehand so that the check below shows mask_shrink clearing the flag, not just a flag
    // that was never set.
    window.engine().crop_placed = true;
    window.engine().mask_shrink();
    EXPECT_FALSE(window.engine().crop_placed);
    EXPECT_EQ(window.engine().crop_rect.x, 46);
    EXPECT_EQ(window.engine().crop_rect.width, 407);
}

TEST(update_images, layers_restart_neutral_when_the_photo_size_changes)
{
    MainWindow window;
    load_photo(window, subject_photo(20, 10, QRect(0, 0, 20, 10)));
    window.engine().update_images();
    // The brush layer is moved away from 127 first. Without this, a layer that simply kept its old
    // contents could pass for a restarted one.
    std::memset(window.engine().brush_layer.data, 0, window.engine().brush_layer.byte_count());
    load_photo(window, subject_photo(25, 12, QRect(0, 0, 5, 5)));
    window.engine().update_images();
    for (auto* layer : {&window.engine().brush_layer, &window.engine().polygon_layer, &window.engine().stain_mask}) {
        ASSERT_EQ(layer->width, 25);
        ASSERT_EQ(layer->height, 12);
        for (unsigned char v : bytes_of(*layer))
            ASSERT_EQ(v, 127);
    }
    EXPECT_EQ(window.engine().preview.width(), 25);
    EXPECT_EQ(key_at(window, 2, 2), 255);
    // Column 20 and row 10 lie just outside the first photo of 20 x 10, so this also shows that
    // the key mask has grown to the new size.
    EXPECT_EQ(key_at(window, 20, 10), 0);
}

TEST(update_images, enlarge_and_blur_of_the_key_mask)
{
    struct row {
        bool in;
        int shrink;
    };
    // With In set, the blur radius is added to the enlargement: 3 + 2 = 5. Without it the
    // enlargement stays 3. The blur itself is 2 in both cases.
    for (const row& r : {row{true, 5}, row{false, 3}}) {
        MainWindow window;
        mask_controls c(window);
        load_photo(window, noisy_photo(41, 33, 5));
        window.engine().update_images();
        // A copy, taken while enlarge and blur are still 0, so it holds the plain key. The second
        // refresh must start from the photo again; working on top of the first mask would fail as
        // soon as a step ran twice.
        auto expected = window.engine().key_mask;
        expected.shrink_from_transparent(r.shrink);
        expected.blur_box(2, true, true);
        c.enlarge.setText("3");
        c.blur.setText("2");
        c.blur_in.setChecked(r.in);
        window.engine().update_images();
        EXPECT_EQ(bytes_of(window.engine().key_mask), bytes_of(expected)) << "In " << r.in;
    }
}

TEST(update_images, both_builds_give_the_same_mask)
{
    // Calling the AVX2 build on a processor without those instructions would end the whole test
    // program, so the test is skipped there.
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2";
    std::vector<std::vector<unsigned char>> masks;
    // Each build gets a window of its own, so neither starts from masks the other has written.
    for (auto kernel : {update_images_sse2, update_images_avx2}) {
        MainWindow window;
        mask_controls c(window);
        c.enlarge.setText("1");
        c.blur.setText("2");
        c.shrink.setChecked(true);
        // 77 is no multiple of 16 or 32, the byte widths of SSE2 and AVX2 registers, so a row does
        // not divide into whole registers and the leftover pixels are compared too.
        load_photo(window, noisy_photo(77, 45, 11));
        window.engine().crop_rect = {3.5, 2.5, 60, 38};
        window.engine().polygons = {polygon_item{{{0.1f, 0.1f}, {0.3f, 0.4f}}, false}};
        auto request = window.engine().default_update_request();
        // The build is called directly on the request, so the test decides which one runs whatever
        // the processor would otherwise be given.
        kernel(*request);
        masks.push_back(bytes_of(window.engine().key_mask));
    }
    EXPECT_EQ(masks[0], masks[1]);
}

TEST(update_images, a_stroke_renews_the_mask_as_a_whole_refresh_would)
{
    // Two windows with the same inputs: one refreshes whole, the other only a
    // stroke's area after a change of the stain layer within that area.
    const QRect stroke(QPoint(20, 12), QPoint(31, 22));
    std::vector<std::vector<unsigned char>> masks;
    for (bool by_stroke : {false, true}) {
        MainWindow window;
        mask_controls c(window);
        // With In set the mask is enlarged by 2 + 3 = 5 and then blurred by 3, so a change in the
        // stain layer shows beyond the stroke's edge. A refresh that renewed only the stroke's own
        // pixels would leave a stale rim and differ from the whole refresh.
        c.enlarge.setText("2");
        c.blur.setText("3");
        c.blur_in.setChecked(true);
        load_photo(window, noisy_photo(90, 60, 21));
        window.engine().polygons = {polygon_item{{{0.5f, 0.1f}, {0.9f, 0.5f}}, false}};
        window.engine().update_images();
        // Even rows get 255 and odd rows 0, so the stroke both adds and removes, with hard edges
        // for the enlargement and the blur to spread.
        for (int y = stroke.top(); y <= stroke.bottom(); ++y)
            std::memset(window.engine().stain_mask.row(y) + stroke.left(), y % 2 ? 0 : 255, static_cast<size_t>(stroke.width()));
        auto request = window.engine().default_update_request();
        // The layers are changed in both windows; only the area of the request differs.
        if (by_stroke)
            request->area = stroke;
        window.engine().update_images(std::move(request));
        masks.push_back(bytes_of(window.engine().key_mask));
    }
    EXPECT_EQ(masks[0], masks[1]);
}

TEST(update_images, the_timer_reports_the_steps_in_order)
{
    MainWindow window;
    mask_controls c(window);
    c.enlarge.setText("1");
    c.blur.setText("1");
    c.auto_correct.setChecked(true);
    load_photo(window, subject_photo(30, 20, QRect(5, 5, 10, 10)));
    window.engine().background = subject_photo(16, 16, QRect(0, 0, 4, 4));
    // The capture starts after the loading and the setup, so their output cannot supply a name
    // before the refresh does.
    std_stream_capture capture;
    window.engine().update_images();
    const QByteArray out = capture.take().out;
    const std::vector<int> p =
        positions(out, {"update_images", "init", "correct_rotation", "update_mask", "update_polygons",
                        "merge_polygon_mask", "remove_stains", "merge_stain_mask", "mask_shrink", "mask_blur",
                        "update background", "image calculation", "border shrink"});
    for (size_t i = 0; i < p.size(); ++i) {
        // A missing name gives -1. The order check alone would not notice this for the first name,
        // as -1 is below any offset that follows.
        EXPECT_GE(p[i], 0) << i;
        if (i > 0) {
            EXPECT_GT(p[i], p[i - 1]) << i;
        }
    }
    EXPECT_FALSE(window.engine().background_changed);
    EXPECT_EQ(window.engine().background_view.width(), 16);
    // 1 << 24 = 16777216 entries, one for each colour of three 8-bit channels.
    EXPECT_EQ(window.engine().desaturation_table.size(), size_t(1) << 24);
}

TEST(update_images, a_smaller_target_runs_only_the_pixel_pass_on_the_masks_it_brings)
{
    MainWindow window;
    load_photo(window, subject_photo(40, 30, QRect(5, 5, 10, 10)));
    window.engine().update_images();
    const auto window_mask = bytes_of(window.engine().key_mask);

    auto small_photo = subject_photo(20, 15, QRect(0, 0, 20, 15));
    keying_members::image_w8 key(20, 15, false), brush(20, 15, false), polygon(20, 15, false), stain(20, 15, false);
    std::memset(key.data, 7, key.byte_count());
    keying_members::image_qt target(20, 15, false);
    auto request = window.engine().default_update_request();
    request->photo = small_photo.to_image_access_argb32();
    // The request holds plain addresses of these local images, so they have to outlive the
    // update_images call that uses them.
    request->key_mask = &key;
    request->brush_layer = &brush;
    request->polygon_layer = &polygon;
    request->stain_mask = &stain;
    request->target = &target;
    request->view_mode = 3;
    std_stream_capture capture;
    window.engine().update_images(std::move(request));
    const QByteArray out = capture.take().out;
    EXPECT_EQ(out.indexOf("update_mask"), -1);
    EXPECT_EQ(out.indexOf("border shrink"), -1);
    EXPECT_GE(out.indexOf("image calculation"), 0);
    // The 7 written above is still there: the brought mask is used as it is and not computed again
    // from the photo. The window's own mask must stay untouched as well.
    EXPECT_EQ(key.data[0], 7);
    EXPECT_EQ(bytes_of(window.engine().key_mask), window_mask);
}

TEST(update_images, background_view_mode_empties_the_target)
{
    MainWindow window;
    load_photo(window, subject_photo(20, 10, QRect(0, 0, 5, 5)));
    window.engine().view_mode = 2;
    // Given a size first, so that isNull below shows the refresh emptying it.
    window.engine().external_image = keying_members::image_qt(4, 4, false);
    window.engine().update_images();
    EXPECT_TRUE(window.engine().preview.isNull());
    EXPECT_TRUE(window.engine().external_image.isNull());
}

namespace {

// The image manipulations panel's shadow controls, switched on with the
// strength, blur and offset of these tests.
struct shadow_controls {
    explicit shadow_controls(MainWindow& w)
    {
        w.shadow_intensity_edit->setText("80");
        w.shadow_blur_edit->setText("200");
        w.shadow_offset_edit->setText("30");
        // Checked last, when the three values are already in place.
        w.shadow_box->setChecked(true);
    }
};

// Whether any pixel outside the subject's rectangle has gained alpha.
bool shadow_outside(const std::vector<uint32_t>& pixels, int width, QRect subject)
{
    // Pixels are stored row by row, so index i is column i % width and row i / width, and the top
    // byte is the alpha. The test is for alpha above 0, not for a change, so it proves a shadow
    // only in a composite that is otherwise clear around the subject.
    for (size_t i = 0; i < pixels.size(); ++i)
        if (!subject.contains(static_cast<int>(i % width), static_cast<int>(i / width)) && (pixels[i] >> 24) > 0)
            return true;
    return false;
}

} // namespace

TEST(update_images, strokes_over_a_shadowed_composite_leave_the_rest_alone)
{
    MainWindow window;
    shadow_controls s(window);
    load_photo(window, subject_photo(90, 70, QRect(25, 10, 30, 40)));
    window.engine().view_mode = 3;
    window.engine().update_images();
    const std::vector<uint32_t> before = pixels_of(window.engine().preview);
    // The shadow is there: pixels below the subject gained alpha.
    EXPECT_TRUE(shadow_outside(before, 90, QRect(25, 10, 30, 40)));

    QRegion painted;
    for (int i = 0; i < 20; ++i) {
        // The strokes wander over the subject's lower part and the shadow. x is at most 20 + 44 +
        // 4 = 68 and y at most 30 + 29 + 3 = 62, so the writes stay inside the 90 x 70 layer.
        const QRect stroke(20 + (i * 7) % 45, 30 + (i * 5) % 30, 5, 4);
        for (int y = stroke.top(); y <= stroke.bottom(); ++y)
            std::memset(window.engine().brush_layer.row(y) + stroke.left(), i % 2 ? 0 : 255, static_cast<size_t>(stroke.width()));
        auto request = window.engine().default_update_request();
        // Limited to the stroke, so the shadow elsewhere must be neither drawn a second time nor
        // lost.
        request->area = stroke;
        window.engine().update_images(std::move(request));
        painted += stroke;
    }
    const std::vector<uint32_t> after = pixels_of(window.engine().preview);
    // A stroke need not change every pixel it covers, so inside the strokes only the sum counts.
    // It must be above 0, or refreshes that did nothing would pass.
    int changed_inside = 0;
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 90; ++x) {
            const size_t i = static_cast<size_t>(y) * 90 + static_cast<size_t>(x);
            if (painted.contains(QPoint(x, y)))
                changed_inside += after[i] != before[i];
            else
                ASSERT_EQ(after[i], before[i]) << x << "," << y;
        }
    EXPECT_GT(changed_inside, 0);

    // The end of the strokes (a whole refresh) gives what a fresh window gives.
    window.engine().update_images();
    MainWindow fresh;
    shadow_controls fresh_shadow(fresh);
    load_photo(fresh, subject_photo(90, 70, QRect(25, 10, 30, 40)));
    // Copied after loading and before the first refresh; its size already matches the photo, so
    // the refresh keeps it instead of restarting it at 127.
    fresh.engine().brush_layer = window.engine().brush_layer;
    fresh.engine().view_mode = 3;
    fresh.engine().update_images();
    EXPECT_EQ(pixels_of(window.engine().preview), pixels_of(fresh.engine().preview));
}

TEST(update_images, a_save_from_the_background_view_keeps_the_shadow)
{
    std::vector<std::vector<uint32_t>> saved;
    for (int mode : {3, 2}) {
        MainWindow window;
        shadow_controls s(window);
        load_photo(window, subject_photo(60, 50, QRect(20, 5, 20, 30)));
        window.engine().view_mode = mode;
        window.engine().update_images();
        // In mode 2 there is no preview, so the save cannot borrow anything from one and has to
        // get the shadow by itself.
        EXPECT_EQ(window.engine().preview.isNull(), mode == 2);
        // What a save asks for: its own target of the photo's size, composite mode.
        keying_members::image_qt target(60, 50, true);
        auto request = window.engine().default_update_request();
        request->area = QRect(0, 0, 60, 50);
        request->target = &target;
        request->overlays = false;
        request->view_mode = 3;
        window.engine().update_images(std::move(request));
        saved.push_back(pixels_of(target));
    }
    EXPECT_EQ(saved[0], saved[1]);
    // Equal results could also mean that both lack the shadow, so its presence is checked
    // separately.
    EXPECT_TRUE(shadow_outside(saved[1], 60, QRect(20, 5, 20, 30)));
}
