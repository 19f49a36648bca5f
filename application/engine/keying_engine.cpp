#include "engine/keying_engine.h"

keying_engine::keying_engine(QObject* parent) : QObject(parent) {}

void keying_engine::take_inputs() const
{
    if (input_source)
        inputs_ = input_source();
}
