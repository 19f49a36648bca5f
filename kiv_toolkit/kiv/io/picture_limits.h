#pragma once
// Limits a decoder checks against a file's header before it allocates the
// picture: a header is the file's word, and a few damaged bytes can promise
// gigabytes.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kiv {

// Far above any camera: a header promising more pixels is damaged or hostile.
constexpr std::int64_t max_picture_pixels = std::int64_t(1000) * 1000 * 1000;

// Whether a width x height picture of bytes_per_pixel may be allocated: within
// the pixel cap and the memory the machine has available. When not, why says
// so in a sentence.
bool picture_fits(std::int64_t width, std::int64_t height, int bytes_per_pixel, std::string& why);

// What a strip or tile that a decoder reads whole into a buffer may hold
// beyond its picture's size: writers keep one tile size for small pictures
// too, but a tile far larger than its picture only asks for memory.
constexpr std::uint64_t unit_allowance = std::uint64_t(32) << 20;

// Whether tiles of tile_width x tile_height pixels fit a width x height
// picture by that rule (sides below 2^32, as a TIFF gives them). When not,
// why says so in a sentence.
bool tiles_fit(std::uint64_t tile_width, std::uint64_t tile_height, std::uint64_t width, std::uint64_t height,
               int bytes_per_pixel, std::string& why);

// Whether the image data of a PNG can make a picture of the header's size:
// deflate gives at most 1032 bytes per byte, so a file whose IDAT chunks are
// too short for the rows is cut short or forged. bits_per_pixel is the file's
// (1 to 64).
bool png_data_can_fill(const void* png, std::size_t size, std::uint32_t width, std::uint32_t height,
                       int bits_per_pixel);

// The largest colour profile a picture may bring from the decoder, and the
// sentence for one of that many bytes beyond it.
constexpr std::uint64_t max_icc_profile_bytes = std::uint64_t(64) << 20;
std::string icc_profile_too_large(std::uint64_t bytes);

// The sentence for a complete file that gives no data for a strip (or a
// tile) of its picture: nothing to decode it from, though the file goes on.
const char* unit_without_data(bool tiled);

} // namespace kiv
