/*
 * Allocates, copies, moves and frees the packed pixel blocks of image_simple, fills them from
 * FreeImage bitmaps and copies them out into a crossbreed. New blocks come through reallocate(),
 * which sets both pointers, the sides and the pixel count together. free_block() works out the
 * block's byte size again from that count, so size must still describe raw whenever it runs. The
 * bitmap constructor chooses by N which depths it copies directly, converts first or refuses with
 * an exception.
 */
#include "kiv/image/image_simple.h"
#include "kiv/base/exception.h"
#include "kiv/image/image_unified.h"
#include "kiv/image/pixel_buffers.h"
#include <FreeImage.h>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace kiv {

namespace {
// Room in front of the data for the 32-byte alignment and behind it for whole
// vector blocks: data = raw + 32 rounded down to 32 leaves at least 32 bytes.
constexpr size_t spare_bytes = 64;
constexpr uintptr_t alignment = 32;

int non_negative(int v) { return v < 0 ? 0 : v; }
} // namespace

template <int N>
size_t image_simple<N, unsigned char>::block_bytes(std::int64_t pixel_count)
{
    if (pixel_count <= 0)
        return 0;
    const auto count = static_cast<std::uint64_t>(pixel_count);
    // Tested by division because count * N + spare_bytes could itself wrap round and pass as a
    // small size.
    if (count > (std::numeric_limits<size_t>::max() - spare_bytes) / N)
        throw std::bad_alloc();
    // For N = 4, a 100 x 50 image takes 5000 * 4 + 64 = 20064 bytes.
    return static_cast<size_t>(count) * N + spare_bytes;
}

template <int N>
image_simple<N, unsigned char>::image_simple(int w, int h)
{
    reallocate(w, h);
}

template <int N>
void image_simple<N, unsigned char>::reallocate(int w, int h)
{
    // Clamped before multiplying: sides of -2 and -3 would otherwise give a count of 6.
    w = non_negative(w);
    h = non_negative(h);
    const std::int64_t count = static_cast<std::int64_t>(w) * static_cast<std::int64_t>(h);
    unsigned char* block = nullptr;
    if (count > 0) {
        // Large planes in huge pages, kept for the next plane of their size (pixel_buffers.h).
        block = take_pixel_buffer(block_bytes(count));
        if (!block)
            throw std::bad_alloc();
    }
    // Must come before size is overwritten, since the old block is handed back by the old count. A
    // throw above leaves the image as it was.
    release();
    width = w;
    height = h;
    size = count;
    raw = block;
    // A block at 0x1010 gives data at 0x1020, with 16 spare bytes in front and 48 behind; one at
    // 0x1000 also gives 0x1020, with 32 on each side.
    data = block ? reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(block) + alignment) &
                                                    ~(alignment - 1))
                 : nullptr;
}

template <int N>
void image_simple<N, unsigned char>::release() noexcept
{
    free_block();
    raw = nullptr;
    data = nullptr;
    width = 0;
    height = 0;
    size = 0;
}

template <int N>
image_simple<N, unsigned char>::~image_simple()
{
    free_block();
}

template <int N>
void image_simple<N, unsigned char>::free_block() noexcept
{
    // block_bytes() already accepted this count when the block was taken, so it does not throw
    // inside this noexcept function.
    if (raw)
        give_back_pixel_buffer(raw, block_bytes(size));
}

template <int N>
image_simple<N, unsigned char>::image_simple(const image_simple& other)
{
    reallocate(other.width, other.height);
    if (size > 0)
        std::memcpy(data, other.data, byte_count());
}

template <int N>
image_simple<N, unsigned char>::image_simple(image_simple&& other) noexcept
    : width(other.width), height(other.height), raw(other.raw), data(other.data), size(other.size)
{
    // Emptied so that the source's destructor does not hand back the block this image now owns.
    other.raw = nullptr;
    other.data = nullptr;
    other.width = 0;
    other.height = 0;
    other.size = 0;
}

