// Black and white polygons: the node hit test (select, right-click delete),
// point placement after the selected node, node drags and the overlay.
#include "window/kiv_graphics_view.h"
#include "window/main_view_tools.h"
#include "window/main_window.h"
#include "window/view_tools.h"
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace main_view_tools {

namespace {

QSize photo_size(const MainWindow& w)
{
    // Without a photo the default QSize is empty, and place_point and drag_node test for that
    // before normalised divides by the size.
    return w.engine().working_photo() ? QSize(w.engine().working_photo().width(), w.engine().working_photo().height()) : QSize();
}


// The mouse as a polygon point: a fraction of the photo, up to half a photo beyond its edges.
polygon_point normalised(const kiv_graphics_view& view, const MainWindow& w, QPoint at)
{
    const QSize s = photo_size(w);
    const QPointF p = mapping(w).to_photo(view.mapToScene(at));
    // On a photo 4000 wide, x = 1000 gives 0.25 and x = -3000 gives -0.75, held at -0.5. NaN is
    // tested first because clamp would not replace it.
    const auto fraction = [](double v, int size) {
        const double f = v / size;
        return static_cast<float>(std::isnan(f) ? 0.0 : std::clamp(f, -0.5, 1.5));
    };
    return {fraction(p.x(), s.width()), fraction(p.y(), s.height())};
}

bool valid_selection(const MainWindow& w)
{
    // The polygon's index is checked before it is used to look up the points; a stale or -1
    // selection makes the result false.
    return w.current_polygon >= 0 && w.current_polygon < static_cast<int>(w.engine().polygons.size()) &&
           w.selected_node >= 0 &&
           w.selected_node < static_cast<int>(w.engine().polygons[static_cast<size_t>(w.current_polygon)].points.size());
}

} // namespace

QPointF node_position(const kiv_graphics_view& view, const MainWindow& w, const polygon_point& p)
{
    const QSize s = photo_size(w);
    // Nodes are stored as fractions, so they are scaled by the photo's size before the mapping;
    // the result is in view pixels, as the mouse's position is.
    const QPointF scene = mapping(w).to_scene(QPointF(static_cast<double>(p.x) * s.width(), static_cast<double>(p.y) * s.height()));
    return view.mapFromScene(scene);
}

bool place_point(kiv_graphics_view& view, MainWindow& w, QMouseEvent* event)
{
    if (!polygon_tool(w) || event->button() != Qt::LeftButton || w.engine().view_mode == 4 || photo_size(w).isEmpty())
        return false;
    // Without a valid current polygon the click starts a new one, whose add flag comes from tool 4
    // and is not touched by later clicks.
    if (w.current_polygon < 0 || w.current_polygon >= static_cast<int>(w.engine().polygons.size())) {
        polygon_item item;
        item.add = tool_checked(w, 4);
        w.engine().polygons.push_back(item);
        w.current_polygon = static_cast<int>(w.engine().polygons.size()) - 1;
        w.selected_node = -1;
    }
    // Taken after the push_back above, which may move the polygons and leave an earlier reference
    // dangling.
    auto& points = w.engine().polygons[static_cast<size_t>(w.current_polygon)].points;
    const polygon_point p = normalised(view, w, event->pos());
    if (valid_selection(w)) {
        // The point goes right after the selected node and becomes the selection: A B C with B
        // selected gives A B p C. Repeated clicks thus extend the outline from there.
        points.insert(points.begin() + w.selected_node + 1, p);
        ++w.selected_node;
    } else {
        points.push_back(p);
        w.selected_node = static_cast<int>(points.size()) - 1;
    }
    view.refresh_pending = true;
    w.workflow().brush_modified = true;
    const QSize s = photo_size(w);
    // A new node can change the filled area far from the mouse, so the whole photo is marked.
    view.dirty_rect = QRect(QPoint(0, 0), s);
    return true;
}

bool drag_node(kiv_graphics_view& view, MainWindow& w, QMouseEvent* event)
{
    if (!polygon_tool(w))
        return false;
    view.viewport()->setCursor(Qt::CrossCursor);
    if (!(event->buttons() & Qt::LeftButton))
        return true;
    view.stroke_active = true;
    if (valid_selection(w) && !photo_size(w).isEmpty()) {
        w.engine().polygons[static_cast<size_t>(w.current_polygon)].points[static_cast<size_t>(w.selected_node)] =
            normalised(view, w, event->pos());
        // A moved node changes what the brush file must hold.
        w.workflow().brush_modified = true;
        w.engine().update_images();
    }
    return true;
}

void draw_polygons(kiv_graphics_view& view, MainWindow& w, QPainter& painter)
{
    const QColor dark(32, 32, 32), light(240, 240, 240);
    painter.setBrush(Qt::NoBrush);
    for (size_t i = 0; i < w.engine().polygons.size(); ++i) {
        const auto& points = w.engine().polygons[i].points;
        const bool current = static_cast<int>(i) == w.current_polygon;
        const auto selected = [&](size_t k) { return current && static_cast<int>(k) == w.selected_node; };
        std::vector<QPointF> v;
        for (const polygon_point& p : points)
            v.push_back(node_position(view, w, p));
        if (v.size() == 2) {
            const QPointF p = v[0], q = v[1];
            // Two nodes are opposite corners of a rectangle; the first corner is repeated so that
            // four edges close it.
            const QPointF corners[5] = {p, QPointF(q.x(), p.y()), q, QPointF(p.x(), q.y()), p};
            std::vector<QLineF> edges;
            for (int k = 0; k < 4; ++k) {
                // Corners 1 and 3 of the rectangle are not nodes. Edge 0 leaves node 0, edge 1
                // reaches node 1, edge 2 leaves node 1 and edge 3 reaches node 0; those ends alone
                // count as nodes.
                const bool from_node = k == 0 || k == 2, to_node = k == 1 || k == 3;
                const bool from_selected = selected(k == 0 ? 0 : 1), to_selected = selected(k == 1 ? 1 : 0);
                edges.push_back(view_tools::shorten_line(corners[k].x(), corners[k].y(), corners[k + 1].x(),
                                                         corners[k + 1].y(), from_selected, to_selected, from_node,
                                                         to_node));
            }
            for (const auto& [colour, width] : {std::pair<QColor, int>{dark, 4}, {light, 2}}) {
                painter.setPen(cosmetic_pen(colour, width));
                for (const QLineF& e : edges)
                    painter.drawLine(e);
            }
        } else if (v.size() >= 3) {
            for (size_t k = 0; k < v.size(); ++k) {
                const size_t n = (k + 1) % v.size();
                const QLineF e = view_tools::shorten_line(v[k].x(), v[k].y(), v[n].x(), v[n].y(), selected(k),
                                                          selected(n), true, true);
                // The dotted edge leaves the selected node, which is where place_point inserts the
                // next point.
                const Qt::PenStyle style = selected(k) ? Qt::DotLine : Qt::SolidLine;
                painter.setPen(cosmetic_pen(dark, 4, style));
                painter.drawLine(e);
                painter.setPen(cosmetic_pen(light, 2, style));
                painter.drawLine(e);
            }
        }
        // Drawn after the edges, and for a single node too, which has no edge yet.
        for (size_t k = 0; k < v.size(); ++k) {
            const double R = view_tools::node_radius(selected(k));
            painter.setPen(cosmetic_pen(QColor(64, 64, 64), 2));
            painter.drawEllipse(v[k], R - 2, R - 2);
            painter.setPen(cosmetic_pen(Qt::white, 2));
            painter.drawEllipse(v[k], R, R);
        }
    }
}

} // namespace main_view_tools

