/*
 * Drives the window's main, navigation and external graphics views and checks what they end up
 * showing, by reading back the transform, the scene rectangle or grabbed pixels. Tests build their
 * own views_window, so settings, photo and zoom don't carry over between them. Input goes straight
 * to a viewport with sendEvent, which returns after the view has handled it, so results can be
 * checked on the next line; the external view's first fit is the exception and needs the event
 * loop. Grid settings must be written before init_background, which makes the checker tile from
 * them.
 */
#include "support/event_wait.h"
#include "views_fixture.h"
#include <QApplication>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using kiv_test::views_window;

namespace {

constexpr QRgb red = 0xffff0000u, white = 0xffffffffu;

// Mouse input of a graphics view arrives at its viewport, so the event goes there and `at` is in
// viewport pixels. `dy` is in eighths of a degree: 120 is one notch of a common wheel, and a
// positive value turns away from the user.
void wheel(QGraphicsView* view, int dy, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           Qt::MouseButtons buttons = Qt::NoButton)
{
    // The pixel delta stays null, so the angle delta alone carries the step.
    QWheelEvent event(QPointF(at), view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, dy), buttons, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &event);
}

// m11 is the horizontal scale, 1.0 for 100 %. It equals the zoom as long as the view is neither
// rotated nor sheared.
double zoom_of(const QGraphicsView* view)
{
    return view->transform().m11();
}

TEST(main_window_zoom, inputs_outside_the_range_give_100_percent)
{
    views_window v;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<float, double> table[] = {{0, 1},     {20000, 1},   {nan, 1},      {inf, 1},  {-inf, 1},
                                              {-50, 1},   {0.01f, 1},   {0.02f, 0.0002}, {50, 0.5}, {10000, 100}};
    int readouts = 0;
    v.window.zoom_readout_hook = [&readouts] { ++readouts; };
    for (const auto& [percent, m] : table) {
        // Scale 3 is expected by no row, so a zoom() that did nothing would fail instead of
        // passing on the previous row's result.
        v.window.main_view->setTransform(QTransform::fromScale(3, 3));
        v.window.zoom(percent);
        EXPECT_NEAR(v.window.main_view->transform().m11(), m, 1e-6) << percent;
        EXPECT_NEAR(v.window.main_view->transform().m22(), m, 1e-6) << percent;
    }
    EXPECT_GT(readouts, 0);
}

TEST(main_window_fit, fit_is_held_between_10_and_10000_percent)
{
    // Unlimited, 100000 x 1 would fit at 400 / 100000 = 0.004 and is held at 0.1; 2 x 2 would fit
    // at about 300 / 2 = 150 and is held at 100. The -1 marks the row checked against a range,
    // since the frame takes a few pixels.
    const std::pair<QSize, double> table[] = {{{100000, 1}, 0.1}, {{2, 2}, 100}, {{400, 300}, -1}};
    for (const auto& [size, expected] : table) {
        views_window v;
        v.photo(size.width(), size.height(), red, red);
        v.window.fit(true);
        const double m = zoom_of(v.window.main_view);
        if (expected > 0)
            EXPECT_NEAR(m, expected, 1e-9) << size.width();
        else
            EXPECT_TRUE(m > 0.5 && m < 1.01) << m; // 400 x 300 into a 400 x 300 view, less the frame
        // Scene rectangles are in photo pixels, so they keep the photo's size even where the zoom
        // was held at a limit.
        EXPECT_EQ(v.window.main_view->sceneRect(), QRectF(QPointF(0, 0), QSizeF(size)));
        EXPECT_EQ(v.window.navigation_view->sceneRect(), QRectF(QPointF(0, 0), QSizeF(size)));
    }
}

