#pragma once
// Plain pixel buffers. Include "kiv/image/image_unified.h" for the whole image model
// (all five storage types, image_unified and the row traits).
#include "kiv/image/pixel.h"
#include <cstdint>
#include <type_traits>

namespace kiv {

class image_freeimage;
class image_crossbreed;
template <class Impl>
class image_unified;

template <int N, class T>
class image_simple;

namespace detail {
image_unified<image_crossbreed> simple4_to_crossbreed(const image_simple<4, unsigned char>& source);
}

// N bytes per pixel, rows packed: pixel (x, y) starts at data + (y * width + x) * N.
// The block starts on a 32-byte boundary and at least 32 allocated bytes follow
// the last pixel, so vector code may load and store whole 16- or 32-byte blocks
// at the end of the data.
template <int N>
class image_simple<N, unsigned char> {
    static_assert(N == 1 || N == 3 || N == 4, "1, 3 or 4 bytes per pixel");

public:
    using pixel_type = pixel<N, unsigned char>;

    int width = 0;
    int height = 0;
    unsigned char* raw = nullptr;  // the block (kiv::take_pixel_buffer of block_bytes(size)), null when size is 0
    unsigned char* data = nullptr; // the first pixel
    std::int64_t size = 0;         // pixel count, width * height

    image_simple() = default;
    // Uninitialised pixels; negative sizes count as 0. Throws std::bad_alloc.
    image_simple(int width, int height);
    // A copy of a bitmap's pixels; see image_simple.cpp for the depth rules.
    explicit image_simple(const image_freeimage& source);
    image_simple(const image_simple& other);
    image_simple(image_simple&& other) noexcept;
    image_simple& operator=(const image_simple& other);
    image_simple& operator=(image_simple&& other) noexcept;
    ~image_simple();

    static constexpr int bytes_per_pixel() { return N; }
    // Bytes of pixel data (without the spare bytes after the last pixel).
    size_t byte_count() const { return static_cast<size_t>(size) * N; }
    unsigned char* row(int y) { return data + static_cast<size_t>(y) * static_cast<size_t>(width) * N; }
    const unsigned char* row(int y) const
    {
        return data + static_cast<size_t>(y) * static_cast<size_t>(width) * N;
    }

    // A Qt-paintable copy (4 bytes per pixel only).
    template <class C = image_crossbreed, int M = N, typename = std::enable_if_t<M == 4>>
    image_unified<C> to_crossbreed() const
    {
        return detail::simple4_to_crossbreed(*this);
    }

    // Byte count of the block for a given size: pixels * N + spare bytes.
    // Throws std::bad_alloc when it does not fit in size_t.
    static size_t block_bytes(std::int64_t pixel_count);

protected:
    // Replaces the block by an uninitialised one of the new size (the old block
    // is freed only once the new one exists).
    void reallocate(int width, int height);

private:
    void release() noexcept;
    // Hands the block back (pixel_buffers.h) by the size it was taken for.
    void free_block() noexcept;
};

extern template class image_simple<1, unsigned char>;
extern template class image_simple<3, unsigned char>;
extern template class image_simple<4, unsigned char>;

} // namespace kiv
