#pragma once
// The geometry of the main view's mouse tools, free of widgets: the brush's
// size and softness from the zoom, the 15-degree snap, the crop frame's edge
// zones and drags, and the alignment tool's angle.
#include "engine/keying_members.h"
#include <QLineF>
#include <QPointF>

namespace view_tools {

// Radius (photo pixels) and hardness of the brush whose 40 view pixels cover
// d40 photo pixels, with a soft edge of `smoothness` photo pixels.
struct brush_size {
    int half = 0;
    float hardness = 1;
};
brush_size brush_from_zoom(double d40, int smoothness);

// The brush smoothness check: whether the soft edge is wider than the
// brush (the label turns red) and the cursor's core factor.
struct smoothness_check {
    bool too_wide = false;
    float core = 1;
};
smoothness_check check_smoothness(double d40, int smoothness);

// end, turned about start to the nearest multiple of 15 degrees (bearing
// atan2(dx, dy)), keeping its distance; rounded to whole pixels.
QPointF snap_15(QPointF start, QPointF end);
// The bearing in degrees, atan2(dx, dy), rounded to a multiple of 15.
double snapped_bearing(double dx, double dy);

// Which edges of the crop frame the point grabs: the band of m photo pixels
// (10 view pixels) on both sides of each edge.
struct crop_edges {
    bool left = false, right = false, top = false, bottom = false;
    bool any() const { return left || right || top || bottom; }
};
crop_edges crop_zones(const crop_rectangle& c, QPointF p, double m);

// The cursor for hovering or dragging those edges.
Qt::CursorShape crop_cursor(const crop_edges& e);

// The aspect lock's ratio, or none (0) unless both fields are positive numbers.
struct aspect_lock {
    bool on = false;
    double rw = 0, rh = 0;
};

// The frame after dragging the grabbed edges to the mouse p (in photo pixels)
// on a W x H photo. A drag that would leave the frame under 5 pixels wide or
// high, or not a number, leaves it as it was.
crop_rectangle crop_drag(const crop_rectangle& c, const crop_edges& e, QPointF p, int W, int H, aspect_lock lock);

// The alignment tool: the turn (degrees) that makes the line from start to p
// horizontal or vertical, before the dial's angle is taken off; folded onto
// the nearest axis, in [-45, 45).
double alignment_fold(QPointF start, QPointF p);
// Brought into (-180, 180].
double signed_angle(double degrees);
// Brought into [0, 360).
double wrap_360(double degrees);

// A polygon node's radius in view pixels, drawn and hit: 11 selected, 7 otherwise.
inline double node_radius(bool selected)
{
    return selected ? 11 : 7;
}

// The polygon edge from (x1, y1) to (x2, y2), its start moved along it by the
// start node's radius when shorten_start is set, its end moved back likewise.
QLineF shorten_line(float x1, float y1, float x2, float y2, bool start_selected, bool end_selected,
                    bool shorten_start, bool shorten_end);

} // namespace view_tools
