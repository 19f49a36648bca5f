#pragma once
// The composition's walk over the output, one pass per band of output rows
// on the workers: each row is placed (source pixels or the canvas fill),
// blended over the background picture, flattened or whitened and given its
// border while it is in the cache, instead of one whole-image walk per step.
#include "engine/compose_placement.h"
#include <QPoint>
#include <QSize>

struct band_plan {
    // The source and where its top-left pixel lands on the inner canvas;
    // canvas pixels it does not cover take canvas_fill.
    const image_qt* source = nullptr;
    QPoint at;
    QSize canvas;
    kiv::pixel_argb canvas_fill = 0;

    // A 32-bit picture of the canvas's size under the placed source (the
    // alpha blend of kiv::image_blend_alpha), or none.
    const image_photo* background = nullptr;

    enum class treatment { none, flatten, whiten };
    treatment treat = treatment::none;
    kiv::pixel_argb flatten_colour = 0;

    // Pixels around the canvas on every side; with border_blends each canvas
    // pixel is also blended onto the border colour, keeping its alpha.
    int border = 0;
    kiv::pixel_argb border_colour = 0;
    bool border_blends = false;

    // The output stands for a copy of the source and takes its QImage
    // properties (resolution, texts, colour space) as a deep copy would.
    bool keeps_source_properties = false;
};

// Writes the plan into the output, which gets the canvas's size plus the
// border (its buffer is reused where it has that size already). The source
// must be an ARGB32 image; a background of another size than the canvas
// throws kiv::exception before any pixel is written.
template <class T>
void compose_in_bands(T& output, const band_plan& plan);
