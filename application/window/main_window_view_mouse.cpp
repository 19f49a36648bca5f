// Mouse routing of the main view, which hands its gestures to the window:
// each gesture goes to the first tool that takes it (polygon nodes, brush, crop frame, rotation, alignment, the photo
// on an image background), else the view pans; the overlays follow the mouse.
#include "window/kiv_graphics_view.h"
#include "window/kiv_graphics_view_external.h"
#include "window/main_window.h"
#include "window/main_view_tools.h"
#include "window/scene_image.h"
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

using namespace main_view_tools;

namespace {

// The photo dragged over an image background in the composite view.
bool photo_drag(kiv_graphics_view& view, MainWindow& w, QMouseEvent* event)
{
    const bool gesture = (event->buttons() & Qt::RightButton) ||
                         ((event->buttons() & Qt::LeftButton) && (event->modifiers() & Qt::ControlModifier));
    if (!gesture || w.engine().view_mode != 3 || view.background_type != 3 || !w.main_item)
        return false;
    const double zoom = view.transform().m11();
    const bool fine = event->modifiers() & Qt::ShiftModifier;
    const auto step = [&](int d) {
        double v = d / zoom;
        if (fine)
            v /= 10;
        int i = static_cast<int>(v);
        if (i == 0)
            i = v > 0.1 ? 1 : v < -0.1 ? -1 : 0;
        return i;
    };
    const QPoint d = view.last_mouse - event->pos();
    const QPoint move(step(d.x()), step(d.y()));
    for (scene_image* item : {w.main_item, w.external_item})
        if (item)
            item->photo_shift -= move;
    w.update_photo_offset();
    if (w.photo_shift_readout_hook)
        w.photo_shift_readout_hook(w.main_item->photo_shift);
    if (w.external_view) {
        w.external_view->viewport()->update();
        w.external_view->fit();
    }
    view.viewport()->update();
    w.update();
    w.save_settings();
    return true;
}

void partial_refresh(kiv_graphics_view& view, MainWindow& w)
{
    auto request = w.engine().default_update_request();
    request->area = view.dirty_rect;
    w.engine().update_images(std::move(request));
    view.refresh_pending = false;
    // The stain verdicts wait while the button is held over the view; the
    // release brings them up to date with the strokes.
    if (w.engine().stain_removal_on())
        view.stains_due_on_release = true;
}

} // namespace

void MainWindow::main_view_pressed(kiv_graphics_view& view, QMouseEvent* event)
{
    if (select_nodes(event)) {
        view.viewport()->update();
        return;
    }
    if (!place_point(view, *this, event))
        stroke_start(view, *this, event);
    view.pass_press(event);
    if (view.refresh_pending)
        partial_refresh(view, *this);
    crop_grab(view, *this, event);
}

void MainWindow::main_view_moved(kiv_graphics_view& view, QMouseEvent* event)
{
    const bool rotated = rotation_drag(view, *this, event);
    bool cursor_set = rotated;
    cursor_set = drag_node(view, *this, event) || cursor_set;
    cursor_set = crop_move(view, *this, event) || cursor_set;
    if (!rotated && photo_drag(view, *this, event)) {
        view.last_mouse = event->pos();
        return;
    }
    const bool tool = brush_tool(*this) || polygon_tool(*this);
    view.pan_unless(tool || rotated, event);
    if (!rotated)
        stroke_continue(view, *this, event);
    if (!cursor_set)
        view.set_hand_cursor(event);
    view.pass_move(event);
    if (view.refresh_pending)
        partial_refresh(view, *this);
    view.viewport()->update();
    view.last_mouse = event->pos();
}

void MainWindow::main_view_released(kiv_graphics_view& view, QMouseEvent* event)
{
    alignment_click(view, *this, event);
    if (view.refresh_pending || view.stains_due_on_release) {
        view.refresh_pending = false;
        view.stains_due_on_release = false;
        engine().update_images();
    }
    view.pass_release(event);
}

void MainWindow::draw_main_view_tools(kiv_graphics_view& view, QPainter& painter)
{
    // Once a paint: it sets the smoothness label's colour whatever the tool.
    bool too_wide = false;
    const float core = smoothness_check(view, *this, &too_wide);
    if (engine().view_mode == 4)
        return;
    if (tool_checked(*this, 6))
        draw_alignment(view, *this, painter, view.last_mouse, too_wide);
    else if (tool_checked(*this, 5))
        draw_rotation_grid(view, painter, view.last_mouse);
    else if (brush_tool(*this))
        draw_brush_overlay(view, *this, painter, view.last_mouse, core, too_wide);
    else if (polygon_tool(*this))
        draw_polygons(view, *this, painter);
}
