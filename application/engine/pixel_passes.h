#pragma once
// The pixel passes of the view modes, run by the refresh in bands of rows on
// the workers: each call handles the rows of its band (and the band's columns,
// which are the rectangle's) and writes the target of the inputs.
#include "engine/keying_build.h"
#include "engine/pass_inputs.h"
#include <QRect>

// The photo through the colour look and the display table.
void photo_pass(const pass_inputs& in, QRect band, keying_build build);
// The mask as opaque grey with the highlight tints.
void mask_pass(const pass_inputs& in, QRect band);
// The keyed subject: spill, desaturation, colour look, alpha from the masks.
void composite_pass(const pass_inputs& in, QRect band, keying_build build);
// The highlight tints on the composed pixels.
void overlay_pass(const pass_inputs& in, QRect band);
