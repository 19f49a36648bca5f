// The main view's mouse tools driven with synthesised mouse events on a small photo.
#include "kiv/widgets/dial.h"
#include "support/event_wait.h"
#include "views_fixture.h"
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>
#include <QCursor>
#include <QAbstractButton>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr QRgb red = 0xffff0000u;

// A window with the view tools of the mask and image-manipulation panels:
// the tools are chosen and their fields set through the panels' own controls.
struct tools_window : kiv_test::views_window {
    QButtonGroup& group{*window.tool_group};
    QLineEdit& smoothness{*window.brush_smoothness_edit};
    QLabel& smoothness_label{*window.brush_smoothness_label};
    QAbstractButton& shrink{*window.shrink_mask_box};
    QAbstractButton& aspect{*window.aspect_ratio_box};
    QLineEdit& numerator{*window.aspect_numerator_edit};
    QLineEdit& denominator{*window.aspect_denominator_edit};
    kiv_dial& dial{*static_cast<kiv_dial*>(window.rotation_dial)};

    tools_window()
    {
        EXPECT_EQ(smoothness.text(), "5");
        EXPECT_EQ(numerator.text() + ":" + denominator.text(), "4:3");
        photo(120, 100, red, red);
        window.engine().update_images();
        window.fit(false);
        window.zoom(100);
        window.main_view->centerOn(60, 50);
    }

    // As a person chooses a tool: a click on it (the others go off), or on
    // the checked one to leave the tools (id -1).
    void tool(int id)
    {
        if (id >= 0) {
            if (!group.button(id)->isChecked())
                group.button(id)->click();
            return;
        }
        for (QAbstractButton* b : group.buttons())
            if (b->isChecked())
                b->click();
    }

    QPoint at(QPointF scene) const { return window.main_view->mapFromScene(scene); }

    void send(QEvent::Type type, QPointF scene, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, at(scene), button, buttons, modifiers);
        QApplication::sendEvent(window.main_view->viewport(), &event);
    }
    void press(QPointF scene, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        send(QEvent::MouseButtonPress, scene, button, button, modifiers);
    }
    void release(QPointF scene, Qt::MouseButton button = Qt::LeftButton)
    {
        send(QEvent::MouseButtonRelease, scene, button, Qt::NoButton);
    }
    void click(QPointF scene, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        press(scene, button, modifiers);
        release(scene, button);
    }
    void drag_to(QPointF scene, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        send(QEvent::MouseMove, scene, Qt::NoButton, Qt::LeftButton, modifiers);
    }

    unsigned char brush(int x, int y) const
    {
        return window.engine().brush_layer.data[static_cast<size_t>(y) * window.engine().brush_layer.width + x];
    }
    void fill_brush(unsigned char v)
    {
        std::memset(window.engine().brush_layer.data, v, static_cast<size_t>(window.engine().brush_layer.width) * window.engine().brush_layer.height);
    }
};

TEST(main_view_brush, radius_follows_the_zoom_and_a_dot_writes_the_tool_value_inside_it_only)
{
    struct row {
        int tool;
        double zoom;
        unsigned char value;
        int radius;
    };
    const row rows[] = {{0, 100, 0, 20}, {1, 100, 255, 20}, {2, 100, 127, 20}, {1, 400, 255, 5}};
    for (const row& r : rows) {
        tools_window t;
        t.tool(r.tool);
        t.window.zoom(static_cast<float>(r.zoom));
        t.window.main_view->centerOn(60, 50);
        t.fill_brush(200);
        t.window.workflow().brush_modified = false;
        t.press({60, 50});
        EXPECT_TRUE(t.window.workflow().brush_modified);
        EXPECT_FALSE(t.window.main_view->refresh_pending); // the partial refresh ran
        EXPECT_EQ(t.window.main_view->dirty_rect, QRect(QPoint(60 - r.radius, 50 - r.radius), QPoint(60 + r.radius, 50 + r.radius)));
        EXPECT_FLOAT_EQ(t.window.main_view->previous_radius, static_cast<float>(r.radius));
        t.release({60, 50});
        EXPECT_EQ(t.brush(60, 50), r.value) << "tool " << r.tool;
        EXPECT_EQ(t.brush(60 + r.radius / 2, 50), r.value) << "tool " << r.tool;
        EXPECT_EQ(t.brush(60 + r.radius + 2, 50), 200) << "tool " << r.tool;
        EXPECT_EQ(t.brush(60, 50 - r.radius - 2), 200) << "tool " << r.tool;
    }
}

