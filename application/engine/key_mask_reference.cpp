/*
 * Computes key mask values one pixel at a time and applies the crop around whichever span body it
 * is given. The row loop passes a span the inside columns and writes zeros for the others, so span
 * bodies need no crop test.
 */
#include "engine/key_mask_kernels.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>

unsigned char key_mask_value(kiv::pixel_argb pixel, int key_color, const key_mask_tone& t)
{
    const int blue = static_cast<int>(pixel & 0xff);
    const int green = static_cast<int>((pixel >> 8) & 0xff);
    const int red = static_cast<int>((pixel >> 16) & 0xff);
    int k, p, q;
    if (key_color == 1) {
        k = red, p = green, q = blue;
    } else if (key_color == 2) {
        k = green, p = red, q = blue;
    } else {
        k = blue, p = red, q = green;
    }
    // Arithmetic shifts: floor of the halves, also below 0.
    const int excess = std::clamp((2 * k - p - q) >> 1, 0, 255);
    // For a green key with red 40, green 200 and blue 60, the excess is 150 and the spread 10, so
    // v = 10 - 150 + 255 = 115.
    const int v = std::min(255, (std::abs(p - q) >> 1) - excess + 255);
    int result;
    // Values at mid belong to the upper part, which starts at 128; values at black fall through to
    // 0.
    if (t.mid <= v && v < t.white)
        result = 128 + static_cast<int>(std::nearbyint(static_cast<float>(v - t.mid) * t.k2));
    else if (t.black < v && v < t.mid)
        result = static_cast<int>(std::nearbyint(static_cast<float>(v - t.black) * t.k1));
    else if (v >= t.white)
        result = 255;
    else
        result = 0;
    return static_cast<unsigned char>(std::clamp(result, 0, 255));
}

void key_mask_span_reference(const key_mask_job& job, int y, int x1, int x2)
{
    const kiv::pixel_argb* in =
        job.photo.data + static_cast<std::ptrdiff_t>(y) * (job.photo.width + job.photo.row_gap);
    unsigned char* out = job.out + static_cast<std::ptrdiff_t>(y - job.out_y) * job.out_stride;
    for (int x = x1; x <= x2; ++x)
        out[x - job.out_x] = key_mask_value(in[x], job.key_color, job.tone);
}

void key_mask_rows(const key_mask_job& job, key_mask_span span, int x1, int x2, int y1, int y2)
{
    for (int y = y1; y <= y2; ++y) {
        // Column x of the row is out[x - x1].
        unsigned char* out =
            job.out + static_cast<std::ptrdiff_t>(y - job.out_y) * job.out_stride + (x1 - job.out_x);
        const column_range inside = inside_columns(job.crop, y, x1, x2);
        std::fill(out, out + (inside.first - x1), 0);
        if (inside.first <= inside.last)
            span(job, y, inside.first, inside.last);
        // For an empty range, last is x1 - 1, so this fill clears the whole row and the first one
        // writes nothing.
        std::fill(out + (inside.last - x1 + 1), out + (x2 - x1 + 1), 0);
    }
}
