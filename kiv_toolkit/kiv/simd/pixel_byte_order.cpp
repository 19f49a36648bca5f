/*
 * Swaps the outer colour bytes of each pixel, four pixels at a time for 4-byte pixels and one at a
 * time for 3-byte ones.
 */
#include "kiv/simd/pixel_byte_order.h"
#include <smmintrin.h>

namespace kiv {

void copy_swapping_red_blue(const unsigned char* in, unsigned char* out, std::size_t pixels, int bytes_per_pixel)
{
    std::size_t i = 0;
    if (bytes_per_pixel == 4) {
        // Four pixels per shuffle; unaligned, so any row of any buffer will do.
        const __m128i order = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
        // With 10 pixels this runs for i = 0 and 4 and leaves pixels 8 and 9 to the loop below.
        for (; i + 4 <= pixels; i += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i * 4));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), _mm_shuffle_epi8(v, order));
        }
        for (; i < pixels; ++i) {
            const unsigned char b = in[i * 4], g = in[i * 4 + 1], r = in[i * 4 + 2], a = in[i * 4 + 3];
            out[i * 4] = r;
            out[i * 4 + 1] = g;
            out[i * 4 + 2] = b;
            out[i * 4 + 3] = a;
        }
        return;
    }
    if (bytes_per_pixel == 3) {
        for (; i < pixels; ++i) {
            // Each pixel is read whole before it is written, which keeps in == out working.
            const unsigned char b = in[i * 3], g = in[i * 3 + 1], r = in[i * 3 + 2];
            out[i * 3] = r;
            out[i * 3 + 1] = g;
            out[i * 3 + 2] = b;
        }
    }
}

} // namespace kiv
