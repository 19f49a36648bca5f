// Brush strokes into the brush layer: size and softness from the zoom, Shift
// continuation with the 15-degree snap, the limited-area refresh request,
// the brush cursor and the straight-line preview.
#include "kiv/ops/draw/image_draw.h"
#include "window/kiv_graphics_view.h"
#include "window/main_view_tools.h"
#include "window/main_window.h"
#include "window/scene_image.h"
#include "window/view_tools.h"
#include <QButtonGroup>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <cstring>

namespace main_view_tools {

namespace {

constexpr double pi = 3.14159265358979323846;

// A label's style sheet also reaches its tooltip, so both variants repeat the tooltip's rule and
// differ in the label's text colour alone.
const char* const smoothness_red =
    "*{color:rgb(255,64,64);}QToolTip{color:rgb(150,150,150);border:1px solid rgb(99,99,99);background-image:none;"
    "background-color:rgb(47,47,47);}";
const char* const smoothness_grey =
    "*{color:rgb(150,150,150);}QToolTip{color:rgb(150,150,150);border:1px solid rgb(99,99,99);background-image:"
    "none;background-color:rgb(47,47,47);}";

// (0, 0) marks a point that is not set; last_stroke_point and previous_start both rely on it.
bool is_none(QPointF p)
{
    return p.x() == 0 && p.y() == 0;
}

QPointF photo_pixel(const kiv_graphics_view& view, const MainWindow& w, QPoint at)
{
    const QPointF p = mapping(w).to_photo(view.mapToScene(at));
    return QPointF(std::lround(p.x()), std::lround(p.y()));
}

// Tool 2 paints 127, the value ready_layer fills a new layer with, so it takes strokes back to
// neutral.
unsigned char brush_value(int tool)
{
    return tool == 0 ? 0 : tool == 1 ? 255 : 127;
}

// The layer the brush paints: neutral and of the working photo's size.
bool ready_layer(MainWindow& w)
{
    const int W = w.engine().working_photo() ? w.engine().working_photo().width() : 0;
    const int H = w.engine().working_photo() ? w.engine().working_photo().height() : 0;
    if (W <= 0 || H <= 0)
        return false;
    // A layer that still fits the photo keeps its strokes; one of another size is replaced and
    // starts at 127 throughout.
    if (w.engine().brush_layer.width != W || w.engine().brush_layer.height != H || !w.engine().brush_layer.data) {
        w.engine().brush_layer = keying_members::image_w8(W, H, false);
        if (!w.engine().brush_layer.data)
            return false;
        std::memset(w.engine().brush_layer.data, 127, static_cast<size_t>(W) * static_cast<size_t>(H));
    }
    return true;
}

QRect box_around(QPointF q, int half)
{
    const int x = static_cast<int>(q.x()), y = static_cast<int>(q.y());
    // A QRect built from two corners includes both, so half = 3 around x = 10 covers 7 to 13,
    // seven pixels.
    return QRect(QPoint(x - half, y - half), QPoint(x + half, y + half));
}

// P is the start of the segment before this one, or (0, 0) for a fresh stroke. Nothing is
// refreshed here: the mouse handlers see refresh_pending and ask for the update of dirty_rect.
void paint_segment(kiv_graphics_view& view, MainWindow& w, QPointF S, QPointF E, QPointF P, QPoint at)
{
    const view_tools::brush_size b = view_tools::brush_from_zoom(photo_pixels_in_40(view, w, at), int_value(w.brush_smoothness_edit));
    const bool previous = !is_none(P);
    w.engine().brush_layer.draw_line(static_cast<int>(S.x()), static_cast<int>(S.y()), static_cast<int>(E.x()),
                            static_cast<int>(E.y()), kiv::pixel<1, unsigned char>{{brush_value(active_tool(w))}},
                            static_cast<float>(b.half), b.hardness,
                            previous ? static_cast<int>(P.x()) : kiv::no_previous_segment,
                            previous ? static_cast<int>(P.y()) : kiv::no_previous_segment, view.previous_radius,
                            view.previous_hardness);
    // Stored after the drawing, because draw_line needs the radius and hardness of the segment
    // before.
    view.previous_radius = static_cast<float>(b.half);
    view.previous_hardness = b.hardness;
    view.previous_start = S;
    view.last_stroke_point = E;
    view.stroke_active = true;
    view.refresh_pending = true;
    w.workflow().brush_modified = true;
    // The union spans the whole segment: from (10, 10) to (30, 10) with half = 5 it covers x 5 to
    // 35 and y 5 to 15.
    view.dirty_rect = box_around(E, b.half).united(box_around(S, b.half));
}

bool can_paint(const kiv_graphics_view& view, const MainWindow& w)
{
    return !view.space_held && w.engine().view_mode != 4 && brush_tool(w);
}

} // namespace

QPointF photo_mapping::to_photo(QPointF s) const
{
    if (!placed)
        return s;
    // Reverse of to_scene. With r = 2, c = 1.5 and a shift of 10, photo x = 100 lies at scene x =
    // 310, and (310 - 10) / 2 / 1.5 gives 100 again.
    return QPointF((s.x() - shift.x()) / r / c, (s.y() - shift.y()) / r / c);
}

QPointF photo_mapping::to_scene(QPointF p) const
{
    if (!placed)
        return p;
    return QPointF(p.x() * r * c + shift.x(), p.y() * r * c + shift.y());
}

photo_mapping mapping(const MainWindow& w)
{
    photo_mapping m;
    // In every other view the scene's units count as photo pixels, so placed stays false and both
    // conversions return their input.
    m.placed = w.engine().view_mode == 3 && w.main_view_background_type() == 3 && !w.engine().background_view.isNull() &&
               !w.engine().preview.isNull() && w.engine().preview.width() > 0;
    if (!m.placed)
        return m;
    m.r = static_cast<double>(w.engine().background_view.width()) / w.engine().preview.width();
    m.c = w.main_item ? w.main_item->photo_scale : 1.0;
    // Written as a negation so that NaN falls back to 1 too; to_photo divides by this value.
    if (!(m.c > 0))
        m.c = 1;
    if (w.main_item)
        m.shift = w.main_item->painted_shift;
    return m;
}

int active_tool(const MainWindow& w)
{
    if (!w.tool_group)
        return -1;
    for (QAbstractButton* b : w.tool_group->buttons())
        if (b->isChecked())
            return w.tool_group->id(b);
    return -1;
}

bool tool_checked(const MainWindow& w, int id)
{
    if (!w.tool_group)
        return false;
    QAbstractButton* b = w.tool_group->button(id);
    return b && b->isChecked();
}

bool brush_tool(const MainWindow& w)
{
    // active_tool gives -1 when no button is checked, hence the lower bound; ids 0 to 2 are the
    // brushes.
    const int t = active_tool(w);
    return t >= 0 && t < 3;
}

bool polygon_tool(const MainWindow& w)
{
    return tool_checked(w, 3) || tool_checked(w, 4);
}

double photo_pixels_in_40(const kiv_graphics_view& view, const MainWindow& w, QPoint at)
{
    // Measures the scene length under 40 view pixels centred on the given point: at zoom 2 that is
    // 20 units. On a placed photo with r = 2 and c = 1 it makes 10 photo pixels. The brush size
    // therefore follows the zoom.
    const QPointF a = view.mapToScene(at - QPoint(20, 0)), b = view.mapToScene(at + QPoint(20, 0));
    double d = QLineF(a, b).length();
    const photo_mapping m = mapping(w);
    if (m.placed)
        d = d / m.c / m.r;
    return d;
}

bool stroke_start(kiv_graphics_view& view, MainWindow& w, QMouseEvent* event)
{
    if (!can_paint(view, w) || !(event->buttons() & Qt::LeftButton) || !ready_layer(w))
        return false;
    QPointF E = photo_pixel(view, w, event->pos());
    // Without Shift both ends coincide and the press paints a single dab. With Shift the segment
    // runs on from the last stroke point, and P hands draw_line the segment before it.
    QPointF S = E, P(0, 0);
    if ((event->modifiers() & Qt::ShiftModifier) && !is_none(view.last_stroke_point)) {
        S = view.last_stroke_point;
        P = view.previous_start;
        // Ctrl snaps the straight segment to 15-degree steps.
        if (event->modifiers() & Qt::ControlModifier)
            E = view_tools::snap_15(S, E);
    }
    paint_segment(view, w, S, E, P, event->pos());
    view.viewport()->update();
    return true;
}

bool stroke_continue(kiv_graphics_view& view, MainWindow& w, QMouseEvent* event)
{
    // Ctrl is refused here so that mouse moves after a snapped segment do not add freehand pieces
    // to it.
    if (!can_paint(view, w) || !(event->buttons() & Qt::LeftButton) || (event->modifiers() & Qt::ControlModifier) ||
        is_none(view.last_stroke_point) || !ready_layer(w))
        return false;
    // Joining the last point to the new one leaves no gaps when the mouse moves fast.
    paint_segment(view, w, view.last_stroke_point, photo_pixel(view, w, event->pos()), view.previous_start,
                  event->pos());
    return true;
}

float smoothness_check(kiv_graphics_view& view, MainWindow& w, bool* too_wide)
{
    const view_tools::smoothness_check c =
        view_tools::check_smoothness(photo_pixels_in_40(view, w, QPoint(0, 0)), int_value(w.brush_smoothness_edit));
    // Without a photo there is nothing to paint on, and the pen's width in
    // photo pixels means nothing: no warning.
    const bool warn = c.too_wide && w.engine().working_photo();
    if (too_wide)
        *too_wide = warn;
    if (w.brush_smoothness_label) {
        // Setting a style sheet re-polishes and repaints: only on a change.
        const QString sheet = QString::fromLatin1(warn ? smoothness_red : smoothness_grey);
        if (w.brush_smoothness_label->styleSheet() != sheet)
            w.brush_smoothness_label->setStyleSheet(sheet);
    }
    return c.core;
}

namespace {

void straight_line_preview(kiv_graphics_view& view, MainWindow& w, QPainter& painter, QPoint mouse)
{
    const photo_mapping m = mapping(w);
    const QPointF last = view.last_stroke_point;
    const QPointF B = view.mapFromScene(m.to_scene(last));
    double a = std::atan2(mouse.x() - B.x(), mouse.y() - B.y()) * 180 / pi;
    QPointF end = mouse;
    // The same key as the stroke itself snaps the preview.
    if (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) {
        a = view_tools::snapped_bearing(mouse.x() - B.x(), mouse.y() - B.y());
        end = view_tools::snap_15(B, mouse);
    }
    QPointF start(qRound(last.x() + 0.5), qRound(last.y() + 0.5));
    if (m.placed) {
        const QPointF s = m.to_scene(start);
        start = QPointF(std::lround(s.x()), std::lround(s.y()));
    }
    start = view.mapFromScene(start);
    // A wide dark line under a narrow light one shows up on bright and dark pictures; a cosmetic
    // pen keeps its width in screen pixels at any scale.
    QPen pen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.drawLine(start, end);
    pen.setColor(QColor(240, 240, 240));
    pen.setWidth(2);
    painter.setPen(pen);
    painter.drawLine(start, end);

    // atan2(dx, dy) makes a 180 for straight up and 90 for right, so -180 - a is -360 and -270,
    // which equal 0 and 90 on a full circle: the label counts clockwise from the top.
    draw_angle_label(painter, mouse, view_tools::wrap_360(-180 - a));
}

void circle(QPainter& painter, QPointF centre, double radius, const QColor& colour, int width)
{
    painter.setPen(cosmetic_pen(colour, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
}

} // namespace

void draw_brush_overlay(kiv_graphics_view& view, MainWindow& w, QPainter& painter, QPoint mouse, float core,
                        bool too_wide)
{
    if (view.viewport()->rect().adjusted(2, 2, -2, -2).contains(mouse)) {
        const QPointF c = mouse;
        // The light outer circle has a radius of 20, matching the 40 pixels photo_pixels_in_40
        // measures; core scales the inner one, so 0.5 gives 10. The black circles are a tenth
        // larger and edge the light ones.
        circle(painter, c, 22 * core, Qt::black, 1);
        circle(painter, c, 22, Qt::black, 2);
        const QColor light = too_wide ? QColor(240, 0, 0) : QColor(240, 240, 240);
        circle(painter, c, 20 * core, light, 1);
        circle(painter, c, 20, light, 2);
    }
    if ((QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) && !is_none(view.last_stroke_point))
        straight_line_preview(view, w, painter, mouse);
}

} // namespace main_view_tools
