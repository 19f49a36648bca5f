/*
 * Works out brush sizes, snapped points, crop frames and angles from plain numbers, with no state
 * kept between calls. For the crop frame, one function finds the edges a point grabs, and its
 * result selects the cursor and steers the drag. The snapping functions measure bearings with
 * atan2(dx, dy), so there sine belongs to x and cosine to y; the alignment and line functions use
 * the usual atan2(dy, dx).
 */
#include "window/view_tools.h"
#include <algorithm>
#include <cmath>

namespace view_tools {

namespace {
constexpr double pi = 3.14159265358979323846;
constexpr double degrees = 180.0 / pi;
} // namespace

double wrap_360(double a)
{
    // fmod keeps the sign of its input: -30 stays -30 and becomes 330 in the next step.
    a = std::fmod(a, 360.0);
    return a < 0 ? a + 360.0 : a;
}

brush_size brush_from_zoom(double d40, int n)
{
    brush_size b;
    // The cap comes before the cast because converting a double that does not fit an int is
    // undefined. The half is cut to a whole number: 41 gives 20.
    b.half = std::isfinite(d40) && d40 > 0 ? static_cast<int>(std::min(d40 * 0.5, 1e6)) : 0;
    const int D = 2 * b.half;
    if (D == 0)
        return b;
    // The core is the hard part of the diameter, at least 2 pixels. A diameter of 40 with n = 10
    // leaves 30, hardness 0.75; n = 39 leaves 2, hardness 0.05.
    const int core = D - n >= 2 ? std::min(D - n, D) : 2;
    b.hardness = std::clamp(static_cast<float>(core) / static_cast<float>(D), 0.0f, 1.0f);
    return b;
}

smoothness_check check_smoothness(double d40, int n)
{
    smoothness_check c;
    // The same even diameter as in brush_from_zoom, so keep the two in step. Zero returns below
    // before it can become a divisor.
    const int e40 = std::isfinite(d40) && d40 > 0 ? 2 * static_cast<int>(std::min(d40 / 2, 1e6)) : 0;
    const int diff = e40 - n;
    c.too_wide = diff < 0;
    if (c.too_wide || e40 == 0)
        return c;
    c.core = std::clamp(static_cast<float>(diff > 1 ? std::min(diff, e40) : 2) / static_cast<float>(e40), 0.0f, 1.0f);
    return c;
}

double snapped_bearing(double dx, double dy)
{
    // 50 degrees is 3.33 steps of 15, rounds to 3 and gives 45.
    return std::round(std::atan2(dx, dy) * degrees / 15.0) * 15.0;
}

QPointF snap_15(QPointF s, QPointF e)
{
    const double dx = e.x() - s.x(), dy = e.y() - s.y();
    const double a = snapped_bearing(dx, dy) / degrees;
    const double L = std::sqrt(dx * dx + dy * dy);
    // From (0, 0) to (10, 1) the bearing 84.3 snaps to 90 and the length is 10.05, which gives
    // (10, 0).
    return QPointF(std::lround(s.x() + L * std::sin(a)), std::lround(s.y() + L * std::cos(a)));
}

crop_edges crop_zones(const crop_rectangle& c, QPointF p, double m)
{
    crop_edges e;
    // A frame narrower than 2 m gives inner a negative width, which QRectF::contains would read as
    // a normal rectangle; isValid rules that out, and the whole frame counts as band.
    const QRectF outer(c.x - m, c.y - m, c.width + 2 * m, c.height + 2 * m);
    const QRectF inner(c.x + m, c.y + m, c.width - 2 * m, c.height - 2 * m);
    if (!outer.contains(p) || (inner.isValid() && inner.contains(p)))
        return e;
    e.left = QRectF(c.x - m, c.y - m, 2 * m, c.height + 2 * m).contains(p);
    // Where the bands of a small frame overlap, left wins over right and top over bottom, so
    // opposite edges are not grabbed together.
    e.right = !e.left && QRectF(c.x + c.width - m, c.y - m, 2 * m, c.height + 2 * m).contains(p);
    e.top = QRectF(c.x - m, c.y - m, c.width + 2 * m, 2 * m).contains(p);
    e.bottom = !e.top && QRectF(c.x - m, c.y + c.height - m, c.width + 2 * m, 2 * m).contains(p);
    return e;
}

Qt::CursorShape crop_cursor(const crop_edges& e)
{
    const bool horizontal = e.left || e.right, vertical = e.top || e.bottom;
    if (horizontal && vertical)
        return (e.left && e.top) || (e.right && e.bottom) ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    if (horizontal)
        return Qt::SizeHorCursor;
    if (vertical)
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

namespace {

// Corner drags: the side too long for the ratio is shortened, the corner
// opposite the dragged one stays.
void lock_corner(crop_rectangle& r, const crop_edges& e, double rw, double rh)
{
    const double right = r.x + r.width, bottom = r.y + r.height;
    // The left side is the width this height calls for. A 200 x 200 frame locked to 2:1 would need
    // 400, so its height drops to 100.
    if (r.height * rw / rh > r.width) {
        r.height = r.width * rh / rw;
        if (e.top)
            r.y = bottom - r.height;
    } else {
        r.width = r.height * rw / rh;
        if (e.left)
            r.x = right - r.width;
    }
}

// Edge drags: the dragged edge goes to the mouse, the other side follows the
// ratio from the top or left edge, and the frame is moved back onto the photo.
void lock_edge(crop_rectangle& r, const crop_edges& e, QPointF p, int W, int H, double rw, double rh)
{
    if (e.left) {
        // The width is computed first because it needs the old x. A mouse beyond the right edge
        // makes it negative, which usable rejects, and crop_drag then returns the old frame.
        r.width = r.x + r.width - p.x();
        r.x = p.x();
    } else if (e.right) {
        r.width = p.x() < r.x ? 0 : std::min<double>(W, p.x()) - r.x;
    } else if (e.top) {
        r.height = r.y + r.height - p.y();
        r.y = p.y();
    } else if (e.bottom) {
        r.height = p.y() < r.y ? 0 : std::min<double>(H, p.y()) - r.y;
    }
    if (e.left || e.right)
        r.height = r.width * rh / rw;
    else
        r.width = r.height * rw / rh;
    if (r.y + r.height > H)
        r.y -= r.y + r.height - H;
    // Moves the frame by its overhang and keeps its size: x 70 with width 50 on a photo 100 wide
    // becomes x 50.
    if (r.x + r.width > W)
        r.x -= r.x + r.width - W;
}

bool usable(const crop_rectangle& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height) &&
           r.width >= 5 && r.height >= 5;
}

} // namespace

crop_rectangle crop_drag(const crop_rectangle& c, const crop_edges& e, QPointF mouse, int W, int H, aspect_lock lock)
{
    // The size test also keeps the upper bounds of the clamps below from falling under 0.
    if (W < 5 || H < 5 || !e.any())
        return c;
    const QPointF p(std::clamp(mouse.x(), 0.0, W - 1.0), std::clamp(mouse.y(), 0.0, H - 1.0));
    const bool ratio = lock.on && lock.rw > 0 && lock.rh > 0 && std::isfinite(lock.rw) && std::isfinite(lock.rh);
    const bool corner = (e.left || e.right) && (e.top || e.bottom);
    crop_rectangle r = c;
    if (ratio && !corner) {
        lock_edge(r, e, p, W, H, lock.rw, lock.rh);
    } else {
        if (e.left) {
            // Stops 5 pixels before the right edge, which stays in place: x 10, width 100 and
            // mouse 30 give x 30, width 80.
            const double x = std::min(p.x(), r.x + r.width - 5);
            r.width -= x - r.x;
            r.x = x;
        }
        if (e.top) {
            const double y = std::min(p.y(), r.y + r.height - 5);
            r.height -= y - r.y;
            r.y = y;
        }
        if (e.right)
            r.width = std::max(r.x + 5, p.x()) - r.x;
        if (e.bottom)
            r.height = std::max(r.y + 5, p.y()) - r.y;
        // lock_corner works on the freely dragged frame and just shortens a side; if that falls
        // under 5 pixels, the old frame is returned.
        if (ratio)
            lock_corner(r, e, lock.rw, lock.rh);
    }
    if (r.width > W) {
        r.x = 0;
        r.width = W;
        if (ratio)
            r.height = W * lock.rh / lock.rw;
    }
    // A locked edge drag can derive a side longer than the photo: 900 x 900 at 1:1 on a 1000 x 600
    // photo is cut to 600 x 600.
    if (r.height > H) {
        r.y = 0;
        r.height = H;
        if (ratio)
            r.width = H * lock.rw / lock.rh;
    }
    return usable(r) ? r : c;
}

double alignment_fold(QPointF start, QPointF p)
{
    // From (0, 0) to (100, 10) this gives 95.7, which the first branch folds to 5.7, the line's
    // tilt from horizontal.
    double a = wrap_360(std::atan2(start.y() - p.y(), start.x() - p.x()) * degrees - 90);
    if (a >= 45 && a < 135)
        a -= 90;
    else if (a >= 135 && a < 225)
        a -= 180;
    else if (a >= 225 && a < 315)
        a -= 270;
    return a;
}

double signed_angle(double a)
{
    const double r = wrap_360(a);
    // 350 becomes -10, while 180 stays 180.
    return r > 180 ? r - 360 : r;
}

QLineF shorten_line(float x1, float y1, float x2, float y2, bool start_selected, bool end_selected, bool shorten_start,
                    bool shorten_end)
{
    // Equal end points give angle 0, so the ends then move along x. A line from (0, 0) to (100,
    // 0), shortened at two unselected nodes, runs from 7 to 93.
    const double a = std::atan2(y2 - y1, x2 - x1);
    const double c = std::cos(a), s = std::sin(a);
    QPointF p1(x1, y1), p2(x2, y2);
    if (shorten_start) {
        const double d = node_radius(start_selected);
        p1 += QPointF(c * d, s * d);
    }
    if (shorten_end) {
        const double d = node_radius(end_selected);
        p2 -= QPointF(c * d, s * d);
    }
    return QLineF(p1, p2);
}

} // namespace view_tools
