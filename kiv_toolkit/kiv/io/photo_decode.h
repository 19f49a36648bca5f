#pragma once
// In-process decoding of the formats of nearly every photo, JPEG through
// libjpeg-turbo and PNG through libspng (both fuzzed continuously upstream),
// straight into the bitmap the loader keeps: scan line 0 is the top row.
// Sizes are checked against picture_limits before anything is allocated, and
// a file whose data ends before its picture does is refused.
#include <cstddef>
#include <string>

struct FIBITMAP;

namespace kiv {

enum class photo_decode_status {
    decoded,
    failed,     // damaged, cut short or too large: error says why
    not_handled // a kind of file these decoders leave to the isolated decoder
};

bool is_jpeg_data(const void* data, std::size_t size);
bool is_png_data(const void* data, std::size_t size);

// A 32-bit BGRA bitmap (alpha 255) with the file's ICC profile and resolution;
// CMYK's inks made colours as FreeImage's reader makes them. stray_bytes,
// when given, tells whether bytes were left between a scan's data and the
// marker after it: the picture is the one every reader shows, which a file
// padded there holds and a damaged one may not (jpeg_reader.h).
photo_decode_status decode_jpeg(const void* data, std::size_t size, FIBITMAP*& bitmap, std::string& error,
                                bool* stray_bytes = nullptr);

// 32-bit BGRA for 8-bit and smaller samples (transparency applied), 16-bit
// RGBA for 16-bit colour, and 16-bit grey kept as one 16-bit channel; with the
// file's ICC profile and resolution.
photo_decode_status decode_png(const void* data, std::size_t size, FIBITMAP*& bitmap, std::string& error);

} // namespace kiv
