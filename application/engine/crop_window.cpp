/*
 * Turns a crop rectangle into inclusive bounds and finds the columns of a row inside them.
 */
#include "engine/crop_window.h"
#include <algorithm>
#include <cmath>

namespace {

// trunc(v), kept where the crop comparisons cannot overflow.
long long truncated(double v)
{
    // Without this test fmin would drop the NaN and yield 1e15.
    if (std::isnan(v))
        return 0;
    return static_cast<long long>(std::trunc(std::fmax(-1e15, std::fmin(1e15, v))));
}

} // namespace

crop_window make_crop_window(double x, double y, double width, double height, int shift_x, int shift_y)
{
    crop_window c;
    c.x_first = truncated(x);
    c.x_last = truncated(x + width);
    c.y_first = y;
    c.y_last = y + height;
    c.shift_x = shift_x;
    c.shift_y = shift_y;
    return c;
}

column_range inside_columns(const crop_window& crop, int y, int x1, int x2)
{
    // The shift changes sides: x_first 10 with shift_x 3 starts at column 7.
    const long long first = std::max<long long>(x1, crop.x_first - crop.shift_x);
    const long long last = std::min<long long>(x2, crop.x_last - crop.shift_x);
    if (!crop.row_inside(y) || first > last)
        return {x1, x1 - 1};
    return {static_cast<int>(first), static_cast<int>(last)};
}
