#pragma once
// Fast PNG encoding and decoding of whole 8-bit RGB / RGBA images in memory.
// Our own encoder: it writes the PNG chunks itself and compresses with
// libdeflate (small pictures) or in pieces on all strip workers joined into
// one zlib stream (kiv/io/zlib_bands.h); decoding goes through libspng and
// accepts any valid PNG.
// Pixels are handed over as red, green, blue (and alpha) bytes, rows packed.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <functional>
#include <vector>

namespace kiv {
namespace fpng {

enum encode_flags : std::uint32_t {
    // Per-row adaptive filter and stronger compression: smaller, slower output.
    FPNG_ENCODE_SLOWER = 1,
};

// An ICC profile to embed as an iCCP chunk (null or size 0: none).
struct icc_profile_view {
    const void* data = nullptr;
    std::size_t size = 0;
};

// Encodes w x h pixels of num_chans (3 or 4) bytes each. False for a bad
// argument (null pixels, zero size, other channel counts) or a failed
// compression; out_buf is then empty.
bool fpng_encode_image_to_memory(const void* pImage, std::uint32_t w, std::uint32_t h, std::uint32_t num_chans,
                                 std::vector<std::uint8_t>& out_buf, std::uint32_t flags = 0,
                                 icc_profile_view icc = {});

// The same written to a file (path in UTF-8). The file is replaced only once
// the whole PNG has been written; on failure an existing file stays as it was.
bool fpng_encode_image_to_file(const char* pFilename, const void* pImage, std::uint32_t w, std::uint32_t h,
                               std::uint32_t num_chans, std::uint32_t flags = 0, icc_profile_view icc = {});

// The encoder behind the two functions above, for pixels reached row by row
// (row(y) is the first byte of row y, rows from the top) that may hold blue
// first (rows_blue_first: the first and third byte of each pixel are
// exchanged on the way); row() may be called from several workers at once.
// On success *png is a malloc block of exactly
// *png_size bytes that the caller frees with std::free.
using row_source = std::function<const std::uint8_t*(std::uint32_t y)>;
bool encode_png_rows(const row_source& row, bool rows_blue_first, std::uint32_t w, std::uint32_t h,
                     std::uint32_t num_chans, std::uint32_t flags, icc_profile_view icc, std::uint8_t** png,
                     std::size_t* png_size);

// The bytes before the image data (signature, IHDR, iCCP) of every file
// encode_png_rows may give for these arguments: one, or in the slower mode
// also the fast mode's when they differ. Empty for arguments it refuses.
std::vector<std::vector<std::uint8_t>> png_heads(std::uint32_t w, std::uint32_t h, std::uint32_t num_chans,
                                                 std::uint32_t flags, icc_profile_view icc = {});

// Writes finished PNG bytes to a file (path in UTF-8), replacing it only once
// everything has been written; a failed call of the system's is noted
// (write_error.h).
bool write_png_file(const char* pFilename, const std::uint8_t* png, std::size_t size);
// The same for a file given in parts, written one after the other.
struct byte_span {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};
bool write_png_file(const char* pFilename, std::initializer_list<byte_span> parts);

enum decode_result : int {
    FPNG_DECODE_SUCCESS = 0,
    FPNG_DECODE_INVALID_ARG,
    FPNG_DECODE_FAILED_NOT_PNG,
    FPNG_DECODE_FAILED_DIMENSIONS_TOO_LARGE,
    FPNG_DECODE_FAILED,
};

// Decodes a PNG of any colour type and bit depth into desired_channels (3 or 4)
// 8-bit channels per pixel, transparency applied. width, height and
// channels_in_file are set as soon as the header has been read (0 before).
// When icc_profile is given it receives the iCCP chunk's profile (or nothing).
int fpng_decode_memory(const void* pImage, std::size_t image_size, std::vector<std::uint8_t>& out,
                       std::uint32_t& width, std::uint32_t& height, std::uint32_t& channels_in_file,
                       std::uint32_t desired_channels, std::vector<std::uint8_t>* icc_profile = nullptr);

// The profile of a PNG's iCCP chunk, read without decoding the pixels; empty
// when there is none or the PNG is damaged before its image data.
std::vector<std::uint8_t> read_png_icc_profile(const void* png, std::size_t size);

} // namespace fpng
} // namespace kiv
