#pragma once
// The refresh kernel in its two builds, and the pieces of the refresh that are
// plain functions of sizes.
#include "engine/keying_build.h"

class QRect;
class QSize;
struct update_images_parameters;
struct crop_rectangle;

// Both builds run the same steps and give the same images; the AVX2 build runs
// the AVX2 bodies of the key mask, the merges and the photo pass.
void update_images_sse2(update_images_parameters& request);
void update_images_avx2(update_images_parameters& request);

// What one build keeps from one refresh to the next.
struct update_images_state {
    int last_background_blur = -1; // no blur value is -1, so the first refresh blurs
};

// The steps shared by both builds.
void run_update_images(update_images_parameters& request, update_images_state& state, keying_build build);

// A refresh area clamped to a width x height photo: the null rectangle is the
// whole photo; one that starts left of or above the photo is moved in, keeping
// its size where the photo allows.
QRect clamp_refresh_area(const QRect& area, int width, int height);

// The strip thumbnail's size for a preview of that size: 75 wide when the
// preview is more than 1.5 times as wide as high, else 50 high.
QSize strip_thumbnail_size(int width, int height);

// Keeps the crop's aspect ratio a : b on a photo of width x height: the window's
// crop and the request's crop fields.
void apply_aspect_lock(crop_rectangle& window_crop, update_images_parameters& request, float a, float b,
                       int width, int height);
