/*
 * Redraws the polygon layer from the polygon list when the list, the layer's size or the stale
 * flag calls for it. Points are fractions of the photo and become pixels at drawing time. The
 * number of points decides the shape: one seeds a region fill over the key mask, two span a
 * rectangle, three or more form a polygon. What was drawn is remembered for the next comparison.
 */
#include "engine/region_fill.h"
#include "kiv/base/profiling_timer.h"
#include "kiv/ops/draw/image_draw.h"
#include "kiv/ops/geometry/image_geometry.h"
#include "engine/keying_engine.h"
#include <cmath>

namespace {

struct polygon_cache {
    // What was drawn last; before the first drawing one item without points.
    std::vector<polygon_item> drawn{polygon_item{}};
    // No real layer has this size, so the first check asks for a drawing.
    int width = -1;
    int height = -1;
};

// One record for the whole process, shared by all engines rather than kept in each.
polygon_cache& cache()
{
    static polygon_cache c;
    return c;
}

bool same_items(const std::vector<polygon_item>& a, const std::vector<polygon_item>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].add != b[i].add || a[i].points.size() != b[i].points.size())
            return false;
        // Written as a negated equality so that a NaN coordinate counts as different, even from
        // itself, and forces a redraw.
        for (size_t k = 0; k < a[i].points.size(); ++k)
            if (!(a[i].points[k].x == b[i].points[k].x) || !(a[i].points[k].y == b[i].points[k].y))
                return false;
    }
    return true;
}

// trunc(fraction x size) in single precision; values that are not finite or
// far outside the photo are held where they still lie outside it.
int to_pixel(float fraction, int size)
{
    const float v = fraction * static_cast<float>(size);
    if (std::isnan(v))
        return -1;
    // Converting a float outside int's range is undefined, and 1e9 still fits. Ordinary values
    // just lose their fraction: 0.5 of 1001 gives 500.
    const float limit = 1e9f;
    return static_cast<int>(std::fmax(-limit, std::fmin(limit, v)));
}

} // namespace

bool keying_engine::polygons_need_drawing() const
{
    const polygon_cache& c = cache();
    return polygon_layer_stale || c.width != polygon_layer.width || c.height != polygon_layer.height ||
           !same_items(polygons, c.drawn);
}

void keying_engine::update_polygons()
{
    if (!polygons_need_drawing())
        return;
    static std::vector<kiv::point_2d> work = [] {
        std::vector<kiv::point_2d> list;
        list.reserve(1000100);
        return list;
    }();
    polygon_cache& c = cache();
    // Each drawing starts from 127 everywhere, so pixels that no item touches keep that value;
    // items write 255 or 0.
    polygon_layer.fill(kiv::pixel<1, unsigned char>{{127}});
    kiv::profiling_timer timer("void keying_engine::update_polygons()", false,
                               2 * static_cast<uint64_t>(polygon_layer.byte_count()));
    const int w = polygon_layer.width;
    const int h = polygon_layer.height;
    // Region fills spread over the key mask, which must match the layer.
    const bool can_fill = key_mask.data && key_mask.width == w && key_mask.height == h;
    for (const polygon_item& item : polygons) {
        const unsigned char v = item.add ? 255 : 0;
        const kiv::pixel<1, unsigned char> value{{v}};
        if (item.points.size() == 1) {
            const kiv::point_2d seed{to_pixel(item.points[0].x, w), to_pixel(item.points[0].y, h)};
            if (can_fill)
                region_fill(key_mask.data, polygon_layer.data, w, h, seed, v, work);
        } else if (item.points.size() == 2) {
            const int x0 = to_pixel(item.points[0].x, w), y0 = to_pixel(item.points[0].y, h);
            const int x1 = to_pixel(item.points[1].x, w), y1 = to_pixel(item.points[1].y, h);
            // The two points are opposite corners, in either order.
            polygon_layer.draw_polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, value, false);
        } else if (item.points.size() >= 3) {
            std::vector<kiv::point_2d> corners;
            corners.reserve(item.points.size());
            for (const polygon_point& p : item.points)
                corners.push_back({to_pixel(p.x, w), to_pixel(p.y, h)});
            polygon_layer.draw_polygon(corners, value, false);
        }
    }
    // Recorded after the last item, so a drawing that throws leaves the old record and the next
    // call tries again.
    c.drawn = polygons;
    c.width = w;
    c.height = h;
    polygon_layer_stale = false;
    ++polygon_drawings;
}
