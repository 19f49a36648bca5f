/*
 * Pulls in the current inputs and replaces the working photo or gives it a transform.
 */
#include "engine/keying_engine.h"

keying_engine::keying_engine(QObject* parent) : QObject(parent) {}

void keying_engine::take_inputs() const
{
    // Without a source, inputs_ keeps what was set through inputs().
    if (input_source)
        inputs_ = input_source();
}

void keying_engine::set_working_photo(image_photo working)
{
    photo_rotated = std::move(working);
}

void keying_engine::transform_working_photo_to(void* profile)
{
    if (photo_rotated && photo_rotated.get_profile())
        photo_rotated.create_transform(profile);
}
