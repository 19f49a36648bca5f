#pragma once
// Camera RAW decoding through LibRaw, with the noise reduction our photos get:
// full FBDD noise reduction and a wavelet-denoising threshold of 150, output
// linear 16-bit RGB. (Kept apart from FreeImage.h: the two headers clash.)
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace kiv {

// Receives the decoded picture: width x height pixels of `colors` (1 or 3)
// 16-bit channels, rows packed, top row first. Returns false to give up.
using raw_pixels_sink = std::function<bool(int width, int height, int colors, const std::uint16_t* pixels)>;

// Whether LibRaw takes the data for a camera RAW of a headerless kind, which
// it knows by the file's size alone: any data of that size, a picture of
// another format or the zeros of a file not yet written as well.
bool camera_raw_known_by_size_alone(const void* data, std::size_t size);

// Whether the data shows a TIFF's (or BigTIFF's), JPEG's or PNG's signature,
// or nothing at all (every byte zero): a TIFF cut to such a size, its
// directory lost, or a file whose space was taken and not yet written. Such
// data is no headerless camera file.
bool shows_another_format_or_nothing(const void* data, std::size_t size);

// Decodes a camera RAW file held in memory. On failure returns false with a
// sentence for the user in error. A file that cannot hold the picture data
// its header announces (one built on TIFF: the strips and tiles its own
// directories name, camera_raw_units.h, whatever size LibRaw gives them),
// one whose last JPEG-coded strip or tile ends in the zeros of a copy still
// being written, or whose data LibRaw finds damaged, is refused, and
// so is data taken for a camera RAW by its size alone that shows another
// format or nothing (as LibRaw refuses data it does not know).
bool decode_camera_raw(const void* data, std::size_t size, const raw_pixels_sink& sink, std::string& error);

} // namespace kiv