TEST(main_view_brush, hardness_follows_the_smoothness_and_the_label_turns_red_once)
{
    tools_window t;
    t.tool(1);
    t.press({60, 50});
    t.release({60, 50});
    EXPECT_FLOAT_EQ(t.window.main_view->previous_hardness, 35.0f / 40);
    t.smoothness.setText("50");
    t.press({60, 50});
    t.release({60, 50});
    EXPECT_FLOAT_EQ(t.window.main_view->previous_hardness, 2.0f / 40);
    t.window.main_view->viewport()->grab();
    const QString red_sheet = t.smoothness_label.styleSheet();
    EXPECT_TRUE(red_sheet.startsWith("*{color:rgb(255,64,64);}"));
    // Repaints with the same state leave the style sheet alone.
    int changes = 0;
    struct watcher : QObject {
        int* count;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::StyleChange)
                ++*count;
            return false;
        }
    } filter;
    filter.count = &changes;
    t.smoothness_label.installEventFilter(&filter);
    for (int i = 0; i < 3; ++i)
        t.window.main_view->viewport()->grab();
    EXPECT_EQ(changes, 0);
    t.smoothness.setText("5");
    t.window.main_view->viewport()->grab();
    EXPECT_TRUE(t.smoothness_label.styleSheet().startsWith("*{color:rgb(150,150,150);}"));
}

TEST(main_view_brush, stroke_moves_paint_between_points_and_shift_continues_with_ctrl_snapping)
{
    tools_window t;
    t.tool(1);
    t.fill_brush(127);
    // A drag paints along the way.
    t.press({20, 20});
    t.drag_to({40, 20});
    t.drag_to({60, 20});
    t.release({60, 20});
    EXPECT_EQ(t.brush(50, 20), 255);
    EXPECT_EQ(t.window.main_view->last_stroke_point, QPointF(60, 20));
    EXPECT_EQ(t.window.main_view->previous_start, QPointF(40, 20));

    // Shift: a straight segment from the last stroke's end.
    t.fill_brush(127);
    t.window.zoom(400);
    t.window.main_view->centerOn(60, 50);
    t.tool(0);
    t.click({60, 40}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(t.brush(60, 30), 0);  // on the segment from (60, 20)
    EXPECT_EQ(t.brush(50, 30), 127); // beside it (radius 5)

    // Shift+Ctrl: the end snaps to 15-degree steps around the start.
    t.click({69, 47}, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
    const QPointF end = t.window.main_view->last_stroke_point;
    EXPECT_EQ(end, QPointF(68, 48)); // 52 degrees from (60, 40) -> 45, same length
    // Without Shift a click starts afresh.
    t.click({70, 60});
    EXPECT_EQ(t.window.main_view->previous_start, QPointF(70, 60));
}

TEST(main_view_brush, a_dragged_stroke_with_stain_removal_ends_as_a_whole_refresh)
{
    // While the button is held over the view the stain verdicts wait; the
    // release must leave what a whole refresh gives, as a person sees it
    // once the stroke is done.
    tools_window t;
    kiv_test::load_photo(t.window, kiv_test::noisy_photo(120, 100, 21));
    QTest::keyClicks(t.window.remove_dust_edit, "4");
    QTest::keyClicks(t.window.remove_holes_edit, "4");
    t.window.engine().update_images();
    t.tool(1);
    QWindow* handle = t.window.main_view->window()->windowHandle();
    ASSERT_NE(handle, nullptr);
    QWidget* top = t.window.main_view->window();
    // Through the window system, as a person's pointer: the buttons held and
    // the pointer's place are what the engine asks while the drag runs.
    auto point = [&](QPointF scene) {
        const QPoint p = t.window.main_view->viewport()->mapTo(top, t.at(scene));
        QCursor::setPos(top->mapToGlobal(p));
        return p;
    };
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, point({20, 30}));
    for (QPointF p : {QPointF(40, 40), QPointF(60, 50), QPointF(80, 60), QPointF(100, 70)})
        QTest::mouseMove(handle, point(p));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, point({100, 70}));
    ASSERT_EQ(t.brush(60, 50), 255); // the stroke was painted
    const auto mask = kiv_test::bytes_of(t.window.engine().key_mask);
    const auto preview = kiv_test::pixels_of(t.window.engine().preview);
    t.window.engine().update_images();
    EXPECT_EQ(mask, kiv_test::bytes_of(t.window.engine().key_mask));
    EXPECT_EQ(preview, kiv_test::pixels_of(t.window.engine().preview));
}

