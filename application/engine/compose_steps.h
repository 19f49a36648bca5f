#pragma once
// Steps both forms of the composition share (engine/compose.cpp and
// engine/compose_reference.cpp).
#include "engine/compose.h"
#include "kiv/ops/geometry/image_geometry.h"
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
