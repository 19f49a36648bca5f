/*
 * Runs each pixel pass over a band, one row span at a time. A band that is empty or reaches
 * outside the images is refused whole rather than clipped, because the spans index without bounds
 * checks. The overlay pass tints what the target already holds, so it must follow the pass that
 * fills it.
 */
#include "engine/pixel_passes.h"
#include "engine/pass_kernels.h"

namespace {

bool usable(const pass_inputs& in, const QRect& band)
{
    // QRect's right and bottom are inclusive, hence the strict comparisons.
    return in.target && band.left() >= 0 && band.top() >= 0 && band.right() < in.width && band.bottom() < in.height &&
           !band.isEmpty();
}

} // namespace

void photo_pass(const pass_inputs& in, QRect band, keying_build build)
{
    if (!usable(in, band) || !in.photo)
        return;
    const pass_span span = build == keying_build::avx2 ? photo_span_avx2 : photo_span_sse2;
    for (int y = band.top(); y <= band.bottom(); ++y)
        span(in, y, band.left(), band.right());
}

void mask_pass(const pass_inputs& in, QRect band)
{
    if (!usable(in, band))
        return;
    // The band's left column doubles as x0, the origin of the stain stripes.
    for (int y = band.top(); y <= band.bottom(); ++y)
        mask_span(in, y, band.left(), band.right(), band.left());
}

void composite_pass(const pass_inputs& in, QRect band, keying_build build)
{
    if (!usable(in, band) || !in.photo)
        return;
    const pass_span span = build == keying_build::avx2 ? composite_span_avx2 : composite_span_sse2;
    for (int y = band.top(); y <= band.bottom(); ++y)
        span(in, y, band.left(), band.right());
}

void overlay_pass(const pass_inputs& in, QRect band)
{
    if (!usable(in, band) || !in.overlays)
        return;
    for (int y = band.top(); y <= band.bottom(); ++y)
        overlay_span(in, y, band.left(), band.right(), band.left());
}
