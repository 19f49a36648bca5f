/*
 * Judges the sizes a file claims before a decoder spends memory on them. One check weighs the
 * picture against a pixel cap and available memory, one weighs a tile against its picture, and one
 * weighs a PNG's compressed data against the rows it must fill. The first two put their reason in
 * why, while the PNG check leaves the wording to its caller.
 */
#include "kiv/io/picture_limits.h"
#include "kiv/base/system_memory.h"
#include "kiv/base/load_reasons.h"
#include <algorithm>
#include <cstring>

namespace kiv {

const char* unit_without_data(bool tiled)
{
    return load_reason_sentence(tiled ? load_reason::tile_without_data : load_reason::strip_without_data);
}

bool picture_fits(std::int64_t width, std::int64_t height, int bytes_per_pixel, std::string& why)
{
    // Must come before the casts to unsigned below, which would turn a negative side into a huge
    // one.
    if (width <= 0 || height <= 0) {
        why = load_reason_text(load_reason::no_picture_size);
        return false;
    }
    // Each side is tested before the product, which then stays within 10^18 and fits 64 bits.
    if (width > max_picture_pixels || height > max_picture_pixels || width * height > max_picture_pixels) {
        why = load_reason_text(load_reason::too_many_pixels, {std::to_string(width), std::to_string(height)});
        return false;
    }
    const std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(height) * std::uint64_t(bytes_per_pixel);
    const std::uint64_t available = system_memory().available;
    // An available size of 0 skips the memory test instead of refusing every picture.
    if (available != 0 && bytes > available) {
        // The shift gives whole mebibytes, rounded down: 4000 x 3000 at 4 bytes is 48000000 bytes,
        // told as 45.
        why = load_reason_text(load_reason::memory_short, {std::to_string(bytes >> 20), std::to_string(available >> 20)});
        return false;
    }
    return true;
}

std::string icc_profile_too_large(std::uint64_t bytes)
{
    return load_reason_text(load_reason::profile_too_large, {std::to_string(bytes >> 20)});
}

bool tiles_fit(std::uint64_t tile_width, std::uint64_t tile_height, std::uint64_t width, std::uint64_t height,
               int bytes_per_pixel, std::string& why)
{
    // Sides below 2^32 and a pixel below 2^31 bytes: the products fit 128 bits.
    using wide = unsigned __int128;
    const wide pixel = wide(std::max(1, bytes_per_pixel));
    // For a 16 x 16 picture at 4 bytes per pixel, a 256 x 256 tile passes thanks to the allowance,
    // but a 4096 x 4096 one needs 64 MiB and is refused.
    if (wide(tile_width) * tile_height * pixel <= wide(width) * height * pixel + unit_allowance)
        return true;
    why = load_reason_text(load_reason::tiles_too_large, {std::to_string(tile_width), std::to_string(tile_height),
                                                         std::to_string(width), std::to_string(height)});
    return false;
}

bool png_data_can_fill(const void* png, std::size_t size, std::uint32_t width, std::uint32_t height,
                       int bits_per_pixel)
{
    const auto* p = static_cast<const unsigned char*>(png);
    std::uint64_t idat = 0;
    std::size_t at = 8; // after the signature
    while (at + 8 <= size) {
        const std::uint32_t length = std::uint32_t(p[at]) << 24 | std::uint32_t(p[at + 1]) << 16 |
                                     std::uint32_t(p[at + 2]) << 8 | p[at + 3];
        // Counts only the bytes really present when the chunk's length runs past the end.
        if (std::memcmp(p + at + 4, "IDAT", 4) == 0)
            idat += std::min<std::uint64_t>(length, size - at - 8);
        if (std::memcmp(p + at + 4, "IEND", 4) == 0)
            break;
        // The 12 bytes are the length, type and checksum. The step is capped at the end of the
        // data, so a false length cannot carry at beyond it.
        at += std::size_t(std::min<std::uint64_t>(std::uint64_t(length) + 12, size - at));
    }
    // One filter byte per row; interlaced files need a little more, never less.
    const std::uint64_t row = (std::uint64_t(width) * std::uint64_t(bits_per_pixel) + 7) / 8 + 1;
    // Sizes must have passed picture_fits first, as in decode_png, or this product could overflow.
    // A 100 x 100 picture at 24 bits has rows of 301 bytes, 30100 in all, for which 29 IDAT bytes
    // are enough and 28 are not.
    const std::uint64_t raw = row * height;
    return raw <= idat * 1032 + 1024;
}

} // namespace kiv
