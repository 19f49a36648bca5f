/*
 * Measures how far a subject leans and maps boxes back through a turn of the image. The tilt comes
 * from the centres of sampled mask rows: consecutive centres give slopes, and a mean that drops
 * the outer quarters turns them into one angle, so a few odd rows have little effect. The box
 * functions work on inclusive corners and limit their result to the image.
 */
#include "engine/rotation_correction.h"
#include <algorithm>
#include <cmath>

float median_average(std::vector<float> values)
{
    std::sort(values.begin(), values.end());
    // Eight values give k = 2, so sorted elements 2 to 5 are summed and divided by 4.
    const size_t k = values.size() / 4;
    float sum = 0;
    for (size_t i = k; i < 3 * k; ++i)
        sum += values[i];
    return sum / static_cast<float>(2 * k);
}

float median(std::vector<float> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

tilt_measurement measure_tilt(const image_w8& mask, QRect box)
{
    tilt_measurement result;
    const int x1 = box.left(), y1 = box.top(), x2 = box.right(), y2 = box.bottom();
    const int row_end = std::min(y2 - 1, mask.height - 1);
    const int column_begin = std::max(x1, 0);
    const int column_end = std::min(mask.width - 1, x2);
    std::vector<int> rows, centres;
    // Counted in long long so that the steps of 100 cannot overflow near the end of the int range.
    for (long long r = static_cast<long long>(y1) + 1; r < row_end; r += 100) {
        if (r < 0)
            continue;
        const unsigned char* row = mask.row(static_cast<int>(r));
        int first = -1, last = -1;
        for (int c = column_begin; c < column_end; ++c) {
            if (row[c] == 0)
                continue;
            if (first < 0)
                first = c;
            last = c;
        }
        // A row without subject pixels adds no centre; the next slope then spans 200 rows or more,
        // which the division by the real row distance allows for.
        if (first < 0)
            continue;
        rows.push_back(static_cast<int>(r));
        centres.push_back((first + last) / 2);
    }
    if (centres.empty())
        return result;
    result.measured = true;
    std::vector<float> slopes;
    // Centres 50 and 60 on rows 100 apart give a slope of 0.1, about 5.7 degrees.
    for (size_t i = 0; i + 1 < centres.size(); ++i)
        slopes.push_back(static_cast<float>(centres[i + 1] - centres[i]) / static_cast<float>(rows[i + 1] - rows[i]));
    result.slopes = static_cast<int>(slopes.size());
    // Below four slopes the middle half is empty: no correction.
    if (slopes.size() < 4)
        return result;
    const float m = median_average(slopes);
    result.degrees = static_cast<float>(static_cast<double>(std::atan(m)) / 3.141592653589793 * 180);
    return result;
}

QRect clamp_box(QRect box, int width, int height)
{
    auto limit = [](int v, int high) { return v < 0 ? 0 : std::min(v, high); };
    return QRect(QPoint(limit(box.left(), width - 1), limit(box.top(), height - 1)),
                 QPoint(limit(box.right(), width - 1), limit(box.bottom(), height - 1)));
}

QRect box_before_rotation(QRect box, int width, int height, float angle)
{
    if (angle == 0 || !std::isfinite(angle) || width <= 0 || height <= 0)
        return box;
    // The turn's own mapping from a pixel of the result to the source.
    const float a = static_cast<float>(static_cast<double>(angle / 180) * 3.141592653589793);
    const float s = std::sin(a), c = std::cos(a);
    const float cx = width * 0.5f, cy = height * 0.5f;
    float min_x = 1e30f, max_x = -1e30f, min_y = 1e30f, max_y = -1e30f;
    // Bit 0 of the counter picks the right or left side, bit 1 the bottom or top.
    for (int corner = 0; corner < 4; ++corner) {
        const float dx = static_cast<float>(corner & 1 ? box.right() : box.left()) - cx;
        const float dy = static_cast<float>(corner & 2 ? box.bottom() : box.top()) - cy;
        // About a centre of (50, 50), a turn of 90 degrees takes (80, 50) to (50, 20).
        const float sx = cx + dx * c + dy * s, sy = cy + dy * c - dx * s;
        min_x = std::min(min_x, sx);
        max_x = std::max(max_x, sx);
        min_y = std::min(min_y, sy);
        max_y = std::max(max_y, sy);
    }
    // Rounded outwards, so that pixels the turned box only partly covers are included.
    const QRect mapped(QPoint(static_cast<int>(std::floor(min_x)), static_cast<int>(std::floor(min_y))),
                       QPoint(static_cast<int>(std::ceil(max_x)), static_cast<int>(std::ceil(max_y))));
    return clamp_box(mapped, width, height);
}
