/*
 * Translates the composition settings into a band_plan and lets compose_in_bands write the output
 * in one walk. Without a background image, the size mode decides where the composite or its scaled
 * cut lands, then the background type sets the flattening and the border is added around it. With
 * a background image, the composite is scaled and shifted onto the prepared background's frame.
 * Both paths ask for a refusal first, and the images a plan points to must live until the bands
 * have run.
 */
#include "engine/compose.h"
#include "engine/background_prepared.h"
#include "engine/compose_bands.h"
#include "engine/compose_reference.h"
#include "engine/compose_steps.h"
#include <QSize>
#include <algorithm>
#include <cmath>

const char* const compose_error_border_too_big =
    "The border is too big for the image size.\nThe image width and height values have to be at least twice as "
    "high as the border size value.";
const char* const compose_error_negative_border = "The padding and the margin must not be negative.";
const char* const compose_error_no_background = "No background image is loaded.";
const char* const compose_error_no_photo = "No photo is loaded.";
const char* const compose_error_no_composite = "There is no picture to compose.";
const char* const compose_error_bad_scale = "The photo's scale on the background must be above 0.";
const char* const compose_error_size_too_small = "The output size is too small for the picture.";

namespace {

using namespace compose_steps;
using kiv::pixel_argb;

// Rounds half upwards, also below 0 (the crop rectangle may reach past the photo).
int round_half_up(double v)
{
    // A plain cast truncates towards 0, so negative values are first shifted above 0 and shifted
    // back afterwards. For -2.5 the shift is -3: 0.5 + 0.5 gives 1, and 1 - 3 gives -2; -2.6 gives
    // 0 - 3 = -3.
    if (v >= 0)
        return static_cast<int>(v + 0.5);
    return static_cast<int>(v - static_cast<int>(v - 1) + 0.5) + static_cast<int>(v - 1);
}

// The size of a cut: a side of 0 or less takes the composite's (as cropped does).
QSize cut_size(QRect box, const image_qt& composite)
{
    // QRect's right and bottom are inclusive, hence the + 1. A default QRect ends at -1, gives 0
    // on both sides and so selects the whole composite.
    const int w = box.right() - box.left() + 1, h = box.bottom() - box.top() + 1;
    return QSize(w <= 0 ? composite.width() : w, h <= 0 ? composite.height() : h);
}

} // namespace

