/*
 * Checks the bounds and the painted pixels of the graphics items behind the main and the external
 * view in view modes 0 to 4. Each test builds its own views_window, hands it photo, background and
 * engine images, switches the mode, and then reads boundingRect() or samples a rendering with one
 * pixel per scene unit. Engine state such as preview, view_image, crop_rect and the subject points
 * is written directly before painting. The overlay test also grabs the real viewport, since there
 * the two views must differ.
 */
#include "views_fixture.h"
#include <QCheckBox>
#include <gtest/gtest.h>

using kiv_test::views_window;

namespace {

// Black is also what a rendering holds where the item paints nothing, so a test looking for paint
// has to use another colour.
constexpr QRgb red = 0xffff0000u, blue = 0xff0000ffu, grey = 0xff7f7f7fu, black = 0xff000000u;

TEST(scene_image, bounding_rectangle_follows_the_view_mode_and_the_images)
{
    struct row {
        int mode;
        bool photo, background, output;
        unsigned char background_type;
        QRectF expected;
    };
    // The background type matters in mode 3 only with a background present: type 3 gives its 80 x
    // 60, type 0 the photo's 40 x 30. Mode 2 without a background has a 160 x 80 placeholder
    // centred on the origin, and mode 4 goes by the output image alone, falling to 1 x 1 without
    // one.
    const row rows[] = {
        {0, false, false, false, 0, {0, 0, 1, 1}},
        {1, false, false, false, 0, {0, 0, 1, 1}},
        {0, true, true, false, 3, {0, 0, 40, 30}},
        {1, true, false, false, 0, {0, 0, 40, 30}},
        {2, true, false, false, 0, {-80, -40, 160, 80}},
        {2, true, true, false, 0, {0, 0, 80, 60}},
        {3, true, true, false, 0, {0, 0, 40, 30}},
        {3, true, true, false, 3, {0, 0, 80, 60}},
        {3, true, false, false, 3, {0, 0, 40, 30}},
        {4, true, false, false, 0, {0, 0, 1, 1}},
        {4, true, false, true, 0, {0, 0, 50, 20}},
    };
    // A new window for each row keeps the images of one row from deciding the bounds of the next.
    for (const row& r : rows) {
        views_window v;
        if (r.photo)
            v.photo(40, 30, red, red);
        if (r.background)
            v.background(80, 60, blue);
        if (r.output)
            v.window.engine().view_image = keying_members::image_qt(50, 20, kiv::pixel_argb(red));
        else
            v.window.engine().view_image = keying_members::image_qt();
        v.window.main_view->background_type = r.background_type;
        v.view_mode(r.mode);
        EXPECT_EQ(v.window.main_item->boundingRect(), r.expected)
            << "mode " << r.mode << " photo " << r.photo << " background " << r.background;
        EXPECT_EQ(v.window.external_item->boundingRect(), r.expected);
    }
}

TEST(scene_image, each_view_mode_paints_its_image)
{
    views_window v;
    v.photo(20, 10, 0xff00ff00u, red);
    v.background(30, 16, blue);
    v.window.engine().view_image = keying_members::image_qt(12, 8, kiv::pixel_argb(grey));
    struct row {
        int mode;
        kiv::pixel_argb preview;
        QPoint at;
        QRgb expected;
    };
    // Most points are the last pixel of the image expected there, such as (29, 15) in the 30 x 16
    // background, so a wrong size shows as well as a wrong image. In modes 2 and 4 the preview is
    // red, which would give it away if it were painted instead.
    const row rows[] = {
        {0, red, {5, 5}, red},          // the photo view's refreshed image
        {1, grey, {19, 9}, grey},       // the mask view's grey
        {2, red, {29, 15}, blue},       // the background as shown
        {3, 0xff00ffffu, {0, 0}, 0xff00ffffu},
        {4, red, {11, 7}, grey},        // the output view's own image
        {4, red, {12, 8}, black},       // nothing beyond it
    };
    for (const row& r : rows) {
        v.window.engine().preview = keying_members::image_qt(20, 10, r.preview);
        v.view_mode(r.mode);
        const QImage shot = kiv_test::render_item(v.window.main_item, QRectF(0, 0, 40, 20));
        EXPECT_EQ(shot.pixel(r.at), r.expected) << "mode " << r.mode;
    }
}

// The scale is the photo's width as a share of the background's: 0.5 of 400 is 200 pixels, and the
// height follows as 100. Shifted by (100, 50), the photo covers x 100 to 299 and y 50 to 149.
TEST(scene_image, composite_places_the_photo_by_its_scale_and_shift_over_the_background)
{
    views_window v;
    v.photo(200, 100, red, red);
    v.background(400, 200, blue);
    v.window.main_view->background_type = 3;
    v.view_mode(3);
    for (scene_image* item : {v.window.main_item, v.window.external_item}) {
        item->photo_scale = 0.5f;
        item->photo_shift = QPoint(100, 50);
    }
    // Only the offset update makes the item paint with the new shift.
    const QImage before = kiv_test::render_item(v.window.main_item, QRectF(0, 0, 400, 200));
    // The photo still starts at the origin here, although photo_shift already holds (100, 50).
    EXPECT_EQ(before.pixel(0, 0), red);
    v.window.update_photo_offset();
    const QImage shot = kiv_test::render_item(v.window.main_item, QRectF(0, 0, 400, 200));
    kiv_test::save_screenshot(shot, "scene_image.composite_places_the_photo");
    // Half as wide as the background, corner at background pixel (100, 50).
    const std::pair<QPoint, QRgb> table[] = {{{99, 49}, blue},   {{100, 50}, red},  {{299, 149}, red},
                                             {{300, 149}, blue}, {{299, 150}, blue}, {{399, 199}, blue}};
    // The points come from both sides of the photo's edges: (299, 149) is its last pixel, (300,
    // 149) and (299, 150) are the first ones past it.
    for (const auto& [at, colour] : table)
        EXPECT_EQ(shot.pixel(at), colour) << at.x() << "," << at.y();
    // The result is the background's area in photo pixels. One photo pixel equals one background
    // pixel at this scale, so the shift is simply negated and the size stays 400 x 200.
    EXPECT_EQ(photo_placement_source(200, 100, 400, 200, 0.5f, {100, 50}), QRect(-100, -50, 400, 200));
}

TEST(scene_image, placeholder_card_stays_inside_the_bounding_rectangle)
{
    views_window v;
    v.view_mode(2);
    const QRectF bounds = v.window.main_item->boundingRect();
    // The rendered area reaches 40 units past the card's bounds at the left and right and 20 above
    // and below, so paint that spills over is caught.
    const QImage shot = kiv_test::render_item(v.window.main_item, QRectF(-120, -60, 240, 120));
    kiv_test::save_screenshot(shot, "scene_image.placeholder_card");
    bool inside_painted = false;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            // The half moves to the pixel's centre: column 39 lies at -80.5, outside the bounds,
            // and column 40 at -79.5, inside.
            const QPointF p(x - 120 + 0.5, y - 60 + 0.5);
            if (shot.pixel(x, y) == black)
                continue;
            EXPECT_TRUE(bounds.contains(p)) << p.x() << "," << p.y();
            inside_painted = true;
            // One stray pixel is enough; going on could report thousands.
            if (!bounds.contains(p))
                return;
        }
    // Without this check a card that paints nothing would pass.
    EXPECT_TRUE(inside_painted);
}

