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

// Decodes a camera RAW file held in memory. On failure returns false with a
// sentence for the user in error. A file that cannot hold the picture data
// its header announces, or whose data LibRaw finds damaged, is refused.
bool decode_camera_raw(const void* data, std::size_t size, const raw_pixels_sink& sink, std::string& error);

} // namespace kiv