TEST(main_view, wheel_steps_zoom_by_the_speed_setting_within_the_limits)
{
    struct row {
        int speed, dy;
        float factor;
    };
    // The first, third and last rows fit 1 + dy * speed / 60000: speed 1000 gives 1 + 2 = 3. Speed
    // 6000 would give 13, and 1000 backwards would give -1, which would mirror the view; both get
    // the plain 1.2 or 0.8 step instead.
    const row factors[] = {{100, 120, 1.2f}, {100, -120, 0.8f}, {1000, 120, 3.0f},
                           {6000, 120, 1.2f}, {1000, -120, 0.8f}, {0, 120, 1.0f}};
    for (const row& r : factors)
        EXPECT_FLOAT_EQ(view_zoom::wheel_factor(r.dy, r.speed), r.factor) << r.speed << " " << r.dy;

    views_window v;
    v.photo(400, 200, red, red);
    v.window.zoom(100);
    int hooks = 0;
    v.window.main_view->zoom_hook = [&hooks] { ++hooks; };
    wheel(v.window.main_view, 120, QPoint(100, 100));
    EXPECT_NEAR(zoom_of(v.window.main_view), 1.2, 1e-6);
    EXPECT_EQ(hooks, 1);
    // Zooming out stops where the longer side is 100 view pixels; in, at 10000 %.
    for (int i = 0; i < 40; ++i)
        wheel(v.window.main_view, -120, QPoint(100, 100));
    // 100 / 400 = 0.25. Seven steps of 0.8 lead from 1.2 to about 0.252; the eighth would give
    // 0.201 and lands on the limit itself, hence the tight tolerance.
    EXPECT_NEAR(zoom_of(v.window.main_view), 0.25, 1e-9);
    // From 0.25 to 100 takes 33 steps of 1.2, so 60 leave plenty that must not go past the limit.
    for (int i = 0; i < 60; ++i)
        wheel(v.window.main_view, 120, QPoint(100, 100));
    EXPECT_NEAR(zoom_of(v.window.main_view), 100, 1e-9);
    // Without a photo the least zoom is 0.1 %.
    v.window.engine().photo = keying_members::image_photo();
    // The engine's photo and its working photo are both emptied, so no longer side is left to set
    // the limit. From 100 down to 0.001 takes 52 steps of 0.8.
    v.window.engine().set_working_photo(keying_members::image_photo());
    for (int i = 0; i < 80; ++i)
        wheel(v.window.main_view, -120, QPoint(100, 100));
    EXPECT_NEAR(zoom_of(v.window.main_view), 0.001, 1e-9);
}

TEST(main_view, wheel_keeps_the_scene_point_under_the_mouse)
{
    views_window v;
    v.photo(2000, 1000, red, red);
    v.window.fit(false);
    v.window.zoom(100);
    // The middle of a photo much larger than the view leaves room to scroll in each direction, so
    // the scene's edges can't shift the point.
    v.window.main_view->centerOn(1000, 500);
    const QPoint mouse(150, 100);
    const QPointF before = v.window.main_view->mapToScene(mouse);
    wheel(v.window.main_view, 120, mouse);
    const QPointF after = v.window.main_view->mapToScene(mouse);
    // The mouse is about 50 pixels from the view's centre on both axes. Zooming about the centre
    // would move the point by 50 - 50 / 1.2 = 8.3, so a tolerance of 6 allows for rounding but
    // still catches that.
    EXPECT_LT(std::abs(after.x() - before.x()), 6);
    EXPECT_LT(std::abs(after.y() - before.y()), 6);
}

TEST(main_view, ctrl_wheel_over_an_image_background_scales_the_photo_not_the_view)
{
    views_window v;
    v.photo(400, 200, red, red);
    v.background(800, 400, 0xff0000ffu);
    v.window.main_view->background_type = 3;
    v.window.zoom(100);
    struct row {
        int mode;
        Qt::KeyboardModifiers modifiers;
        Qt::MouseButtons buttons;
        bool scales;
    };
    // Ctrl or a held right button diverts the wheel to the photo's scale, but in mode 3 alone
    // here: the last row holds Ctrl in mode 0 and still zooms the view.
    const row rows[] = {{3, Qt::ControlModifier, Qt::NoButton, true},
                        {3, Qt::NoModifier, Qt::RightButton, true},
                        {3, Qt::NoModifier, Qt::NoButton, false},
                        {0, Qt::ControlModifier, Qt::NoButton, false}};
    for (const row& r : rows) {
        v.view_mode(r.mode);
        // The previous row changed either the zoom or the photo scale, so both start again from 1.
        v.window.zoom(100);
        v.window.set_photo_scale(1.0f);
        wheel(v.window.main_view, 120, QPoint(50, 50), r.modifiers, r.buttons);
        if (r.scales) {
            EXPECT_NEAR(v.window.main_item->photo_scale, 1.1f, 1e-6);
            // The event went to the main view, yet the external view's item must take the same
            // scale or the two would show different composites.
            EXPECT_NEAR(v.window.external_item->photo_scale, 1.1f, 1e-6);
            EXPECT_NEAR(zoom_of(v.window.main_view), 1.0, 1e-9);
        } else {
            EXPECT_FLOAT_EQ(v.window.main_item->photo_scale, 1.0f);
            EXPECT_NEAR(zoom_of(v.window.main_view), 1.2, 1e-6);
        }
    }
}

