#pragma once
// Reads a PNG with libspng directly (not through the toolkit), so tests can
// check what another decoder makes of the toolkit's output.
#include <spng.h>
#include <cstdint>
#include <memory>
#include <vector>

namespace kiv_test {

struct png_contents {
    bool ok = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int colour_type = -1;
    std::vector<std::uint8_t> rgba;  // 8-bit red, green, blue, alpha per pixel
    std::vector<std::uint8_t> icc;   // the iCCP chunk's profile, if any
};

inline png_contents inspect_png(const void* data, std::size_t size)
{
    png_contents result;
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
    if (!ctx || spng_set_png_buffer(ctx.get(), data, size) != 0)
        return result;
    spng_ihdr ihdr{};
    size_t bytes = 0;
    if (spng_get_ihdr(ctx.get(), &ihdr) != 0 || spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &bytes) != 0)
        return result;
    result.rgba.resize(bytes);
    if (spng_decode_image(ctx.get(), result.rgba.data(), bytes, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0)
        return result;
    spng_iccp iccp{};
    if (spng_get_iccp(ctx.get(), &iccp) == 0)
        result.icc.assign(reinterpret_cast<std::uint8_t*>(iccp.profile),
                          reinterpret_cast<std::uint8_t*>(iccp.profile) + iccp.profile_len);
    result.width = ihdr.width;
    result.height = ihdr.height;
    result.colour_type = ihdr.color_type;
    result.ok = true;
    return result;
}

} // namespace kiv_test
