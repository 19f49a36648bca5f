/*
 * Finds the box and outermost points of the subject in the layered masks, and holds helpers for
 * the crop, the working rotation and the pacing of the border shrink. The search runs in bands on
 * several threads: each band collects its own extremes and merges them once under a lock. The crop
 * helpers limit areas to the image, and the rotation helper turns photo and mask alike. The gate
 * is shared by the whole process and expects each granted run to be closed with end().
 */
#include "engine/subject_box.h"
#include "kiv/ops/geometry/image_geometry.h"
#include <chrono>
#include <cmath>
#include <mutex>

namespace {

// A correction layer's offset: 0 at the neutral 127, else 2v - 255.
inline int layer_offset(unsigned char v) { return v == 127 ? 0 : 2 * v - 255; }

// Points 0 to 3 belong to minx, maxx, miny and maxy in that order.
struct extremes {
    int minx, maxx, miny, maxy;
    std::array<kiv::point_2d, 4> points{{{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}};
};

} // namespace

bool subject_layers_usable(const image_w8& key_mask, const image_w8& brush_layer, const image_w8& stain_mask)
{
    // A picture of a side of 1 or 2 pixels is searched too: skipped, it kept
    // the box of the photo before it, and was saved at that photo's size.
    for (const image_w8* layer : {&key_mask, &brush_layer, &stain_mask})
        if (layer->width < 1 || layer->height < 1 || !layer->data)
            return false;
    // One row and column index reads all three layers, so their sizes must agree.
    return key_mask.width == brush_layer.width && key_mask.height == brush_layer.height &&
           stain_mask.width == brush_layer.width && stain_mask.height == brush_layer.height;
}

subject_search_result search_subject(const image_w8& key_mask, const image_w8& brush_layer,
                                     const image_w8& stain_mask, const QRectF& crop, bool coarse)
{
    subject_search_result result;
    if (!subject_layers_usable(key_mask, brush_layer, stain_mask))
        return result;
    const int width = key_mask.width, height = key_mask.height;
    const double cx = crop.x(), cy = crop.y(), cw = crop.width(), ch = crop.height();
    const int step = coarse ? 10 : 1;
    // The maxima start below every column and row, so that a subject in
    // column 0 or row 0 still gets its rightmost and bottommost points.
    extremes shared{width, -1, height, -1};
    std::mutex merge_mutex;

    kiv::image_threaded_process(QRect(0, 0, width, height), [&](QRect band) {
        // Every band starts at its own top or at the crop's rounded top, whichever is lower in the
        // image; a coarse search counts its steps of 10 from there.
        const int r0 = std::max(band.top(), static_cast<int>(std::lroundf(static_cast<float>(cy))));
        const int c0 = std::max(0, static_cast<int>(std::lroundf(static_cast<float>(cx))));
        if (r0 >= cy + ch)
            return;
        extremes e{width, -1, height, -1};
        for (int r = r0; r <= cy + ch && r <= band.bottom(); r += step) {
            const unsigned char* key = key_mask.row(r);
            const unsigned char* brush = brush_layer.row(r);
            const unsigned char* stain = stain_mask.row(r);
            for (int c = c0; (coarse ? c < cx + cw : c <= cx + cw) && c < width; c += step) {
                // A clear key pixel under a full brush counts as subject (0 + 255), and a solid
                // one under an empty brush does not (255 - 255).
                if (key[c] + layer_offset(brush[c]) + layer_offset(stain[c]) <= 0)
                    continue;
                // The strict comparisons keep the first pixel met in scan order: the topmost one
                // for the left and right sides, the leftmost one for the top and bottom.
                if (c < e.minx) {
                    e.minx = c;
                    e.points[0] = {c, r};
                }
                if (c > e.maxx) {
                    e.maxx = c;
                    e.points[1] = {c, r};
                }
                if (r < e.miny) {
                    e.miny = r;
                    e.points[2] = {c, r};
                }
                if (r > e.maxy) {
                    e.maxy = r;
                    e.points[3] = {c, r};
                }
            }
        }
        // A band without subject pixels still has its starting values and must not be merged.
        if (e.minx > e.maxx || e.miny > e.maxy)
            return;
        std::lock_guard<std::mutex> lock(merge_mutex);
        // Bands merge in the order they finish; on a tie the upper band's
        // point (the first in scan order) wins, so the result is the same
        // whatever the order.
        if (e.minx < shared.minx || (e.minx == shared.minx && e.points[0].y < shared.points[0].y)) {
            shared.minx = e.minx;
            shared.points[0] = e.points[0];
        }
        if (e.maxx > shared.maxx || (e.maxx == shared.maxx && e.points[1].y < shared.points[1].y)) {
            shared.maxx = e.maxx;
            shared.points[1] = e.points[1];
        }
        // Needs no tie rule, since the bands cover different rows.
        if (e.miny < shared.miny) {
            shared.miny = e.miny;
            shared.points[2] = e.points[2];
        }
        if (e.maxy > shared.maxy) {
            shared.maxy = e.maxy;
            shared.points[3] = e.points[3];
        }
    });

    result.points = shared.points;
    if (shared.minx <= shared.maxx && shared.miny <= shared.maxy) {
        result.found = true;
        result.box = QRect(QPoint(shared.minx, shared.miny), QPoint(shared.maxx, shared.maxy));
    }
    return result;
}

// The pixel area an exact search covers for this crop, with both edges inclusive: x 10 and width
// 20 give columns 10 to 30. A crop that is not finite or misses the image yields the whole image.
QRect searched_area(const QRectF& crop, int width, int height)
{
    const QRect whole(0, 0, width, height);
    const double cx = crop.x(), cy = crop.y();
    const double right = std::floor(cx + crop.width()), bottom = std::floor(cy + crop.height());
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(right) || !std::isfinite(bottom))
        return whole;
    // Limited while still double, so that a huge crop value never reaches the casts to int.
    const double x1 = std::max(0.0, std::round(cx)), y1 = std::max(0.0, std::round(cy));
    const double x2 = std::min(static_cast<double>(width - 1), right);
    const double y2 = std::min(static_cast<double>(height - 1), bottom);
    if (x1 > x2 || y1 > y2)
        return whole;
    return QRect(QPoint(static_cast<int>(x1), static_cast<int>(y1)), QPoint(static_cast<int>(x2), static_cast<int>(y2)));
}