TEST(main_view_brush, every_segment_of_a_drag_shows_what_a_whole_refresh_shows)
{
    // While the button is held the view refreshes only the boxes of the
    // brush's radius around each segment's ends; whatever the hardness and
    // the radius, the preview must then be what a whole refresh shows.
    tools_window t;
    // The window's own deferred start-up steps set the zoom; they end first.
    ASSERT_TRUE(kiv_test::wait_for([&] { return t.window.restore_finished; }));
    t.view_mode(1);
    t.tool(0); // clears the opaque photo's mask where it paints
    QWidget* top = t.window.main_view->window();
    QWindow* handle = top->windowHandle();
    ASSERT_NE(handle, nullptr);
    // Through the window system, as a person's pointer.
    auto point = [&](QPointF scene) {
        const QPoint p = t.window.main_view->viewport()->mapTo(top, t.at(scene));
        QCursor::setPos(top->mapToGlobal(p));
        return p;
    };
    struct size_row {
        float zoom;
        int radius;
    };
    const size_row sizes[] = {{1000, 2}, {400, 5}, {200, 10}, {100, 20}, {80, 25}};
    // Empty and "0" make the hardest brush (hardness 1).
    const char* const smoothness[] = {"", "0", "5", "20", "100"};
    const QPointF path[] = {{52, 45}, {60, 50}, {69, 47}, {63, 56}, {55, 53}};
    for (const char* n : smoothness) {
        for (const size_row& size : sizes) {
            const std::string row = std::string("smoothness \"") + n + "\", radius " + std::to_string(size.radius);
            t.smoothness.setText(n);
            t.window.zoom(size.zoom);
            t.window.main_view->centerOn(60, 50);
            t.fill_brush(127);
            t.window.engine().update_images();
            auto shows_the_whole_refresh = [&](int segment) {
                const std::vector<uint32_t> shown = kiv_test::pixels_of(t.window.engine().preview);
                t.window.engine().update_images();
                const std::vector<uint32_t> whole = kiv_test::pixels_of(t.window.engine().preview);
                ASSERT_EQ(shown.size(), whole.size());
                size_t stale = 0;
                for (size_t i = 0; i < shown.size(); ++i)
                    stale += shown[i] != whole[i];
                EXPECT_EQ(stale, 0u) << row << ", segment " << segment;
            };
            QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, point(path[0]));
            shows_the_whole_refresh(0);
            for (int i = 1; i < 5; ++i) {
                QTest::mouseMove(handle, point(path[i]));
                shows_the_whole_refresh(i);
            }
            if (*n == 0 && size.radius == 25) {
                // The hardest and widest brush as the view shows it mid-drag:
                // cleared round the path, the photo's opaque mask beside it.
                const QImage shown = t.window.main_view->viewport()->grab().toImage();
                kiv_test::save_screenshot(shown, "main_view_hard_brush_drag");
                EXPECT_EQ(qGray(shown.pixel(t.at({60, 50}))), 0);
                EXPECT_EQ(qGray(shown.pixel(t.at({60, 15}))), 255); // 31 pixels from the nearest point of the path
            }
            QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, point(path[4]));
            EXPECT_FLOAT_EQ(t.window.main_view->previous_radius, static_cast<float>(size.radius)) << row;
            EXPECT_EQ(t.brush(60, 50), 0) << row; // the stroke was painted
        }
    }
}

