#pragma once
// The key mask's band bodies: per pixel the key excess of the key channel over
// the other two, a value V (255 where the key does not dominate, falling as it
// does), the tone curve on V and the crop. The plain reference, the SSE4.1 and
// the AVX2 span bodies give the same bytes.
#include "engine/crop_window.h"
#include "kiv/image/pixel.h"
#include <cstddef>

// Tone-curve constants, computed once from the black, white and midrange points.
struct key_mask_tone {
    int white = 255;
    int black = 0;
    int mid = 127;
    float k1 = 1.0f; // 127 / (mid - black)
    float k2 = 1.0f; // 128 / (white - mid)
};

// What one computation of the key mask reads and where it writes: the value of
// photo pixel (x, y) goes to out + (y - out_y) * out_stride + (x - out_x).
struct key_mask_job {
    kiv::image_access_argb32 photo;
    unsigned char* out = nullptr;
    std::ptrdiff_t out_stride = 0;
    int out_x = 0;
    int out_y = 0;
    int key_color = 2; // 1 red, 2 green, any other value blue
    key_mask_tone tone;
    crop_window crop;
};

// Writes the uncropped key mask values of columns x1 .. x2 of row y.
using key_mask_span = void (*)(const key_mask_job& job, int y, int x1, int x2);

// The value of one pixel before the crop (the reference for the twins).
unsigned char key_mask_value(kiv::pixel_argb pixel, int key_color, const key_mask_tone& tone);

void key_mask_span_reference(const key_mask_job& job, int y, int x1, int x2);
void key_mask_span_sse2(const key_mask_job& job, int y, int x1, int x2);
void key_mask_span_avx2(const key_mask_job& job, int y, int x1, int x2);

// Rows y1 .. y2, columns x1 .. x2, with the crop: pixels outside it become 0.
void key_mask_rows(const key_mask_job& job, key_mask_span span, int x1, int x2, int y1, int y2);
