// The crop frame's edge drags with the aspect lock, the rotation drag around
// the view's centre with its grid, and the two-click alignment tool.
#include "kiv/widgets/dial.h"
#include "window/kiv_graphics_view.h"
#include "window/main_view_tools.h"
#include "window/main_window.h"
#include "window/view_tools.h"
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace main_view_tools {

namespace {

constexpr double pi = 3.14159265358979323846;

QPointF rounded_scene(const kiv_graphics_view& view, QPoint at)
{
    const QPointF p = view.mapToScene(at);
    return QPointF(std::round(p.x()), std::round(p.y()));
}

// Catch distance around a crop edge: 10 view pixels in scene units, so 5 units at zoom 2. On
// screen it stays the same at any zoom.
double band(const kiv_graphics_view& view)
{
    return 10.0 / static_cast<float>(view.transform().m11());
}

// Bearing of a view point around the view's centre, atan2(dx, dy) in degrees.
double bearing(const kiv_graphics_view& view, QPoint q)
{
    const QPoint c(view.viewport()->width() / 2, view.viewport()->height() / 2);
    // View y grows downwards, so 0 is below the centre, 90 right of it and 180 above.
    return std::atan2(q.x() - c.x(), q.y() - c.y()) * 180 / pi;
}

// The alignment tool's first click; (0, 0) stands for none.
bool no_alignment_start(QPointF start)
{
    return std::abs(start.x()) < 1e-12 && std::abs(start.y()) < 1e-12;
}

} // namespace

QPen cosmetic_pen(const QColor& colour, int width, Qt::PenStyle style)
{
    QPen p(colour, width, style);
    p.setCosmetic(true);
    return p;
}

void draw_angle_label(QPainter& painter, QPoint mouse, double degrees)
{
    const QString text = QString::number(degrees, 'f', 2) + QChar(0x00B0);
    const QSize size = painter.fontMetrics().size(0, text);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 192));
    // Offset and size leave the text 5 pixels of padding on the left and 2 on each other side.
    painter.drawRoundedRect(QRect(mouse + QPoint(15, 8), size + QSize(7, 4)), 5, 5);
    painter.setPen(QPen(QColor(240, 240, 240)));
    painter.drawText(QRect(mouse + QPoint(20, 10), size), text);
}

double dial_angle(const MainWindow& w)
{
    // The dial counts thousandths of a degree: 12500 means 12.5.
    return slider_value(w.rotation_dial) / 1000.0;
}

void set_dial_angle(MainWindow& w, double degrees)
{
    // A kiv_dial takes degrees directly; another slider gets them in the thousandths that
    // dial_angle reads back.
    if (auto* dial = dynamic_cast<kiv_dial*>(w.rotation_dial))
        dial->setValue_float(static_cast<float>(degrees));
    else if (w.rotation_dial)
        w.rotation_dial->setValue(static_cast<int>(std::lround(degrees * 1000)));
}

bool crop_reacts(const kiv_graphics_view& view, const MainWindow& w, Qt::KeyboardModifiers modifiers)
{
    const bool over_background = w.engine().view_mode == 3 && w.main_view_background_type() == 3 && w.engine().background;
    // The working photo is tested here, so crop_move may read its width and height without a test
    // of its own.
    return is_checked(w.shrink_mask_box) && !brush_tool(w) && !polygon_tool(w) && !view.stroke_active &&
           !(modifiers & Qt::ControlModifier) && w.engine().view_mode != 2 && w.engine().view_mode != 4 && !over_background &&
           w.engine().working_photo();
}

bool crop_grab(kiv_graphics_view& view, MainWindow& w, QMouseEvent* event)
{
    if (!crop_reacts(view, w, event->modifiers()))
        return false;
    const view_tools::crop_edges e = view_tools::crop_zones(w.engine().crop_rect, rounded_scene(view, event->pos()), band(view));
    if (!e.any())
        return false;
    view.viewport()->setCursor(view_tools::crop_cursor(e));
    // Hovering just shows the cursor; the edge is held once the left button is down, and crop_move
    // then keeps to it even when the mouse leaves the band.
    if (event->buttons() & Qt::LeftButton)
        view.crop_grabbed = e;
    return true;
}