TEST(main_view, checker_tile_comes_from_the_grid_settings)
{
    struct row {
        QVariant size;
        int side;
    };
    // The tile holds two squares by two, so its side is twice the setting. The invalid QVariant
    // stands for an absent key and gives the default of 20; zero, negative and non-numeric sizes
    // give an empty tile.
    const row rows[] = {{20, 40}, {3, 6}, {0, 0}, {-4, 0}, {QVariant(), 40}, {"junk", 0}};
    for (const row& r : rows) {
        views_window v;
        v.window.settings.setValue("settings_grid_color_1", 0xFF102030u);
        v.window.settings.setValue("settings_grid_color_2", 0xFFA0B0C0u);
        if (r.size.isValid())
            v.window.settings.setValue("settings_grid_size", r.size);
        else
            v.window.settings.remove("settings_grid_size");
        v.window.main_view->init_background();
        const QImage& tile = v.window.main_view->checker_tile();
        // ASSERT leaves the test here, because the pixel reads below would fall outside a tile of
        // another size.
        ASSERT_EQ(tile.width(), r.side) << r.size.toString().toStdString();
        if (r.side == 0)
            continue;
        // For side 40, s is 20: (0, 0), (19, 19) and (20, 20) have the first colour, (20, 0) and
        // (0, 20) the second.
        const int s = r.side / 2;
        EXPECT_EQ(tile.pixel(0, 0), 0xFF102030u);
        EXPECT_EQ(tile.pixel(s - 1, s - 1), 0xFF102030u);
        EXPECT_EQ(tile.pixel(s, 0), 0xFFA0B0C0u);
        EXPECT_EQ(tile.pixel(0, s), 0xFFA0B0C0u);
        EXPECT_EQ(tile.pixel(s, s), 0xFF102030u);
    }
}

TEST(main_view, background_under_the_image_in_view_pixels)
{
    views_window v;
    v.window.settings.setValue("settings_grid_size", 10);
    v.window.settings.setValue("settings_grid_color_1", 0xFF808080u);
    v.window.settings.setValue("settings_grid_color_2", 0xFFFFFFFFu);
    v.window.main_view->init_background();
    // A fully transparent composite over the checkerboard, then over white.
    v.photo(300, 200, red, 0x00000000u);
    v.view_mode(3);
    v.window.fit(false);
    // At 200 % the 300 x 200 photo measures 600 x 400 and covers the whole view, so the pixels
    // read below lie over the photo.
    v.window.zoom(200);
    QImage shot = v.window.main_view->viewport()->grab().toImage();
    kiv_test::save_screenshot(shot, "main_view.background_under_the_image");
    // The squares keep their 10 view pixels at 200 %.
    EXPECT_EQ(shot.pixel(5, 5), 0xFF808080u);
    EXPECT_EQ(shot.pixel(15, 5), 0xFFFFFFFFu);
    EXPECT_EQ(shot.pixel(15, 15), 0xFF808080u);
    // The type is read on painting: a new grab is enough, with no init_background in between.
    v.window.main_view->background_type = 1;
    shot = v.window.main_view->viewport()->grab().toImage();
    EXPECT_EQ(shot.pixel(5, 5), white);
    EXPECT_EQ(shot.pixel(15, 5), white);
    v.window.main_view->background_type = 2;
    shot = v.window.main_view->viewport()->grab().toImage();
    EXPECT_EQ(shot.pixel(15, 5), 0xff000000u);
}

TEST(main_window_scene_rect, same_rectangle_twice_leaves_the_view_alone_and_a_smaller_one_keeps_the_part)
{
    views_window v;
    v.window.set_main_scene_rect(QRectF(0, 0, 4000, 3000));
    v.window.zoom(50);
    v.window.main_view->centerOn(1000, 1000);
    const QTransform t = v.window.main_view->transform();
    const QPointF centre = v.window.main_view->mapToScene(v.window.main_view->viewport()->rect().center());
    v.window.set_main_scene_rect(QRectF(0, 0, 4000, 3000));
    // Exact equality, since even refitting to the same rectangle could shift the view by rounding.
    EXPECT_EQ(v.window.main_view->transform(), t);
    EXPECT_EQ(v.window.main_view->mapToScene(v.window.main_view->viewport()->rect().center()), centre);

    // Half the size: the visible area's coordinates halve, the zoom doubles.
    v.window.set_main_scene_rect(QRectF(0, 0, 2000, 1500));
    EXPECT_EQ(v.window.main_view->sceneRect(), QRectF(0, 0, 2000, 1500));
    // At 50 % a view about 400 wide shows 800 scene units. Halved, that is 400, which fills the
    // view at 100 %. Refitting to whole pixels needs the tolerance.
    EXPECT_NEAR(zoom_of(v.window.main_view), 1.0, 0.03);
    const QPointF half = v.window.main_view->mapToScene(v.window.main_view->viewport()->rect().center());
    EXPECT_NEAR(half.x(), centre.x() / 2, 4);
    EXPECT_NEAR(half.y(), centre.y() / 2, 4);
}