template <int N>
image_simple<N, unsigned char>& image_simple<N, unsigned char>::operator=(const image_simple& other)
{
    if (this == &other)
        return *this;
    // A block of the right size is written over rather than made anew.
    if (!raw || width != other.width || height != other.height)
        reallocate(other.width, other.height);
    // Both sizes agree here; the test keeps the null data pointers of empty images away from
    // memcpy.
    if (size > 0)
        std::memcpy(data, other.data, byte_count());
    return *this;
}

template <int N>
image_simple<N, unsigned char>& image_simple<N, unsigned char>::operator=(image_simple&& other) noexcept
{
    if (this == &other)
        return *this;
    // Runs while size still belongs to the old block. Without the self-assignment test above, it
    // would free the very block being taken over.
    free_block();
    width = other.width;
    height = other.height;
    raw = other.raw;
    data = other.data;
    size = other.size;
    other.raw = nullptr;
    other.data = nullptr;
    other.width = 0;
    other.height = 0;
    other.size = 0;
    return *this;
}

namespace {
// Copies row by row from scan lines into a packed buffer.
template <int N>
void copy_rows(image_simple<N, unsigned char>& target, const image_freeimage& source)
{
    // Counted from the packed width, not the pitch: 5 pixels of 3 bytes copy 15 bytes of a 16-byte
    // scan line. The target must already have the source's size, and the source N bytes per pixel.
    const size_t row_bytes = static_cast<size_t>(target.width) * N;
    for (int y = 0; y < target.height; ++y)
        std::memcpy(target.row(y), source.data_row(y), row_bytes);
}
} // namespace

template <int N>
image_simple<N, unsigned char>::image_simple(const image_freeimage& source)
{
    if (!source.get_bitmap())
        return;
    if constexpr (N == 1) {
        if (source.bytes_per_pixel() == 1 && source.bits_per_pixel() == 8) {
            reallocate(source.width(), source.height());
            copy_rows(*this, source);
            return;
        }
        // The conversion replaces the bitmap it works on, so it runs on a copy and leaves the
        // source unchanged.
        image_freeimage grey(source);
        grey.convert_to_8_bits();
        // 1- and 4-bit bitmaps are left as they are by the 8-bit conversion;
        // their rows are shorter than width bytes.
        if (grey.bits_per_pixel() != 8)
            throw kiv::exception("ERROR: unsupported image conversion.");
        reallocate(grey.width(), grey.height());
        copy_rows(*this, grey);
    } else if constexpr (N == 3) {
        // These are the depths with three whole bytes per pixel (24 / 8 and 31 / 8 both give 3).
        // Other depths are refused, not converted.
        if (source.bits_per_pixel() < 24 || source.bits_per_pixel() > 31)
            throw kiv::exception("ERROR: unsupported image conversion.");
        reallocate(source.width(), source.height());
        copy_rows(*this, source);
    } else {
        if (source.bytes_per_pixel() == 4) {
            reallocate(source.width(), source.height());
            copy_rows(*this, source);
            return;
        }
        image_freeimage wide(source);
        wide.convert_to_32_bits();
        // A conversion that failed keeps the old bitmap, so failure shows only in the depth.
        if (wide.bytes_per_pixel() != 4)
            throw kiv::exception("ERROR: unsupported image conversion.");
        reallocate(wide.width(), wide.height());
        copy_rows(*this, wide);
    }
}

// The member definitions are visible only in this unit, so other units link against these three
// instantiations, which the header declares extern.
template class image_simple<1, unsigned char>;
template class image_simple<3, unsigned char>;
template class image_simple<4, unsigned char>;

namespace detail {
image_unified<image_crossbreed> simple4_to_crossbreed(const image_simple<4, unsigned char>& source)
{
    image_unified<image_crossbreed> result(source.width, source.height, pixel_argb(0xFFFFFFFFu));
    if (source.width > 0 && source.height > 0 && !result.isNull()) {
        // Only pixel bytes are counted; scanLine() and row() each apply their own row distance.
        const size_t row_bytes = static_cast<size_t>(source.width) * 4;
        for (int y = 0; y < source.height; ++y)
            std::memcpy(result.scanLine(y), source.row(y), row_bytes);
    }
    return result;
}
} // namespace detail

} // namespace kiv