bool crop_move(kiv_graphics_view& view, MainWindow& w, QMouseEvent* event)
{
    if (!crop_reacts(view, w, event->modifiers()))
        return false;
    const view_tools::crop_edges e = view.crop_grabbed;
    if (!e.any())
        return crop_grab(view, w, event);
    view.viewport()->setCursor(view_tools::crop_cursor(e));
    view_tools::aspect_lock lock;
    lock.on = is_checked(w.aspect_ratio_box);
    lock.rw = float_value(w.aspect_numerator_edit);
    lock.rh = float_value(w.aspect_denominator_edit);
    const int W = w.engine().working_photo().width(), H = w.engine().working_photo().height();
    const crop_rectangle before = w.engine().crop_rect;
    w.engine().crop_rect = view_tools::crop_drag(w.engine().crop_rect, e, view.mapToScene(event->pos()), W, H, lock);
    // A move that leaves the rectangle as it was skips the update, but still returns true so that
    // the caller keeps the resize cursor.
    if (w.engine().crop_rect.x == before.x && w.engine().crop_rect.y == before.y && w.engine().crop_rect.width == before.width &&
        w.engine().crop_rect.height == before.height)
        return true;
    w.workflow().saved_crop_rect = w.engine().crop_rect;
    w.workflow().brush_modified = true;
    w.engine().crop_placed = true;
    w.engine().update_images();
    return true;
}

bool rotation_drag(kiv_graphics_view& view, MainWindow& w, QMouseEvent* event)
{
    if (!tool_checked(w, 5) || !(event->buttons() & Qt::LeftButton) || w.engine().view_mode == 4)
        return false;
    // Turns the dial by the change in bearing since last_mouse, so the drag can begin anywhere.
    // Going from right of the centre (90) to below it (0) adds 90 degrees.
    set_dial_angle(w, dial_angle(w) + bearing(view, view.last_mouse) - bearing(view, event->pos()));
    view.viewport()->setCursor(Qt::SizeAllCursor);
    return true;
}

void alignment_click(kiv_graphics_view& view, MainWindow& w, QMouseEvent* event)
{
    // On a release buttons() no longer holds the released button, so button() has to be tested.
    if (!tool_checked(w, 6) || event->button() != Qt::LeftButton || w.engine().view_mode == 4)
        return;
    const QPointF p = view.mapToScene(event->pos());
    QPointF& start = w.alignment_start;
    if (no_alignment_start(start)) {
        // The first click is kept in scene coordinates, so the view may be panned or zoomed before
        // the second.
        start = p;
        return;
    }
    // With the dial at 5 and a fold of 2, a is -3 and signed_angle gets 3: the fold is taken off
    // the present angle.
    const double a = view_tools::alignment_fold(start, p) - dial_angle(w);
    set_dial_angle(w, view_tools::signed_angle(-a));
    // Back to the marker for none, so that the next click starts a new pair.
    start = QPointF(0, 0);
}

void draw_rotation_grid(kiv_graphics_view& view, QPainter& painter, QPoint mouse)
{
    const int vw = view.viewport()->width(), vh = view.viewport()->height();
    // The black lines all come before the light ones, so a black line never cuts a light one at a
    // crossing.
    for (const auto& [colour, width] : {std::pair<QColor, int>{Qt::black, 4}, {QColor(240, 240, 240), 2}}) {
        painter.setPen(cosmetic_pen(colour, width));
        for (int k = 1; k <= 9; ++k) {
            // Nine lines each way at tenths of the view: a height of 499 puts them at 50, 100 and
            // so on to 450.
            const int y = k * (vh + 1) / 10, x = k * (vw + 1) / 10;
            painter.drawLine(0, y, vw, y);
            painter.drawLine(x, 0, x, vh);
        }
    }
    const QPoint centre(vw / 2, vh / 2);
    painter.setPen(cosmetic_pen(Qt::black, 12));
    painter.drawLine(mouse, centre);
    painter.setPen(cosmetic_pen(QColor(240, 240, 240), 4));
    painter.drawLine(mouse, centre);
}

void draw_alignment(kiv_graphics_view& view, MainWindow& w, QPainter& painter, QPoint mouse, bool too_wide)
{
    const QPointF start = w.alignment_start;
    painter.setBrush(Qt::NoBrush);
    if (no_alignment_start(start)) {
        painter.setPen(cosmetic_pen(Qt::black, 6));
        painter.drawEllipse(QRect(mouse - QPoint(20, 20), QSize(40, 40)));
        painter.setPen(cosmetic_pen(too_wide ? QColor(240, 0, 0) : QColor(240, 240, 240), 2));
        painter.drawEllipse(QRect(mouse - QPoint(20, 20), QSize(40, 40)));
        return;
    }
    // Mapped anew on each paint, so the mark stays on its image point while the view pans or
    // zooms.
    const QPoint s = view.mapFromScene(start);
    for (const auto& [colour, width] : {std::pair<QColor, int>{Qt::black, 6}, {QColor(240, 240, 240), 2}}) {
        painter.setPen(cosmetic_pen(colour, width));
        painter.drawEllipse(QRect(s - QPoint(20, 20), QSize(40, 40)));
        painter.drawLine(mouse, s);
    }
    // By how much the rotation will change.
    draw_angle_label(painter, mouse,
                     view_tools::signed_angle(-view_tools::alignment_fold(start, view.mapToScene(mouse))));
}

} // namespace main_view_tools
