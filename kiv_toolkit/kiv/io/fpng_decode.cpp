// Decoding through libspng: any valid PNG, with limits on what a damaged or
// hostile file may make us allocate.
#include "kiv/io/fpng.h"
#include "kiv/io/picture_limits.h"
#include <spng.h>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace kiv {
namespace fpng {

namespace {

// Limits for ancillary chunks of files we decode: no profile or text chunk of
// a damaged or hostile file may make us allocate without bound.
constexpr std::size_t chunk_size_limit = std::size_t(64) << 20;
// Counts all the chunks libspng keeps for one context together: 256 << 20 is 268435456 bytes, four
// times what a single chunk may take.
constexpr std::size_t chunk_cache_limit = std::size_t(256) << 20;

// Lets unique_ptr free the context on each of the early returns below.
struct spng_deleter {
    void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

} // namespace

int fpng_decode_memory(const void* pImage, std::size_t image_size, std::vector<std::uint8_t>& out,
                       std::uint32_t& width, std::uint32_t& height, std::uint32_t& channels_in_file,
                       std::uint32_t desired_channels, std::vector<std::uint8_t>* icc_profile)
{
    // The outputs are reset before the arguments are checked, so even a refused call leaves no
    // size, pixels or profile from an earlier picture.
    width = height = channels_in_file = 0;
    out.clear();
    if (icc_profile)
        icc_profile->clear();
    if (!pImage || image_size == 0 || (desired_channels != 3 && desired_channels != 4))
        return FPNG_DECODE_INVALID_ARG;
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The size is tested first so that memcmp never reads past a buffer shorter than the
    // signature.
    if (image_size < 8 || std::memcmp(pImage, signature, 8) != 0)
        return FPNG_DECODE_FAILED_NOT_PNG;

    std::unique_ptr<spng_ctx, spng_deleter> ctx(spng_ctx_new(0));
    if (!ctx)
        return FPNG_DECODE_FAILED;
    // Has to come before the first call that reads chunks, or those chunks would be read under
    // libspng's default limits.
    spng_set_chunk_limits(ctx.get(), chunk_size_limit, chunk_cache_limit);
    if (spng_set_png_buffer(ctx.get(), pImage, image_size) != 0)
        return FPNG_DECODE_FAILED;
    spng_ihdr ihdr{};
    if (spng_get_ihdr(ctx.get(), &ihdr) != 0)
        return FPNG_DECODE_FAILED;
    width = ihdr.width;
    height = ihdr.height;
    spng_trns trns{};
    // Any nonzero result, a missing tRNS chunk included, counts as no transparency.
    const bool has_trns = spng_get_trns(ctx.get(), &trns) == 0;
    // Describes the file, not the output: a palette picture with tRNS reports 4 and a plain grey
    // one 1, whatever desired_channels asks for.
    switch (ihdr.color_type) {
    case SPNG_COLOR_TYPE_GRAYSCALE: channels_in_file = has_trns ? 2 : 1; break;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: channels_in_file = 2; break;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: channels_in_file = 4; break;
    default: channels_in_file = has_trns ? 4 : 3; break; // truecolour, indexed
    }

    // A header may promise far more rows than the data holds: refuse before
    // allocating (and clearing) the whole picture.
    const int file_channels = ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR ? 3
                              : ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ? 4
                              : ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ? 2 : 1;
    // The last argument is bits per pixel as stored: 16-bit RGBA gives 4 * 16 = 64, a 1-bit
    // palette picture 1 * 1 = 1. Indexed pixels therefore count as one channel here, though
    // channels_in_file says 3 or 4.
    if (!png_data_can_fill(pImage, image_size, ihdr.width, ihdr.height, file_channels * ihdr.bit_depth))
        return FPNG_DECODE_FAILED;
    const int format = desired_channels == 4 ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
    std::size_t bytes = 0;
    // The size follows the output format, not the file's: 100 x 50 pixels as RGBA8 need 20000
    // bytes, as RGB8 15000.
    if (spng_decoded_image_size(ctx.get(), format, &bytes) != 0)
        return FPNG_DECODE_FAILED;
    // resize throws length_error when the count exceeds what a vector can hold and bad_alloc when
    // memory runs out; both become the same result code, with width and height still set for the
    // caller.
    try {
        out.resize(bytes);
    } catch (const std::bad_alloc&) {
        out.clear();
        return FPNG_DECODE_FAILED_DIMENSIONS_TOO_LARGE;
    } catch (const std::length_error&) {
        out.clear();
        return FPNG_DECODE_FAILED_DIMENSIONS_TOO_LARGE;
    }
    // tRNS is only asked for with RGBA output, since RGB8 has no alpha byte to receive it.
    if (spng_decode_image(ctx.get(), out.data(), bytes, format, desired_channels == 4 ? SPNG_DECODE_TRNS : 0) != 0) {
        out.clear();
        // clear() alone would keep the whole picture's memory reserved in the caller's vector.
        out.shrink_to_fit();
        return FPNG_DECODE_FAILED;
    }
    // Reached only after a successful decode, so a failed one leaves the profile empty. The bytes
    // belong to the context and are copied before it is freed on return.
    if (icc_profile) {
        spng_iccp iccp{};
        if (spng_get_iccp(ctx.get(), &iccp) == 0 && iccp.profile && iccp.profile_len > 0)
            icc_profile->assign(reinterpret_cast<const std::uint8_t*>(iccp.profile),
                                reinterpret_cast<const std::uint8_t*>(iccp.profile) + iccp.profile_len);
    }
    return FPNG_DECODE_SUCCESS;
}

// Asking libspng for the iCCP chunk makes it read the chunks up to the first image data and no
// further, so the cost does not grow with the pixels. Every failure ends in the same empty vector.
std::vector<std::uint8_t> read_png_icc_profile(const void* png, std::size_t size)
{
    std::vector<std::uint8_t> profile;
    if (!png || size < 8)
        return profile;
    std::unique_ptr<spng_ctx, spng_deleter> ctx(spng_ctx_new(0));
    if (!ctx)
        return profile;
    spng_set_chunk_limits(ctx.get(), chunk_size_limit, chunk_cache_limit);
    spng_iccp iccp{};
    // The && order matters: iccp is only looked at once the buffer has been accepted and the chunk
    // found.
    if (spng_set_png_buffer(ctx.get(), png, size) == 0 && spng_get_iccp(ctx.get(), &iccp) == 0 && iccp.profile &&
        iccp.profile_len > 0)
        profile.assign(reinterpret_cast<const std::uint8_t*>(iccp.profile),
                       reinterpret_cast<const std::uint8_t*>(iccp.profile) + iccp.profile_len);
    return profile;
}

} // namespace fpng
} // namespace kiv
