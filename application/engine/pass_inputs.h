#pragma once
// Everything the pixel passes of one refresh read, gathered once on the GUI
// thread before the bands start: image rows, tables and input values. The
// band bodies (pass_kernels.h) are functions of this record alone.
#include "engine/crop_window.h"
#include "kiv/image/pixel.h"
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>


struct pass_inputs {
    // Images, all of the target's size. A layer that is missing reads as
    // neutral (127; the key mask as 0). The target is a buffer of its own:
    // a pass may read the photo again after writing the target's row.
    const uint32_t* photo = nullptr;
    std::ptrdiff_t photo_stride = 0; // pixels
    uint32_t* target = nullptr;
    std::ptrdiff_t target_stride = 0; // pixels
    int width = 0;
    int height = 0;
    const uint8_t* key_mask = nullptr; // rows `width` bytes apart
    const uint8_t* brush = nullptr;
    const uint8_t* polygon = nullptr;
    const uint8_t* stain = nullptr;

    crop_window crop;

    // Colour look: null when off. s = strength in 1/1024; the photo pass mixes
    // with w / 256 of the look and u / 256 of the photo, the composite pass
    // with f in single precision.
    const uint32_t* look = nullptr;
    int look_s = 0;
    float look_f = 0.0f;
    int look_w = 0;
    int look_u = 256;
    // Display table (2^24 opaque words); null means the identity.
    const uint32_t* icc = nullptr;

    // Composite pass.
    int key_color = 2; // 1 red, 2 green, any other value blue
    bool white_brush = false; // a brush that adds opacity disables the colour steps
    bool spill_on = false;
    std::array<short, 256> spill{}; // K' = K x spill[e] / 256
    std::array<int32_t, 256> spill_words{}; // the same, as words for vector reads
    const uint32_t* desaturation = nullptr; // null when off
    bool desaturation_full = false;         // replace rather than mix
    float desaturation_d = 0.0f;

    // Highlights of the mask view and the overlay pass.
    bool overlays = false;
    bool highlight_alpha = false;    // partial alpha in magenta
    bool highlight_markings = false; // brush and polygon marks in red
    bool highlight_stains = false;   // stain verdicts in chartreuse / orange
};

// The spill curve T(i) = clamp(trunc(((255 - i) / 255)^g x 256), 0, 256).
short spill_factor(int i, float g);
// Entry i = f(i), i = 0 .. 255; an empty function throws std::bad_function_call.
std::array<short, 256> make_table_256(const std::function<short(int)>& f);
