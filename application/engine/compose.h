#pragma once
// The composition of the finished picture from the composite (the subject
// on transparency): over the background image, or on transparent, white or
// black in the Save panel's size mode, with the background's part of the
// output name. The output view and saving run the same steps, on a crossbreed
// or on a 32-bit FreeImage image.
#include "engine/compose_state.h"

// Subject on transparent, white or black (background_type 0 to 2).
template <class T>
compose_result save_without_background(T& output, QString& name, const image_qt& composite, const compose_state& state);

// Subject over the background image (background_type 3).
template <class T>
compose_result save_with_background(T& output, QString& name, const image_qt& composite, const compose_state& state);

// The one the background mode asks for.
template <class T>
compose_result compose_output(T& output, QString& name, const image_qt& composite, const compose_state& state)
{
    if (state.background_type == background_image)
        return save_with_background(output, name, composite, state);
    return save_without_background(output, name, composite, state);
}
