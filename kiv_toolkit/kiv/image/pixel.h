#pragma once
// Pixel types and the small value types that image code passes around.
#include "kiv/base/exif_tag_map.h"
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <utility>

namespace kiv {

// 0xAARRGGBB; in memory (little-endian) blue, green, red, alpha: the layout of
// 32-bit FreeImage bitmaps and of QImage::Format_ARGB32.
using pixel_argb = std::uint32_t;

// One grey or weight byte (masks, brush layers).
using pixel_w = std::uint8_t;

// N channel bytes; the element type of image_simple<N, unsigned char>.
// An aggregate, so pixel<1, unsigned char>{127} and pixel<3, unsigned char>{{b, g, r}} work.
template <int N, class T>
struct pixel {
    T v[N];

    friend bool operator==(const pixel& a, const pixel& b) { return std::memcmp(a.v, b.v, sizeof(a.v)) == 0; }
    friend bool operator!=(const pixel& a, const pixel& b) { return !(a == b); }
};
static_assert(sizeof(pixel<3, unsigned char>) == 3, "pixels are packed");

// A non-owning view of pixels, passed by value. Pixel (x, y) lies at
// data + y * (width + row_gap) + x; every builder in the toolkit sets row_gap 0.
template <class T>
struct image_access {
    T* data = nullptr;
    int width = 0;
    int height = 0;
    int row_gap = 0;
};
using image_access_argb32 = image_access<pixel_argb>;
using image_access_w8 = image_access<pixel_w>;

// Column and row; row 0 is the top row in every storage type.
struct point_2d {
    int x = 0;
    int y = 0;
};

// An owned malloc block and its length in bytes; {nullptr, 0} is empty.
template <class T>
class memory_plain {
public:
    T* data = nullptr;
    std::int64_t size = 0;

    memory_plain() = default;

    // Uninitialised block of the given byte count; throws std::bad_alloc.
    explicit memory_plain(std::int64_t bytes)
    {
        if (bytes <= 0)
            return;
        data = static_cast<T*>(std::malloc(static_cast<size_t>(bytes)));
        if (!data)
            throw std::bad_alloc();
        size = bytes;
    }
    memory_plain(const memory_plain& o) : memory_plain(o.size)
    {
        if (size > 0)
            std::memcpy(data, o.data, static_cast<size_t>(size));
    }
    memory_plain(memory_plain&& o) noexcept : data(o.data), size(o.size)
    {
        o.data = nullptr;
        o.size = 0;
    }
    memory_plain& operator=(memory_plain o) noexcept
    {
        std::swap(data, o.data);
        std::swap(size, o.size);
        return *this;
    }
    ~memory_plain() { std::free(data); }

    bool empty() const { return data == nullptr || size == 0; }
};

} // namespace kiv
