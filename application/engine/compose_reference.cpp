// Today's sequence of whole-image steps, kept as the plain form of the
// composition (engine/compose_reference.h).
#include "engine/compose_reference.h"
#include "engine/compose_steps.h"
#include "kiv/ops/blend/image_blend_alpha.h"
#include "kiv/ops/mask/blur_box.h"
#include <QSize>
#include <cmath>

using namespace compose_steps;
using kiv::pixel_argb;

// Works in a fixed order: refusals, size mode, background treatment, border, profile. Flattening
// comes before the border, so in white and black mode the alpha is already 255 and the border's
// blend leaves the picture's pixels as they are. A refusal after the size step leaves the output
// partly processed.
template <class T>
compose_result save_without_background_reference(T& output, QString& name, const image_qt& composite, const compose_state& state)
{
    if (const auto refusal = refuse_without_background(output, composite, state))
        return *refusal;
    const save_size_panel& panel = state.size;
    const QRect box = composition_box(state);
    const int b = border_size(box, panel);
    const int mode = state.background_type;

    switch (panel.mode) {
    case size_mode::specific: {
        take(output, cut_to_box<T>(composite, box));
        // Without a valid X and Y the cut keeps its own size and still gets its border below.
        if (!panel.size_given())
            break;
        // Leaves room for the border on both sides: X 1000 with a border of 50 scales the subject
        // into 900, and add_border brings the width back to 1000. X 100 with the same border
        // leaves 0 and is refused.
        const double x = panel.x_text.toDouble() - 2.0 * b;
        const double y = panel.y_text.toDouble() - 2.0 * b;
        if (!(x >= 1 && y >= 1))
            return refused(compose_error_border_too_big);
        const double r = static_cast<double>(width_of(output)) / height_of(output);
        const QSize fitted = fit_size(x, y, r);
        if (fitted.width() < 1 || fitted.height() < 1)
            return refused(compose_error_border_too_big);
        scale_to(output, fitted.width(), fitted.height());
        if (panel.fill) {
            const int cw = static_cast<int>(x), ch = static_cast<int>(y);
            T canvas = make_canvas<T>(cw, ch, canvas_colour(mode));
            const int W = fitted.width(), H = fitted.height();
            // Compares aspects to find the side with slack. A 900 x 450 picture on a 900 x 900
            // canvas is the wider one, so it goes to column 0 and row 450 - 225 = 225; otherwise
            // the slack is split left and right.
            if (static_cast<double>(W) / H > static_cast<double>(cw) / ch)
                copy_into(canvas, output, 0, ch / 2 - H / 2);
            else
                copy_into(canvas, output, cw / 2 - W / 2, 0);
            take(output, std::move(canvas));
        }
        break;
    }
    case size_mode::keep_subject:
        take(output, cut_to_box<T>(composite, box));
        break;
    case size_mode::center_subject: {
        // The box corners are inclusive, so half their sum is the centre pixel. With a composite
        // 1000 wide and a box from 100 to 299, dx = 500 - 199 = 301. The sum is taken as long long
        // because two int corners could overflow, and floor_half rounds the same way for boxes
        // left of 0.
        const int dx = composite.width() / 2 - floor_half(static_cast<long long>(box.left()) + box.right());
        const int dy = composite.height() / 2 - floor_half(static_cast<long long>(box.top()) + box.bottom());
        take(output, center_image(output_from<T>(composite), dx, dy, canvas_colour(mode)));
        break;
    }
    case size_mode::keep_original:
        take(output, output_from<T>(composite));
        break;
    }

    // The image mode matches neither branch, so its pixels and name pass through unchanged.
    if (mode == background_white || mode == background_black) {
        if (state.append_background_name)
            name += mode == background_white ? "_white_background" : "_black_background";
        flatten_onto(output, canvas_colour(mode));
    } else if (mode == background_transparent) {
        if (state.fill_transparent_with_white)
            whiten_transparent(output);
        if (state.append_background_name)
            name += "_transparent_background";
    }

    if (panel.mode == size_mode::specific || panel.mode == size_mode::keep_subject) {
        // The border is measured on the window's subject box, which is the box
        // above unless the crop rectangle stands in for it.
        const int border = border_size(state.subject_box, panel);
        if (border < 0)
            return refused(compose_error_negative_border);
        if (border > 0)
            take(output, add_border(output, border, mode, state.fill_transparent_with_white));
    }
    // Comes last because the steps above replace the whole output image.
    attach_profile(output, state);
    return {};
}