TEST(navigation_view, click_and_drag_centre_the_main_view)
{
    views_window v;
    v.photo(1000, 800, red, red);
    v.window.fit(false);
    v.window.zoom(100);
    // The fit comes before mapFromScene, which uses the transform of the moment; a later fit would
    // put the click on another scene point.
    v.window.navigation_view->fit();
    auto* nav = v.window.navigation_view;
    auto centre_of_main = [&] {
        return v.window.main_view->mapToScene(v.window.main_view->viewport()->rect().center());
    };
    // Both targets lie far enough from the photo's edges for a 400 x 300 view to centre on them;
    // nearer the edge the scroll range would stop it short.
    const QPoint click = nav->mapFromScene(QPointF(600, 500));
    QMouseEvent press(QEvent::MouseButtonPress, click, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(nav->viewport(), &press);
    EXPECT_NEAR(centre_of_main().x(), 600, 4);
    EXPECT_NEAR(centre_of_main().y(), 500, 4);

    const QPoint to = nav->mapFromScene(QPointF(400, 300));
    // A move with no button held must not pan; the drag below goes to the same place, so the held
    // button is the difference.
    QMouseEvent idle(QEvent::MouseMove, to, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(nav->viewport(), &idle);
    EXPECT_NEAR(centre_of_main().x(), 600, 4);
    QMouseEvent drag(QEvent::MouseMove, to, Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(nav->viewport(), &drag);
    EXPECT_NEAR(centre_of_main().x(), 400, 4);
    EXPECT_NEAR(centre_of_main().y(), 300, 4);

    const QImage shot = nav->viewport()->grab().toImage();
    kiv_test::save_screenshot(shot, "navigation_view.frame");
}

TEST(external_view, opens_at_800_by_600_and_fits_after_1_ms)
{
    views_window v;
    v.photo(400, 100, red, red);
    auto* external = v.window.external_view;
    EXPECT_EQ(external->size(), QSize(800, 600));
    EXPECT_FALSE(external->isVisible());
    external->show();
    // The fit runs from the event loop after show(), and the scene rectangle taking the photo's
    // size is the sign that it has.
    ASSERT_TRUE(kiv_test::wait_for([&] { return external->sceneRect() == QRectF(0, 0, 400, 100); }));
    // The width decides: 800 / 400 = 2, against 600 / 100 = 6 for the height. Resized to 400 wide
    // it is 400 / 400 = 1, with no wait because a visible widget handles its resize at once.
    EXPECT_NEAR(external->transform().m11(), 2.0, 0.05);
    external->resize(400, 600);
    EXPECT_NEAR(external->transform().m11(), 1.0, 0.05);
}

TEST(external_view, painting_never_changes_the_main_view)
{
    views_window v;
    v.view_mode(2); // no background: the placeholder card
    v.window.zoom(250);
    const QImage external = v.window.external_view->viewport()->grab().toImage();
    kiv_test::save_screenshot(external, "external_view.placeholder");
    // Checked before the main view is painted, as that painting resets the zoom.
    EXPECT_NEAR(zoom_of(v.window.main_view), 2.5, 1e-9);
    // The main view itself falls back to 100 %.
    v.window.main_view->viewport()->grab();
    EXPECT_NEAR(zoom_of(v.window.main_view), 1.0, 1e-9);
}

TEST(external_view, image_background_without_checkerboard_transparent_type_with_it)
{
    views_window v;
    v.window.settings.setValue("settings_grid_size", 20);
    v.window.main_view->init_background();
    v.photo(80, 60, red, 0x00000000u);
    v.view_mode(1);
    v.window.external_view->show();
    // Fitted directly, so the test needn't wait for the deferred fit.
    v.window.external_view->fit();
    v.window.main_view->background_type = 0;
    QImage shot = v.window.external_view->viewport()->grab().toImage();
    const QPoint middle = v.window.external_view->mapFromScene(QPointF(40, 30));
    // 20 view pixels are one square, so the two points fall on neighbouring squares. The photo is
    // enlarged about ten times, so both still lie on it.
    const QRgb a = shot.pixel(middle), b = shot.pixel(middle + QPoint(20, 0));
    EXPECT_NE(a, b); // two squares of the checkerboard
    // Set on the main view but checked in the external one, which follows the main view's
    // background type.
    v.window.main_view->background_type = 3;
    shot = v.window.external_view->viewport()->grab().toImage();
    EXPECT_EQ(shot.pixel(middle), shot.pixel(middle + QPoint(20, 0)));
}

} // namespace
