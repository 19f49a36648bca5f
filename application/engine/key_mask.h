#pragma once
// The key mask over a region of the photo, on the workers, with the engine's
// key colour, tone curve, crop and mask shift.
#include "engine/key_mask_kernels.h"
#include "engine/keying_members.h"
#include <QRect>

class keying_engine;

// Single-precision tone-curve constants of the points; a divisor of 0 counts as 1.
key_mask_tone make_key_mask_tone(const tone_curve_points& points);

// The job for the engine's current settings; photo pixel (x, y) of the region
// is written to out + (y - out_y) * out_stride + (x - out_x).
key_mask_job make_key_mask_job(const keying_engine& engine, kiv::image_access_argb32 photo, unsigned char* out,
                               std::ptrdiff_t out_stride, int out_x, int out_y);

// Runs the job over the region (inside the photo) in bands of rows.
void compute_key_mask(const key_mask_job& job, QRect region);
