// Mouse routing of the main view: each gesture goes to the first tool that
// takes it (polygon nodes, brush, crop frame, rotation, alignment, the photo
// on an image background), else the view pans; the overlays follow the mouse.
#include "window/kiv_graphics_view.h"
#include "window/kiv_graphics_view_external.h"
#include "window/main_view_tools.h"
#include "window/main_window.h"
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
    // Returning false lets mouseMoveEvent go on to panning and brush strokes with the same event.
    if (!gesture || w.engine().view_mode != 3 || view.background_type != 3 || !w.main_item)
        return false;
    const double zoom = view.transform().m11();
    const bool fine = event->modifiers() & Qt::ShiftModifier;
    // View pixels become whole scene steps. The cast truncates, so small moves are raised to one
    // step to keep a slow drag going: at zoom 4 a move of 3 gives 0.75 and becomes 1, while with
    // Shift it is 0.075, below the 0.1 limit, and becomes 0.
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
    // The difference runs from the new position to the old one, so subtracting it makes the photo
    // follow the mouse. Both items get the same shift, which keeps the external window in step.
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
}

} // namespace

void kiv_graphics_view::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    last_mouse = event->pos();
    MainWindow* w = owner;
    if (w && w->select_nodes(event)) {
        viewport()->update();
        return;
    }
    // A click that set a polygon node is not offered to the brush. Either tool just records
    // dirty_rect and refresh_pending; the update follows once the base class has seen the event.
    if (w && !place_point(*this, *w, event))
        stroke_start(*this, *w, event);
    QGraphicsView::mousePressEvent(event);
    if (w && refresh_pending)
        partial_refresh(*this, *w);
    if (w)
        crop_grab(*this, *w, event);
}

void kiv_graphics_view::mouseMoveEvent(QMouseEvent* event)
{
    viewport()->update();
    // Cleared before the tools run; drag_node and paint_segment set it again while they hold the
    // mouse, and crop_reacts refuses the crop frame as long as it is set.
    stroke_active = false;
    MainWindow* w = owner;
    bool cursor_set = false;
    const bool rotated = w && rotation_drag(*this, *w, event);
    if (w) {
        cursor_set = rotated;
        // Each call stands left of ||, so it runs even when an earlier tool has set the cursor.
        cursor_set = drag_node(*this, *w, event) || cursor_set;
        cursor_set = crop_move(*this, *w, event) || cursor_set;
    }
    if (w && !rotated && photo_drag(*this, *w, event)) {
        last_mouse = event->pos();
        return;
    }
    const bool tool = w && (brush_tool(*w) || polygon_tool(*w));
    const bool left = event->buttons() & Qt::LeftButton;
    // A grabbed crop edge follows the mouse: the view stays put under it.
    const bool cropping = crop_grabbed.any();
    // With the left button alone the view pans only when no tool, rotation or crop edge holds the
    // drag; the middle button, or Space with the left one, pans whatever the tool.
    if ((!tool && !rotated && !cropping && left) || (event->buttons() & Qt::MiddleButton) || (space_held && left)) {
        const QPoint d = last_mouse - event->pos();
        view_zoom::centre_from(this, d.x(), d.y());
    }
    if (w && !rotated)
        stroke_continue(*this, *w, event);
    if (!cursor_set) {
        if (space_held)
            viewport()->setCursor(left ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
        else
            viewport()->setCursor(Qt::ArrowCursor);
    }
    QGraphicsView::mouseMoveEvent(event);
    if (w && refresh_pending)
        partial_refresh(*this, *w);
    viewport()->update();
    // Kept until the end, because rotation_drag, photo_drag and the panning above measure the move
    // from the previous position.
    last_mouse = event->pos();
}

void kiv_graphics_view::mouseReleaseEvent(QMouseEvent* event)
{
    MainWindow* w = owner;
    if (w)
        alignment_click(*this, *w, event);
    if (w && refresh_pending) {
        refresh_pending = false;
        w->engine().update_images();
    }
    QGraphicsView::mouseReleaseEvent(event);
    viewport()->update();
    // Any button's release lets go of the crop edge, so the next move goes back to testing what
    // lies under the mouse.
    crop_grabbed = {};
}

void kiv_graphics_view::draw_tool_overlay(QPainter& painter)
{
    MainWindow* w = owner;
    if (!w)
        return;
    // Once a paint: it sets the smoothness label's colour whatever the tool.
    bool too_wide = false;
    const float core = smoothness_check(*this, *w, &too_wide);
    if (w->engine().view_mode == 4)
        return;
    if (tool_checked(*w, 6))
        draw_alignment(*this, *w, painter, last_mouse, too_wide);
    else if (tool_checked(*w, 5))
        draw_rotation_grid(*this, painter, last_mouse);
    else if (brush_tool(*w))
        draw_brush_overlay(*this, *w, painter, last_mouse, core, too_wide);
    else if (polygon_tool(*w))
        draw_polygons(*this, *w, painter);
}
