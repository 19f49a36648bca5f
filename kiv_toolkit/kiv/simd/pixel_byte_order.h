#pragma once
// The toolkit's images hold blue, green, red (and alpha) in memory; PNG
// encoders and decoders speak red, green, blue (and alpha).
#include <cstddef>

namespace kiv {

// Copies pixels of 3 or 4 bytes, exchanging the first and third byte of each.
// in and out may be the same buffer, but may not otherwise overlap.
void copy_swapping_red_blue(const unsigned char* in, unsigned char* out, std::size_t pixels, int bytes_per_pixel);

} // namespace kiv