TEST(main_view_polygons, insertion_drag_and_right_click_delete)
{
    tools_window t;
    t.tool(3);
    t.window.workflow().brush_modified = false;
    t.click({20, 20});
    t.click({100, 20});
    t.click({100, 80});
    ASSERT_EQ(t.window.engine().polygons.size(), 1u);
    EXPECT_FALSE(t.window.engine().polygons[0].add);
    EXPECT_TRUE(t.window.workflow().brush_modified);
    EXPECT_EQ(t.window.selected_node, 2);
    const auto& points = t.window.engine().polygons[0].points;
    ASSERT_EQ(points.size(), 3u);
    EXPECT_FLOAT_EQ(points[1].x, 100.0f / 120);
    EXPECT_FLOAT_EQ(points[1].y, 20.0f / 100);

    // A click near a node selects it; the next point goes right after it.
    t.click({22, 21});
    EXPECT_EQ(t.window.selected_node, 0);
    EXPECT_EQ(t.window.engine().polygons[0].points.size(), 3u);
    t.click({60, 10});
    ASSERT_EQ(t.window.engine().polygons[0].points.size(), 4u);
    EXPECT_FLOAT_EQ(t.window.engine().polygons[0].points[1].x, 60.0f / 120);
    EXPECT_EQ(t.window.selected_node, 1);

    // Dragging the selected node.
    t.press({60, 10});
    t.drag_to({64, 30});
    t.release({64, 30});
    EXPECT_FLOAT_EQ(t.window.engine().polygons[0].points[1].x, 64.0f / 120);
    EXPECT_FLOAT_EQ(t.window.engine().polygons[0].points[1].y, 30.0f / 100);

    // Right click on the first node removes it and selects the last.
    t.click({20, 20}, Qt::RightButton);
    ASSERT_EQ(t.window.engine().polygons[0].points.size(), 3u);
    EXPECT_EQ(t.window.selected_node, 2);

    const QImage shot = t.window.main_view->viewport()->grab().toImage();
    kiv_test::save_screenshot(shot, "main_view_polygons.overlay");
}

TEST(main_view_polygons, last_node_removal_points_clamped_and_brush_clicks_not_stolen)
{
    tools_window t;
    t.tool(4);
    t.click({30, 30});
    ASSERT_EQ(t.window.engine().polygons.size(), 1u);
    EXPECT_TRUE(t.window.engine().polygons[0].add);
    t.click({30, 30}, Qt::RightButton);
    EXPECT_TRUE(t.window.engine().polygons.empty());
    EXPECT_EQ(t.window.current_polygon, -1);
    EXPECT_EQ(t.window.selected_node, -1);
    t.click({40, 40});
    ASSERT_EQ(t.window.engine().polygons.size(), 1u);

    // Far outside the photo: half a photo beyond its edges.
    t.window.zoom(20);
    t.window.main_view->centerOn(60, 50);
    t.click({-300, 400});
    const polygon_point p = t.window.engine().polygons[0].points.back();
    EXPECT_FLOAT_EQ(p.x, -0.5f);
    EXPECT_FLOAT_EQ(p.y, 1.5f);

    // A brush click on a node paints and leaves the polygon alone.
    t.window.zoom(100);
    t.window.main_view->centerOn(60, 50);
    t.tool(1);
    t.fill_brush(127);
    t.click({40, 40});
    EXPECT_EQ(t.brush(40, 40), 255);
    EXPECT_EQ(t.window.engine().polygons[0].points.size(), 2u);
}

TEST(main_view_polygons, composite_over_an_image_background_honours_the_photo_scale_and_shift)
{
    tools_window t;
    t.background(240, 200, 0xff0000ffu); // r = 2
    t.window.main_view->background_type = 3;
    t.view_mode(3);
    t.window.set_photo_scale(0.5f);
    t.window.set_photo_shift(QPoint(40, 20));
    t.window.update_photo_offset();
    t.window.fit(false);
    t.window.zoom(100);
    t.window.main_view->centerOn(120, 100);
    // Background pixel (100, 70) is photo pixel ((100 - 40) / 2 / 0.5, (70 - 20) / 2 / 0.5) = (60, 50).
    t.tool(3);
    t.click({100, 70});
    ASSERT_EQ(t.window.engine().polygons.size(), 1u);
    EXPECT_FLOAT_EQ(t.window.engine().polygons[0].points[0].x, 60.0f / 120);
    EXPECT_FLOAT_EQ(t.window.engine().polygons[0].points[0].y, 50.0f / 100);
    t.click({101, 71}); // on the node: selects it
    EXPECT_EQ(t.window.engine().polygons[0].points.size(), 1u);
    t.tool(1);
    t.fill_brush(127);
    t.click({100, 70});
    EXPECT_EQ(t.brush(60, 50), 255);
}

