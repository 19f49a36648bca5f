#include "kiv/io/picture_limits.h"
#include "kiv/base/system_memory.h"
#include <algorithm>
#include <cstring>

namespace kiv {

const char* const picture_cut_short = "The file ends before its picture does.";

const char* unit_without_data(bool tiled)
{
    return tiled ? "A tile of its picture has no data in the file." : "A strip of its picture has no data in the file.";
}

bool picture_fits(std::int64_t width, std::int64_t height, int bytes_per_pixel, std::string& why)
{
    if (width <= 0 || height <= 0) {
        why = "Its header gives no picture size.";
        return false;
    }
    if (width > max_picture_pixels || height > max_picture_pixels || width * height > max_picture_pixels) {
        why = "Its header promises " + std::to_string(width) + " x " + std::to_string(height) +
              " pixels, more than any photo has.";
        return false;
    }
    const std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(height) * std::uint64_t(bytes_per_pixel);
    const std::uint64_t available = system_memory().available;
    if (available != 0 && bytes > available) {
        why = "Its picture needs " + std::to_string(bytes >> 20) + " MB, more than the " +
              std::to_string(available >> 20) + " MB of memory available.";
        return false;
    }
    return true;
}

std::string icc_profile_too_large(std::uint64_t bytes)
{
    return "Its colour profile of " + std::to_string(bytes >> 20) + " MB is larger than this program takes.";
}

bool tiles_fit(std::uint64_t tile_width, std::uint64_t tile_height, std::uint64_t width, std::uint64_t height,
               int bytes_per_pixel, std::string& why)
{
    // Sides below 2^32 and a pixel below 2^31 bytes: the products fit 128 bits.
    using wide = unsigned __int128;
    const wide pixel = wide(std::max(1, bytes_per_pixel));
    if (wide(tile_width) * tile_height * pixel <= wide(width) * height * pixel + unit_allowance)
        return true;
    why = "Its tiles of " + std::to_string(tile_width) + " x " + std::to_string(tile_height) +
          " pixels are far larger than its picture of " + std::to_string(width) + " x " + std::to_string(height) + ".";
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
        if (std::memcmp(p + at + 4, "IDAT", 4) == 0)
            idat += std::min<std::uint64_t>(length, size - at - 8);
        if (std::memcmp(p + at + 4, "IEND", 4) == 0)
            break;
        at += std::size_t(std::min<std::uint64_t>(std::uint64_t(length) + 12, size - at));
    }
    // One filter byte per row; interlaced files need a little more, never less.
    const std::uint64_t row = (std::uint64_t(width) * std::uint64_t(bits_per_pixel) + 7) / 8 + 1;
    const std::uint64_t raw = row * height;
    return raw <= idat * 1032 + 1024;
}

} // namespace kiv
