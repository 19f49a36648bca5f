#include "kiv/io/photo_decode.h"
#include "kiv/io/picture_limits.h"
#include "kiv/image/pixel_buffers.h"
#include "kiv/base/load_reasons.h"
#include <FreeImage.h>
#include <spng.h>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace kiv {

namespace {

// The data ended where libspng needed more: in a chunk, or before the last one.
bool ran_out(int status)
{
    return status == SPNG_IO_EOF || status == SPNG_EOF;
}

// Why libspng stopped, as the sentence to tell: a checksum or a stream that
// does not hold is damaged data, whatever libspng's own words.
std::string refusal_of(int status)
{
    if (ran_out(status))
        return load_reason_sentence(load_reason::picture_cut_short);
    switch (status) {
    case SPNG_ECHUNK_CRC:
    case SPNG_EIDAT_STREAM:
    case SPNG_EIDAT_TOO_SHORT:
    case SPNG_EFILTER:
    case SPNG_EZLIB:
        return load_reason_sentence(load_reason::data_damaged);
    default:
        return load_reason_text(load_reason::library_refused, {spng_strerror(status)});
    }
}

struct spng_deleter {
    void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

// Ancillary chunks beyond these sizes are not pictures' business.
constexpr std::size_t chunk_size_limit = std::size_t(64) << 20;
constexpr std::size_t chunk_cache_limit = std::size_t(128) << 20;

int channels_of(int colour_type)
{
    switch (colour_type) {
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return 2;
    case SPNG_COLOR_TYPE_TRUECOLOR: return 3;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: return 4;
    default: return 1; // grey, indexed
    }
}

void swap_red_blue(FIBITMAP* bitmap, int width, int height)
{
    for (int y = 0; y < height; ++y) {
        BYTE* p = FreeImage_GetScanLine(bitmap, y);
        for (int x = 0; x < width; ++x, p += 4)
            std::swap(p[0], p[2]);
    }
}

} // namespace

bool is_png_data(const void* data, std::size_t size)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return size >= 8 && std::memcmp(data, signature, 8) == 0;
}

photo_decode_status decode_png(const void* data, std::size_t size, FIBITMAP*& bitmap, std::string& error)
{
    bitmap = nullptr;
    std::unique_ptr<spng_ctx, spng_deleter> ctx(spng_ctx_new(0));
    if (!ctx) {
        error = load_reason_text(load_reason::png_decoder_not_started);
        return photo_decode_status::failed;
    }
    spng_set_chunk_limits(ctx.get(), chunk_size_limit, chunk_cache_limit);
    spng_ihdr ihdr{};
    int status = spng_set_png_buffer(ctx.get(), data, size);
    if (status == 0)
        status = spng_get_ihdr(ctx.get(), &ihdr);
    if (status != 0) {
        // The chunks before the picture's data are read here: one that ends
        // early means the file does.
        error = ran_out(status) ? load_reason_sentence(load_reason::picture_cut_short)
                                   : load_reason_text(load_reason::library_refused, {spng_strerror(status)});
        return photo_decode_status::failed;
    }
    const int width = int(ihdr.width);
    const int height = int(ihdr.height);
    const bool grey16 = ihdr.bit_depth == 16 && ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE;
    const bool deep = ihdr.bit_depth == 16 && !grey16;
    const int bytes_per_pixel = grey16 ? 2 : deep ? 8 : 4;
    if (!picture_fits(ihdr.width, ihdr.height, bytes_per_pixel, error))
        return photo_decode_status::failed;
    if (!png_data_can_fill(data, size, ihdr.width, ihdr.height, channels_of(ihdr.color_type) * ihdr.bit_depth)) {
        error = load_reason_sentence(load_reason::picture_cut_short);
        return photo_decode_status::failed;
    }

    FIBITMAP* result = grey16 ? FreeImage_AllocateT(FIT_UINT16, width, height)
                       : deep ? FreeImage_AllocateT(FIT_RGBA16, width, height)
                              : kiv::allocate_bitmap_32(width, height); // every row is decoded into it
    if (!result) {
        error = load_reason_text(load_reason::pixels_do_not_fit);
        return photo_decode_status::failed;
    }
    const int format = grey16 ? SPNG_FMT_PNG : deep ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
    const int flags = grey16 ? 0 : SPNG_DECODE_TRNS;
    const std::size_t row_bytes = std::size_t(width) * std::size_t(bytes_per_pixel);
    if (ihdr.interlace_method == SPNG_INTERLACE_NONE) {
        // Row by row into the bitmap: no second copy of the picture.
        status = spng_decode_image(ctx.get(), nullptr, 0, format, flags | SPNG_DECODE_PROGRESSIVE);
        for (int y = 0; status == 0 && y < height; ++y)
            status = spng_decode_row(ctx.get(), FreeImage_GetScanLine(result, y), row_bytes);
        if (status == SPNG_EOI)
            status = 0;
    } else {
        std::size_t bytes = 0;
        status = spng_decoded_image_size(ctx.get(), format, &bytes);
        std::vector<unsigned char> whole;
        if (status == 0) {
            whole.resize(bytes);
            status = spng_decode_image(ctx.get(), whole.data(), bytes, format, flags);
        }
        for (int y = 0; status == 0 && y < height; ++y)
            std::memcpy(FreeImage_GetScanLine(result, y), whole.data() + row_bytes * std::size_t(y), row_bytes);
    }
    // The last row can come before the end of the image data: libspng stops
    // there, and the rest of the data, its checksums and the chunks up to
    // the end go unread. Read them, as a file damaged or cut there decodes
    // to made-up rows (zeros in the data read as black ones).
    if (status == 0)
        status = spng_decode_chunks(ctx.get());
    if (status != 0) {
        kiv::unload_bitmap(result);
        error = refusal_of(status);
        return photo_decode_status::failed;
    }
    if (!grey16 && !deep)
        swap_red_blue(result, width, height);

    spng_iccp iccp{};
    if (spng_get_iccp(ctx.get(), &iccp) == 0 && iccp.profile && iccp.profile_len > 0)
        FreeImage_CreateICCProfile(result, iccp.profile, long(iccp.profile_len));
    spng_phys phys{};
    if (spng_get_phys(ctx.get(), &phys) == 0 && phys.unit_specifier == 1) {
        FreeImage_SetDotsPerMeterX(result, phys.ppu_x);
        FreeImage_SetDotsPerMeterY(result, phys.ppu_y);
    }
    bitmap = result;
    return photo_decode_status::decoded;
}

} // namespace kiv