TEST(main_view_crop, edge_drag_with_minimum_and_aspect_lock_only_when_no_tool_is_active)
{
    tools_window t;
    t.shrink.setChecked(true);
    t.window.engine().crop_rect = {20, 20, 60, 40};
    // Grab the left edge and drag it past the right edge: it stops 5 pixels before.
    t.press({20, 40});
    EXPECT_TRUE(t.window.main_view->crop_grabbed.left);
    t.drag_to({100, 40});
    t.release({100, 40});
    EXPECT_NEAR(t.window.engine().crop_rect.x, 75, 1e-9);
    EXPECT_NEAR(t.window.engine().crop_rect.width, 5, 1e-9);
    EXPECT_TRUE(t.window.engine().crop_placed);
    EXPECT_TRUE(t.window.workflow().brush_modified);
    EXPECT_NEAR(t.window.workflow().saved_crop_rect.x, 75, 1e-9);
    EXPECT_FALSE(t.window.main_view->crop_grabbed.left);

    // Bottom-right corner with the 4:3 lock.
    t.window.engine().crop_rect = {0, 0, 40, 40};
    t.aspect.setChecked(true);
    t.press({40, 40});
    t.drag_to({80, 90});
    t.release({80, 90});
    EXPECT_NEAR(t.window.engine().crop_rect.width, 80, 1e-9);
    EXPECT_NEAR(t.window.engine().crop_rect.height, 60, 1e-9);

    // A ratio field reading 0 leaves the lock off, never a NaN.
    t.numerator.setText("0");
    t.window.engine().crop_rect = {20, 20, 60, 40};
    t.press({80, 40});
    t.drag_to({100, 40});
    t.release({100, 40});
    EXPECT_NEAR(t.window.engine().crop_rect.width, 80, 1e-9);
    EXPECT_NEAR(t.window.engine().crop_rect.height, 40, 1e-9);

    // A brush tool paints instead.
    t.tool(1);
    t.window.engine().crop_rect = {20, 20, 60, 40};
    t.press({20, 40});
    t.drag_to({50, 40});
    t.release({50, 40});
    EXPECT_NEAR(t.window.engine().crop_rect.x, 20, 1e-9);
}

TEST(main_view_rotation, quarter_turn_drag_adds_90_degrees_and_alignment_clicks_set_the_dial)
{
    tools_window t;
    t.tool(5);
    const QSize v = t.window.main_view->viewport()->size();
    const QPoint centre(v.width() / 2, v.height() / 2);
    const QPoint right = centre + QPoint(50, 0), below = centre + QPoint(0, 50);
    QMouseEvent press(QEvent::MouseButtonPress, right, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t.window.main_view->viewport(), &press);
    QMouseEvent move(QEvent::MouseMove, below, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t.window.main_view->viewport(), &move);
    EXPECT_NEAR(t.dial.value() / 1000.0, 90, 0.01);
    const QImage grid = t.window.main_view->viewport()->grab().toImage();
    kiv_test::save_screenshot(grid, "main_view_rotation.grid");

    // Alignment: a line from (10, 10) to (110, 15) falls 2.86 degrees to the right.
    t.dial.setValue_float(0);
    t.tool(6);
    t.click({10, 10});
    EXPECT_EQ(t.window.alignment_start, QPointF(10, 10));
    t.click({110, 15});
    EXPECT_NEAR(t.dial.value() / 1000.0, -2.862, 0.01);
    EXPECT_EQ(t.window.alignment_start, QPointF(0, 0));
    // The view shows the photo turned by the dial already: a line still
    // tilted on it turns the dial by the rest.
    t.dial.setValue_float(5);
    t.click({10, 10});
    t.click({110, 15});
    EXPECT_NEAR(t.dial.value() / 1000.0, 5 - 2.862, 0.01);

    // A first click exactly on the scene point (0, 0) is not remembered.
    const QPoint origin = t.at({0, 0});
    ASSERT_EQ(t.window.main_view->mapToScene(origin), QPointF(0, 0));
    t.click({0, 0});
    EXPECT_EQ(t.window.alignment_start, QPointF(0, 0));
}

} // namespace
