#pragma once
// The main view's mouse tools, called in order by its mouse handlers and its
// paint (kiv_graphics_view_mouse.cpp): brush strokes, polygon editing, the
// crop frame, the rotation and alignment tools and their overlays.
#include <QPen>
#include <QPoint>
#include <QPointF>

class MainWindow;
struct polygon_point;
class QMouseEvent;
class QPainter;
class kiv_graphics_view;

// The polygon and alignment tools' state between mouse events.
struct main_view_tool_state {
    int current_polygon = -1; // the polygon being edited, -1 none
    int selected_node = -1;   // its selected point, -1 none
    // The alignment tool's first click in scene coordinates; (0, 0) is none.
    QPointF alignment_start;
};

namespace main_view_tools {

// Photo pixels <-> scene coordinates. Over an image background in the
// composite view the scene is the background and the photo sits on it with
// its scale c and shift; elsewhere the scene is the photo.
struct photo_mapping {
    bool placed = false;
    double r = 1; // background width / photo width
    double c = 1; // the photo's scale
    QPointF shift;
    QPointF to_photo(QPointF scene) const;
    QPointF to_scene(QPointF photo) const;
};
photo_mapping mapping(const MainWindow& w);

// The checked tool of tool_group, -1 when none.
int active_tool(const MainWindow& w);
bool brush_tool(const MainWindow& w);   // 0 black, 1 white, 2 eraser
bool polygon_tool(const MainWindow& w); // 3 black, 4 white
bool tool_checked(const MainWindow& w, int id);

// Scene distance covered by 40 view pixels around the view point, in photo pixels.
double photo_pixels_in_40(const kiv_graphics_view& view, const MainWindow& w, QPoint at);

// Brush: stroke start on a press, continuation on a move. True when they painted.
bool stroke_start(kiv_graphics_view& view, MainWindow& w, QMouseEvent* event);
bool stroke_continue(kiv_graphics_view& view, MainWindow& w, QMouseEvent* event);
// The smoothness label's colour and the cursor's core factor.
float smoothness_check(kiv_graphics_view& view, MainWindow& w, bool* too_wide);
// core and too_wide: smoothness_check's answer for the same paint.
void draw_brush_overlay(kiv_graphics_view& view, MainWindow& w, QPainter& painter, QPoint mouse, float core,
                        bool too_wide);

// The view position (view pixels, not rounded) of a polygon point.
QPointF node_position(const kiv_graphics_view& view, const MainWindow& w, const polygon_point& p);
// Polygons: placement on a press after a missed node hit, node drag on a move.
bool place_point(kiv_graphics_view& view, MainWindow& w, QMouseEvent* event);
bool drag_node(kiv_graphics_view& view, MainWindow& w, QMouseEvent* event);
void draw_polygons(kiv_graphics_view& view, MainWindow& w, QPainter& painter);

// Crop frame: grab on a press (and on moves while nothing is grabbed), drag on a move.
bool crop_reacts(const kiv_graphics_view& view, const MainWindow& w, Qt::KeyboardModifiers modifiers);
bool crop_grab(kiv_graphics_view& view, MainWindow& w, QMouseEvent* event);
bool crop_move(kiv_graphics_view& view, MainWindow& w, QMouseEvent* event);

// Rotation: drag on a move; alignment: click on a release.
bool rotation_drag(kiv_graphics_view& view, MainWindow& w, QMouseEvent* event);
void alignment_click(kiv_graphics_view& view, MainWindow& w, QMouseEvent* event);
void draw_rotation_grid(kiv_graphics_view& view, QPainter& painter, QPoint mouse);
void draw_alignment(kiv_graphics_view& view, MainWindow& w, QPainter& painter, QPoint mouse, bool too_wide);

// A pen whose width is in view pixels at every zoom.
QPen cosmetic_pen(const QColor& colour, int width, Qt::PenStyle style = Qt::SolidLine);
// An angle in degrees, two decimals, on a dark rounded box beside the mouse.
void draw_angle_label(QPainter& painter, QPoint mouse, double degrees);

// The rotation dial's angle in degrees, and setting it.
double dial_angle(const MainWindow& w);
void set_dial_angle(MainWindow& w, double degrees);

} // namespace main_view_tools
