#pragma once
// The crop as the key mask and the pixel passes test it, after the mask shift:
// photo pixel (x, y) is inside when x_first <= x + shift_x <= x_last and
// y_first <= y + shift_y <= y_last (the rows compared as doubles).

struct crop_window {
    long long x_first = 0;
    long long x_last = 0;
    double y_first = 0;
    double y_last = 0;
    int shift_x = 0;
    int shift_y = 0;

    // For the plain units only: a vector unit calls inside_columns, so that no
    // copy of these is built with its instructions.
    bool row_inside(int y) const
    {
        const double Y = static_cast<double>(y) + shift_y;
        return y_first <= Y && Y <= y_last;
    }
    bool column_inside(int x) const
    {
        const long long X = static_cast<long long>(x) + shift_x;
        return x_first <= X && X <= x_last;
    }
};

// The crop rectangle (photo pixels) with the mask shift; the column bounds are
// x and x + width truncated, the row bounds y and y + height.
crop_window make_crop_window(double x, double y, double width, double height, int shift_x, int shift_y);

// The columns of x1 .. x2 that are inside the crop on row y: first .. last,
// or first = x1 and last = x1 - 1 when there are none.
struct column_range {
    int first;
    int last;
};
column_range inside_columns(const crop_window& crop, int y, int x1, int x2);
