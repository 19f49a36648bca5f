// Whole images as PNG in memory through the fast PNG encoder, for every
// storage type with 3- or 4-byte pixels.
#include "kiv/io/fpng.h"
#include "kiv/image/image_unified.h"
#include "kiv/simd/pixel_byte_order.h"
#include <FreeImage.h>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <vector>

namespace kiv {

namespace {

// Encodes the rows (row(y) gives the start of row y, blue first) top row first
// in the fast mode; the PNG comes back in a block of exactly its size. Empty
// for an empty image or a failed encoding.
template <class RowFn>
memory_plain<char> encode_rows(int width, int height, int bytes_per_pixel, RowFn row, fpng::icc_profile_view icc = {})
{
    if (width <= 0 || height <= 0 || (bytes_per_pixel != 3 && bytes_per_pixel != 4))
        return memory_plain<char>();
    std::uint8_t* png = nullptr;
    size_t size = 0;
    if (!fpng::encode_png_rows([&row](std::uint32_t y) { return static_cast<const std::uint8_t*>(row(int(y))); },
                               true, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                               static_cast<std::uint32_t>(bytes_per_pixel), 0, icc, &png, &size))
        return memory_plain<char>();
    // The encoder's block has exactly the PNG's size; the image model's block takes it over.
    memory_plain<char> result;
    result.data = reinterpret_cast<char*>(png);
    result.size = static_cast<std::int64_t>(size);
    return result;
}

struct decoded_png {
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> icc;
    int width = 0;
    int height = 0;
    int channels = 0;

    size_t row_bytes() const { return static_cast<size_t>(width) * static_cast<size_t>(channels); }
    const unsigned char* row(int y) const { return pixels.data() + static_cast<size_t>(y) * row_bytes(); }
};

// Decodes into `channels` bytes per pixel (still red first). Reports the size
// and the file's channel count either way; false leaves `out` unusable.
bool decode(const memory_plain<char>& png, int channels, decoded_png& out, bool want_icc = false)
{
    if (png.empty())
        return false;
    std::uint32_t w = 0, h = 0, in_file = 0;
    const int status = fpng::fpng_decode_memory(png.data, static_cast<size_t>(png.size), out.pixels, w, h, in_file,
                                                static_cast<std::uint32_t>(channels),
                                                want_icc ? &out.icc : nullptr);
    std::cout << "w" << ": " << w << " " << "h" << ": " << h << " " << "channels" << ": " << in_file << " "
              << std::endl;
    if (status != fpng::FPNG_DECODE_SUCCESS) {
        std::cerr << "load_from_memory_fpng: the PNG could not be decoded (" << status << "); the image is unchanged."
                  << std::endl;
        return false;
    }
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.channels = channels;
    return true;
}

template <int N>
bool load_simple(image_simple<N, unsigned char>& target, const memory_plain<char>& png)
{
    decoded_png decoded;
    if (!decode(png, N, decoded))
        return false;
    image_simple<N, unsigned char> fresh(decoded.width, decoded.height); // throws std::bad_alloc
    for (int y = 0; y < decoded.height; ++y)
        copy_swapping_red_blue(decoded.row(y), fresh.row(y), static_cast<size_t>(decoded.width), N);
    target = std::move(fresh);
    return true;
}

} // namespace

template <>
memory_plain<char> image_unified<image_simple<1, unsigned char>>::save_to_memory_fpng() const
{
    return memory_plain<char>();
}

template <>
bool image_unified<image_simple<1, unsigned char>>::load_from_memory_fpng(const memory_plain<char>&)
{
    return false;
}

template <>
memory_plain<char> image_unified<image_simple<3, unsigned char>>::save_to_memory_fpng() const
{
    return encode_rows(width, height, 3, [this](int y) { return row(y); });
}

template <>
bool image_unified<image_simple<3, unsigned char>>::load_from_memory_fpng(const memory_plain<char>& png)
{
    return load_simple<3>(*this, png);
}

template <>
memory_plain<char> image_unified<image_simple<4, unsigned char>>::save_to_memory_fpng() const
{
    return encode_rows(width, height, 4, [this](int y) { return row(y); });
}

template <>
bool image_unified<image_simple<4, unsigned char>>::load_from_memory_fpng(const memory_plain<char>& png)
{
    return load_simple<4>(*this, png);
}

template <>
memory_plain<char> image_unified<image_crossbreed>::save_to_memory_fpng() const
{
    return encode_rows(width(), height(), 4, [this](int y) { return constScanLine(y); });
}

template <>
bool image_unified<image_crossbreed>::load_from_memory_fpng(const memory_plain<char>& png)
{
    decoded_png decoded;
    if (!decode(png, 4, decoded))
        return false;
    image_crossbreed fresh(decoded.width, decoded.height, pixel_argb(0xFFFFFFFFu));
    if (fresh.isNull())
        return false; // the out-of-memory box has been shown; the image stays as it was
    for (int y = 0; y < decoded.height; ++y)
        copy_swapping_red_blue(decoded.row(y), fresh.scanLine(y), static_cast<size_t>(decoded.width), 4);
    static_cast<QImage&>(*this).swap(fresh);
    return true;
}

template <>
memory_plain<char> image_unified<image_freeimage>::save_to_memory_fpng() const
{
    const int bpp = bytes_per_pixel();
    if (bpp != 3 && bpp != 4)
        return memory_plain<char>();
    fpng::icc_profile_view icc;
    if (FIICCPROFILE* block = get_icc_profile(); block && block->data && block->size > 0) {
        icc.data = block->data;
        icc.size = static_cast<size_t>(block->size);
    }
    return encode_rows(width(), height(), bpp, [this](int y) { return data_row(y); }, icc);
}

template <>
bool image_unified<image_freeimage>::load_from_memory_fpng(const memory_plain<char>& png)
{
    decoded_png decoded;
    if (!decode(png, 4, decoded, true))
        return false;
    image_freeimage fresh(decoded.width, decoded.height, true);
    if (!fresh.get_bitmap()) {
        std::cerr << "load_from_memory_fpng: out of memory; the image is unchanged." << std::endl;
        return false;
    }
    for (int y = 0; y < decoded.height; ++y)
        copy_swapping_red_blue(decoded.row(y), fresh.data_row(y), static_cast<size_t>(decoded.width), 4);
    // A profile carried by the PNG stays with the pixels it describes.
    if (!decoded.icc.empty()) {
        FIICCPROFILE block{};
        block.size = static_cast<decltype(block.size)>(decoded.icc.size());
        block.data = decoded.icc.data();
        fresh.set_icc_profile(&block);
    }
    static_cast<image_freeimage&>(*this) = std::move(fresh);
    return true;
}

} // namespace kiv