QRectF clamp_crop_to(QRectF crop, int width, int height)
{
    // Only the size shrinks, the origin stays: x 80 and width 40 in an image 100 wide leave a
    // width of 20.
    if (crop.x() + crop.width() > width)
        crop.setWidth(width - crop.x());
    if (crop.y() + crop.height() > height)
        crop.setHeight(height - crop.y());
    return crop;
}

float working_rotation_angle(int dial_position, float correction)
{
    // The dial counts thousandths of a degree: 1500 with a correction of 0.5 gives 2.
    return static_cast<float>(dial_position / 1000.0) + correction;
}

void rotate_working_images(const image_photo& photo, const image_photo& mask_photo, float angle, bool bilinear,
                           image_photo& photo_rotated, image_w8& mask_file)
{
    const image_w8 mask(mask_photo);
    if (angle != 0) { // also for an angle that is not a number
        // Both images get the same angle and interpolation, which keeps the mask in register with
        // the photo.
        photo_rotated = photo.rotated(angle, bilinear);
        mask_file = mask.rotated(angle, bilinear);
    } else {
        photo_rotated = photo;
        mask_file = mask;
    }
}

border_shrink_gate& border_shrink_gate::process()
{
    static border_shrink_gate gate;
    return gate;
}

// Returns true when a run may start; the caller must then call end(), or busy_ stays set and later
// calls are refused. fast and force skip the pause but not the busy check.
bool border_shrink_gate::try_begin(bool fast, bool force)
{
    const auto now = kiv::profiling_timer::now();
    // The first call starts the clock, so without fast or force it is refused itself.
    if (!started_) {
        started_ = true;
        last_run_ = now;
    }
    if (busy_.load())
        return false;
    if (!fast && !force) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - last_run_).count();
        // The pause is a tenth of a second: 80 ms after the last run is refused, 100 ms is
        // allowed.
        if (0.1 > static_cast<double>(elapsed) / 1e6)
            return false;
    }
    busy_.store(true);
    return true;
}

void border_shrink_gate::end()
{
    // The pause counts from the end of a run, so a long run is still followed by a full one.
    last_run_ = kiv::profiling_timer::now();
    busy_.store(false);
}