QRect composition_box(const compose_state& state)
{
    if (!state.size.use_crop_as_subject_box)
        return state.subject_box;
    // Origin and size are rounded separately, so the box's size does not change with its position.
    // With x 10.5 and width 100.4 the columns run from 11 to 11 + 100 - 1 = 110.
    const int x1 = round_half_up(state.crop_rect.x());
    const int y1 = round_half_up(state.crop_rect.y());
    const int x2 = x1 + round_half_up(state.crop_rect.width()) - 1;
    const int y2 = y1 + round_half_up(state.crop_rect.height()) - 1;
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

// Cuts at the last slash and the last dot: "dir/a.b.png" gives "a.b". Without a slash lastIndexOf
// returns -1 and the cut starts at 0.
QString background_base_name(const QString& path)
{
    QString name = path.mid(path.lastIndexOf('/') + 1);
    const int dot = name.lastIndexOf('.');
    // A name without an extension is kept whole.
    return dot < 0 ? name : name.left(dot);
}

template <class T>
compose_result save_without_background(T& output, QString& name, const image_qt& composite, const compose_state& state)
{
    if (const auto refusal = refuse_without_background(output, composite, state))
        return *refusal;
    const save_size_panel& panel = state.size;
    const QRect box = composition_box(state);
    const int b = border_size(box, panel);
    const int mode = state.background_type;

    // Where the composite (or its cut, scaled for "X:") lands on the canvas.
    band_plan plan;
    // These defaults place the whole composite at (0, 0) on a canvas of its own size;
    // keep_original leaves them so.
    plan.source = &composite;
    plan.canvas = QSize(composite.width(), composite.height());
    // Declared outside the switch because plan.source may point to it until compose_in_bands has
    // run.
    image_qt fitted_cut; // "X:" only
    switch (panel.mode) {
    case size_mode::specific: {
        if (!panel.size_given()) {
            // A negative offset cuts: with box.left() at 30, source column 30 lands on canvas
            // column 0.
            plan.at = QPoint(-box.left(), -box.top());
            plan.canvas = cut_size(box, composite);
            break;
        }
        // The typed size includes the border on both sides: 1000 with a border of 50 leaves 900
        // for the picture.
        const double x = panel.x_text.toDouble() - 2.0 * b;
        const double y = panel.y_text.toDouble() - 2.0 * b;
        const QSize cut = cut_size(box, composite);
        const double r = static_cast<double>(cut.width()) / cut.height();
        // A default QSize has sides of -1, so a border that eats up the size is refused below
        // without fit_size being called. A very flat cut is refused too: 1000 x 1 fitted into 500
        // x 500 gets a height of 0.5, truncated to 0.
        const QSize fitted = x >= 1 && y >= 1 ? fit_size(x, y, r) : QSize();
        if (fitted.width() < 1 || fitted.height() < 1) {
            // Even when refused, the output receives the unscaled cut.
            take(output, cut_to_box<T>(composite, box));
            return refused(compose_error_border_too_big);
        }
        fitted_cut = cut_to_box<image_qt>(composite, box);
        scale_to(fitted_cut, fitted.width(), fitted.height());
        plan.source = &fitted_cut;
        plan.canvas = fitted;
        if (panel.fill) {
            const int cw = static_cast<int>(x), ch = static_cast<int>(y);
            const int W = fitted.width(), H = fitted.height();
            plan.canvas = QSize(cw, ch);
            plan.canvas_fill = canvas_colour(mode);
            // The picture touches the canvas on one axis and is centred on the other: 900 x 450 on
            // 900 x 900 lands at (0, 450 - 225) = (0, 225).
            plan.at = static_cast<double>(W) / H > static_cast<double>(cw) / ch ? QPoint(0, ch / 2 - H / 2)
                                                                               : QPoint(cw / 2 - W / 2, 0);
        }
        break;
    }
    case size_mode::keep_subject:
        plan.at = QPoint(-box.left(), -box.top());
        plan.canvas = cut_size(box, composite);
        break;
    case size_mode::center_subject: {
        // Moves the middle of the box to the middle of the canvas: width 1000 and a box from 100
        // to 300 give 500 - 200 = 300. The edges are added as long long because their sum may not
        // fit an int. What moves past the canvas is cut off.
        const int dx = composite.width() / 2 - floor_half(static_cast<long long>(box.left()) + box.right());
        const int dy = composite.height() / 2 - floor_half(static_cast<long long>(box.top()) + box.bottom());
        plan.at = QPoint(dx, dy);
        plan.canvas_fill = canvas_colour(mode);
        plan.keeps_source_properties = dx == 0 && dy == 0;
        break;
    }
    case size_mode::keep_original:
        plan.keeps_source_properties = true;
        break;
    }

    if (mode == background_white || mode == background_black) {
        if (state.append_background_name)
            name += mode == background_white ? "_white_background" : "_black_background";
        plan.treat = band_plan::treatment::flatten;
        plan.flatten_colour = canvas_colour(mode);
    } else if (mode == background_transparent) {
        if (state.fill_transparent_with_white)
            plan.treat = band_plan::treatment::whiten;
        if (state.append_background_name)
            name += "_transparent_background";
    }

    compose_result result;
    if (panel.mode == size_mode::specific || panel.mode == size_mode::keep_subject) {
        // The border is measured on the window's subject box, which is the box
        // above unless the crop rectangle stands in for it.
        const int border = border_size(state.subject_box, panel);
        // A negative border is reported, but the picture is still composed below, without a border
        // and without attach_profile.
        if (border < 0) {
            result = refused(compose_error_negative_border);
        } else if (border > 0) {
            plan.border = border;
            plan.border_colour = border_canvas_colour(mode, state.fill_transparent_with_white);
            plan.border_blends = mode != background_transparent;
        }
    }
    compose_in_bands(output, plan);
    if (result.ok)
        attach_profile(output, state);
    return result;
}

template <class T>
compose_result save_with_background(T& output, QString& name, const image_qt& composite, const compose_state& state)
{
    if (const auto refusal = refuse_with_background(output, composite, state))
        return *refusal;
    const int bw = state.background_work_size.width(), bh = state.background_work_size.height();
    const float m = state.photo_scale;

    if (state.append_background_name)
        name += "_" + background_base_name(state.background_path);

    // This pointer keeps the picture alive while the plan refers to it, even if the store drops it
    // meanwhile.
    const std::shared_ptr<const image_photo> prepared =
        prepared_background(*state.background, state.working_photo, state.background_blur);
    const image_photo& background = *prepared;
    if (background.width() != bw || background.height() != bh) {
        // The working background no longer has the loaded one's size: the
        // foreground is scaled once more to the background, as the blend does.
        QString ignored;
        // The name already has its suffix from above, so this call gets a throwaway string.
        return save_with_background_reference(output, ignored, composite, state);
    }

    // The composite on the background's frame: pixel (px, py) lands at about
    // (sx + px * s, sy + py * s); what the photo does not cover is transparent.
    const float a = static_cast<float>(bw) / static_cast<float>(state.photo_width);
    const int sx = state.photo_shift.x(), sy = state.photo_shift.y();
    band_plan plan;
    plan.canvas = QSize(bw, bh);
    plan.background = &background;
    image_qt placed;
    if (m > 1) {
        const float s = a * m;
        // For an enlarged photo only the visible part is cut out and scaled, not the whole
        // composite. With bw 2000, a = 2 and m = 2, s is 4: the cut is 500 wide, and a shift of
        // -400 starts it at column 100. At least one pixel is kept for very large scales.
        const int cut_w = std::max(1, static_cast<int>(static_cast<float>(bw) / s));
        const int cut_h = std::max(1, static_cast<int>(static_cast<float>(bh) / s));
        placed = composite.cropped(static_cast<int>(static_cast<float>(-sx) / s),
                                   static_cast<int>(static_cast<float>(-sy) / s), cut_w, cut_h, pixel_argb(0));
        scale_to(placed, bw, bh);
        plan.source = &placed;
    } else {
        const float W = static_cast<float>(composite.width()), H = static_cast<float>(composite.height());
        const int tw = std::max(1L, std::lroundf(W * m * a));
        const int th = std::max(1L, std::lroundf(a * (H * m)));
        // At the right size the composite is used directly, without resampling: 1000 x 800 with m
        // 0.5 and a 2 stays 1000 x 800.
        if (composite.width() == tw && composite.height() == th) {
            plan.source = &composite;
        } else {
            placed = composite.scaled_bilinear(tw, th);
            plan.source = &placed;
        }
        // The shift may be negative or push the photo past the edge; compose_in_bands clips it.
        plan.at = QPoint(sx, sy);
    }
    if (state.fill_transparent_with_white)
        plan.treat = band_plan::treatment::whiten;
    compose_in_bands(output, plan);
    return finish_with_background(output, state);
}

// The header only declares these templates, so another output type needs its own instantiation
// here to link.
template compose_result save_without_background(image_qt&, QString&, const image_qt&, const compose_state&);
template compose_result save_without_background(image_photo&, QString&, const image_qt&, const compose_state&);
template compose_result save_with_background(image_qt&, QString&, const image_qt&, const compose_state&);
template compose_result save_with_background(image_photo&, QString&, const image_qt&, const compose_state&);
