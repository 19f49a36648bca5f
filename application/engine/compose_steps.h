#pragma once
// Steps both forms of the composition share (engine/compose.cpp and
// engine/compose_reference.cpp).
#include "engine/compose_state.h"
#include "kiv/ops/geometry/image_geometry.h"
#include <QSize>
#include <cmath>
#include <optional>
#include <type_traits>

namespace compose_steps {

inline compose_result refused(const char* message)
{
    return {false, QString::fromUtf8(message)};
}

// Half of v rounded towards minus infinity.
inline int floor_half(long long v)
{
    return static_cast<int>(v >= 0 ? v / 2 : -((-v + 1) / 2));
}

// The composite cut to the box. Parts of the box outside the composite stay
// transparent, so that every background treatment gives them its own colour.
template <class T>
T cut_to_box(const image_qt& composite, QRect box)
{
    const int w = box.right() - box.left() + 1, h = box.bottom() - box.top() + 1;
    image_qt cut = composite.cropped(box.left(), box.top(), w, h, kiv::pixel_argb(0));
    if constexpr (std::is_same<T, image_qt>::value)
        return cut;
    else
        return image_photo(cut);
}

// Scales the image in place unless it has that size.
template <class T>
void scale_to(T& image, int width, int height)
{
    if (width_of(image) != width || height_of(image) != height)
        take(image, image.scaled_bilinear(width, height));
}

// What a composition on transparent, white or black refuses before any step:
// an empty composite (empty output), or a negative padding or margin (the
// composite as it is).
template <class T>
std::optional<compose_result> refuse_without_background(T& output, const image_qt& composite, const compose_state& state)
{
    if (width_of(composite) <= 0 || height_of(composite) <= 0) {
        output = T();
        return refused(compose_error_no_composite);
    }
    if (border_negative(state.size)) {
        take(output, output_from<T>(composite));
        return refused(compose_error_negative_border);
    }
    return std::nullopt;
}

// The same over the background image: no composite, no background, no photo
// width or a scale that is not above 0.
template <class T>
std::optional<compose_result> refuse_with_background(T& output, const image_qt& composite, const compose_state& state)
{
    if (width_of(composite) <= 0 || height_of(composite) <= 0) {
        output = T();
        return refused(compose_error_no_composite);
    }
    const char* error = nullptr;
    if (!state.background || !*state.background || state.background_work_size.width() <= 0 ||
        state.background_work_size.height() <= 0)
        error = compose_error_no_background;
    else if (state.photo_width <= 0)
        error = compose_error_no_photo;
    else if (!(state.photo_scale > 0) || !std::isfinite(state.photo_scale))
        error = compose_error_bad_scale;
    if (!error)
        return std::nullopt;
    take(output, output_from<T>(composite));
    return refused(error);
}

template <class T>
void attach_profile(T& output, const compose_state& state);

// The last steps over the background image: with "X:" and a valid size the
// picture fitted into X x Y, then the working photo's profile attached.
template <class T>
compose_result finish_with_background(T& output, const compose_state& state)
{
    if (state.size.mode == size_mode::specific && state.size.size_given()) {
        const double r = static_cast<double>(width_of(output)) / height_of(output);
        const QSize fitted = fit_size(state.size.x_text.toDouble(), state.size.y_text.toDouble(), r);
        if (fitted.width() < 1 || fitted.height() < 1)
            return refused(compose_error_size_too_small);
        scale_to(output, fitted.width(), fitted.height());
    }
    attach_profile(output, state);
    return {};
}

template <class T>
void attach_profile(T& output, const compose_state& state)
{
    if constexpr (std::is_same<T, image_photo>::value) {
        if (state.working_photo && output.get_bitmap())
            output.set_icc_profile(state.working_photo->get_icc_profile());
    } else {
        (void)output;
        (void)state;
    }
}

} // namespace compose_steps
