#pragma once
// The per-band pixel work of the artificial shadow, on plain memory runs: a band
// of whole rows of packed images is one contiguous run of n pixels or bytes.
// The scalar set is the reference; the SSE2 set gives the same bytes; the AVX2
// set rounds the strength product and the darkened colours to nearest instead
// of truncating them (so its bytes may be one higher there), on every byte
// alike, so that its result does not depend on where bands start.
#include <cstddef>
#include <cstdint>

namespace kiv {

struct shadow_artificial_bodies {
    // s[i] = alpha byte of pixel i.
    void (*copy_alpha)(const uint32_t* pixels, uint8_t* s, size_t n);
    // s[i] = min(s[i] * a, 255), 0 < a <= 256.
    void (*strength)(uint8_t* s, size_t n, float a);
    // s[i] = max(s[i] - k[i], 0).
    void (*combine)(uint8_t* s, const uint8_t* k, size_t n);
    // Colour bytes scaled by their alpha A (A / 255), alpha = min(A + s[i], 255).
    void (*apply)(uint32_t* pixels, const uint8_t* s, size_t n);
    // k[i] = k[i] ? 255 : 0.
    void (*threshold)(uint8_t* k, size_t n);
};

const shadow_artificial_bodies& shadow_artificial_bodies_scalar();
const shadow_artificial_bodies& shadow_artificial_bodies_sse2();
// Only to be called where the processor has AVX2.
const shadow_artificial_bodies& shadow_artificial_bodies_avx2();

} // namespace kiv