// Overlays in the main view only, and with the pen rules of each mode.
TEST(scene_image, crop_frame_and_subject_box_only_in_the_main_view)
{
    views_window v;
    // The mask panel's crop frame and the save panel's subject box, shown.
    v.window.shrink_mask_box->setChecked(true);
    v.window.show_subject_box_button->setChecked(true);
    // On an all-black photo, red or blue in the grab can only come from an overlay.
    v.photo(60, 40, black, black);
    v.window.engine().crop_rect = {10, 10, 30, 20};
    v.window.engine().subject_box = QRect(20, 15, 10, 10);
    v.window.main_view->resize(200, 200);
    v.window.zoom(100);
    v.window.fit(false);
    // The middle of the 60 x 40 photo is centred so that both sampled points fall inside the
    // viewport.
    v.window.main_view->centerOn(30, 20);

    struct row {
        int mode;
        int bottom_x; // -1: no subject found
        bool box_expected;
    };
    // Mode 0 shows the subject box even when no subject was found; modes 1 and 3 show it only when
    // one was.
    const row rows[] = {{0, -1, true}, {1, -1, false}, {1, 30, true}, {3, -1, false}, {3, 30, true}};
    for (const row& r : rows) {
        v.view_mode(r.mode);
        v.window.engine().subject_points[3] = {r.bottom_x, 24};
        const QImage main = v.window.main_view->viewport()->grab().toImage();
        // Both samples lie on a left edge: (10, 25) on the crop frame's, (20, 20) on the subject
        // box's.
        const QPoint crop_corner = v.window.main_view->mapFromScene(QPointF(10, 25));
        const QPoint box_edge = v.window.main_view->mapFromScene(QPointF(20, 20));
        EXPECT_EQ(qRed(main.pixel(crop_corner)) > 100, true) << "mode " << r.mode;
        EXPECT_EQ(qBlue(main.pixel(box_edge)) > 100, r.box_expected) << "mode " << r.mode;
        // The same scene points must stay exactly black here, with both overlays still switched
        // on.
        const QImage external = kiv_test::render_item(v.window.external_item, QRectF(0, 0, 60, 40));
        EXPECT_EQ(external.pixel(10, 25), black);
        EXPECT_EQ(external.pixel(20, 20), black);
    }
}

} // namespace
