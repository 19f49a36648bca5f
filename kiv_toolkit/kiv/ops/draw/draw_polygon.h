#pragma once
// Even-odd polygon scan conversion, sampled at each integer row: a vertex row
// counts for the edge that reaches it from above or below, so a polygon's top
// row stays empty and its bottom row is filled.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace kiv::drawing {

// Calls span(y, xs, xe) for every run xs <= x < xe of the row y inside the
// polygon, clipped to width x height; returns the number of pixels covered.
template <class Point, class Span>
int fill_polygon(int width, int height, const std::vector<Point>& points, Span span)
{
    if (height <= 0 || width <= 0 || points.size() < 2)
        return 0;
    const size_t n = points.size();
    std::vector<int> crossings;
    crossings.reserve(n);
    int64_t written = 0;
    for (int y = 0; y < height; ++y) {
        crossings.clear();
        for (size_t i = 0; i < n; ++i) {
            const Point& a = points[i];
            const Point& b = points[i == 0 ? n - 1 : i - 1];
            if ((a.y < y && y <= b.y) || (b.y < y && y <= a.y)) {
                const double x = a.x + static_cast<double>(int64_t(b.x) - a.x) * static_cast<double>(int64_t(y) - a.y) /
                                           static_cast<double>(int64_t(b.y) - a.y);
                crossings.push_back(static_cast<int>(x)); // between two ints, so it fits
            }
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
            int xs = crossings[k], xe = crossings[k + 1];
            if (xs >= width)
                break;
            if (xe <= 0)
                continue;
            xs = std::max(xs, 0);
            xe = std::min(xe, width);
            if (xe <= xs)
                continue;
            span(y, xs, xe);
            written += xe - xs;
        }
    }
    // The count is an int; a polygon covering more than 2^31 pixels saturates.
    return written > INT32_MAX ? INT32_MAX : static_cast<int>(written);
}

} // namespace kiv::drawing
