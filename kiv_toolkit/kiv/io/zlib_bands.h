#pragma once
// One zlib stream compressed on all strip workers: the data is cut into
// pieces, each piece is deflated on its own worker (primed with the 32 KiB
// before it, so matches still reach across the cut) and ends on a byte
// boundary with an empty stored block; the pieces are joined in order and the
// Adler-32 sums of the pieces are combined into the stream's own. The result
// is one ordinary zlib stream that every inflater reads.
#include <cstddef>
#include <cstdint>

namespace kiv {

// Room that zlib_compress_in_bands needs for `size` bytes in `pieces` pieces.
std::size_t zlib_bands_bound(std::size_t size, int pieces);

// Compresses data[0..size) into out with the deflate level (0 fastest .. 3)
// in `pieces` pieces (1 gives a single stream). Cuts fall on multiples of
// `cut_unit` bytes (a row, say) where possible. Returns the stream's size, 0
// on failure (no memory, or capacity below zlib_bands_bound).
std::size_t zlib_compress_in_bands(const std::uint8_t* data, std::size_t size, int level, int pieces,
                                   std::size_t cut_unit, std::uint8_t* out, std::size_t capacity);

// One stream of zlib_compress_streams_in_bands: its input, level, piece
// count, cut unit and room, as for zlib_compress_in_bands; result is its size
// (0 on failure).
struct zlib_band_stream {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    int level = 0;
    int pieces = 1;
    std::size_t cut_unit = 1;
    std::uint8_t* out = nullptr;
    std::size_t capacity = 0;
    std::size_t result = 0;
};

// Compresses several streams at once: the pieces of all of them form one
// queue for the strip workers. Each stream comes out byte for byte as
// zlib_compress_in_bands makes it alone.
void zlib_compress_streams_in_bands(zlib_band_stream* streams, std::size_t count);

// adler32(a ++ b) from adler32(a), adler32(b) and the length of b.
std::uint32_t adler32_combine(std::uint32_t adler_a, std::uint32_t adler_b, std::uint64_t length_b);

} // namespace kiv
