#pragma once
// The composition as a sequence of whole-image steps (cut, scale, copy into
// place, blend, flatten or whiten, border), each one walk over the picture:
// the plain form whose pixels the banded composition (engine/compose.h) must
// give, kept for the tests that compare the two.
#include "engine/compose_state.h"

template <class T>
compose_result save_without_background_reference(T& output, QString& name, const image_qt& composite,
                                                 const compose_state& state);
template <class T>
compose_result save_with_background_reference(T& output, QString& name, const image_qt& composite,
                                              const compose_state& state);