// Returns true when a node was hit, which makes mousePressEvent stop before place_point could add
// a point on top of it.
bool MainWindow::select_nodes(QMouseEvent* event)
{
    // Only the polygon tools edit nodes: a brush click near a node paints.
    if (engine().view_mode == 4 || !main_view || !main_view_tools::polygon_tool(*this) || !engine().working_photo())
        return false;
    for (size_t i = 0; i < engine().polygons.size(); ++i) {
        auto& points = engine().polygons[i].points;
        for (size_t j = 0; j < points.size(); ++j) {
            const bool selected = static_cast<int>(i) == current_polygon && static_cast<int>(j) == selected_node;
            const double radius = view_tools::node_radius(selected);
            const QPointF d = main_view_tools::node_position(*main_view, *this, points[j]) - QPointF(event->pos());
            // The hit area is a square with the node's radius as half its side, and the first hit
            // in storage order wins.
            if (std::abs(d.x()) >= radius || std::abs(d.y()) >= radius)
                continue;
            current_polygon = static_cast<int>(i);
            if (event->button() == Qt::RightButton) {
                points.erase(points.begin() + static_cast<std::ptrdiff_t>(j));
                if (points.empty()) {
                    // points refers into the erased polygon from here on, so it must not be used
                    // again before the return.
                    engine().polygons.erase(engine().polygons.begin() + static_cast<std::ptrdiff_t>(i));
                    selected_node = -1;
                    current_polygon = -1;
                } else {
                    // Selects the node before the deleted one, so that the next click inserts in
                    // its place: deleting 2 of 0 to 3 selects 1. For node 0 that is the last one,
                    // since the outline is closed.
                    selected_node = j == 0 ? static_cast<int>(points.size()) - 1 : static_cast<int>(j) - 1;
                }
                workflow().brush_modified = true;
                engine().update_images();
                return true;
            }
            selected_node = static_cast<int>(j);
            return true;
        }
    }
    return false;
}