// Brings background and composite to one frame, blends them, then leaves fitting and profile to
// finish_with_background. No border is added here, so X and Y are used in full.
template <class T>
compose_result save_with_background_reference(T& output, QString& name, const image_qt& composite, const compose_state& state)
{
    // Past this check the background pointer can be dereferenced, and the work size, photo width
    // and scale are above 0, which the divisions below rely on.
    if (const auto refusal = refuse_with_background(output, composite, state))
        return *refusal;
    const int bw = state.background_work_size.width(), bh = state.background_work_size.height();
    const float m = state.photo_scale;

    if (state.append_background_name)
        name += "_" + background_base_name(state.background_path);

    // The background in the working photo's colours, blurred as the view shows it.
    image_photo background = *state.background;
    background.convert_to_32_bits();
    // Colours are converted when both images carry a profile; otherwise the background's values
    // are used as they are.
    if (state.working_photo && state.working_photo->get_profile() && background.get_profile()) {
        background.create_transform(state.working_photo->get_profile());
        background.apply_icc_profile(background.get_icc_profile_transform());
    }
    // Repeated box blurs approach a Gaussian, so the number of passes shapes the result as much as
    // the radius does.
    for (int i = 0; i < 5; ++i)
        background.blur_box(state.background_blur, true, true);

    // The composite on the background's frame: pixel (px, py) lands at about
    // (sx + px * s, sy + py * s); what the photo does not cover is transparent.
    const float a = static_cast<float>(bw) / static_cast<float>(state.photo_width);
    const int sx = state.photo_shift.x(), sy = state.photo_shift.y();
    image_photo foreground;
    // An enlarged photo is cut first and scaled afterwards, so the scaled image is no larger than
    // the background frame. With bw 1600, a photo width of 800 and m = 4, a is 2 and s is 8, so
    // 200 columns are cut; a shift of -800 starts them at column 100.
    if (m > 1) {
        const float s = a * m;
        // At least one pixel is cut, even when s exceeds the frame's width or height.
        const int cut_w = std::max(1, static_cast<int>(static_cast<float>(bw) / s));
        const int cut_h = std::max(1, static_cast<int>(static_cast<float>(bh) / s));
        const image_qt cut = composite.cropped(static_cast<int>(static_cast<float>(-sx) / s),
                                               static_cast<int>(static_cast<float>(-sy) / s), cut_w, cut_h,
                                               pixel_argb(0));
        foreground = image_photo(cut);
        scale_to(foreground, bw, bh);
    } else {
        const float W = static_cast<float>(composite.width()), H = static_cast<float>(composite.height());
        // The two products are grouped differently, and float rounding depends on the grouping, so
        // rearranging one could change a size by a pixel.
        const int tw = std::max(1L, std::lroundf(W * m * a));
        const int th = std::max(1L, std::lroundf(a * (H * m)));
        const image_photo placed = composite.width() == tw && composite.height() == th
                                       ? image_photo(composite)
                                       : image_photo(composite.scaled_bilinear(tw, th));
        // A negative origin pads with transparency: sx = 100 crops from column -100, which puts
        // the photo's first column at 100.
        foreground = placed.cropped(-sx, -sy, bw, bh, pixel_argb(0));
    }

    output = T();
    kiv::image_blend_alpha<kiv::image_freeimage, kiv::image_freeimage, typename impl_of<T>::type,
                           kiv::policy_alpha_mul>(background, foreground, output);
    // Runs on the blended picture, so it affects pixels that are still fully transparent after the
    // blend.
    if (state.fill_transparent_with_white)
        whiten_transparent(output);
    return finish_with_background(output, state);
}

// The header only declares the templates, so another output type needs its own instantiation here
// to link.
template compose_result save_without_background_reference(image_qt&, QString&, const image_qt&, const compose_state&);
template compose_result save_without_background_reference(image_photo&, QString&, const image_qt&, const compose_state&);
template compose_result save_with_background_reference(image_qt&, QString&, const image_qt&, const compose_state&);
template compose_result save_with_background_reference(image_photo&, QString&, const image_qt&, const compose_state&);
