#pragma once
// Pixel buffers of the large images in huge pages. A fresh 24 MP picture in
// ordinary pages costs one page fault per 4 KiB the first time it is written,
// tens of thousands per picture, which on some machines takes longer than the
// pixel work itself (several hundred milliseconds, worse when the workers of a
// band pass fault in parallel); in 2 MiB pages it costs a few dozen. Images
// below the threshold keep the ordinary allocations.
#include <QImage>
#include <cstddef>
#include <functional>

struct FIBITMAP;

namespace kiv {

// Buffers of at least this many bytes are asked for in huge pages.
constexpr std::size_t big_pixel_buffer_bytes = std::size_t(4) << 20;

// An ARGB32 QImage of that size with uninitialised pixels and rows packed;
// null when the memory is not there.
QImage make_argb32_qimage(int width, int height);

// A deep copy (pixels, resolution, offset, pixel ratio, colour space and
// texts, as QImage::copy gives them) in a buffer of its own.
QImage copy_qimage(const QImage& source);

// Copies resolution, offset, pixel ratio, colour space and texts (what
// QImage::copy keeps besides the pixels) from one image to another.
void copy_qimage_properties(const QImage& from, QImage& to);

// Copies the pixels and properties of a source of the same size and format
// into the image's own buffer, where it holds one nobody else shares; false
// (nothing changed) otherwise.
bool copy_qimage_in_place(QImage& target, const QImage& source);

// A buffer of `bytes` for an image's pixels: below the threshold from malloc,
// above it in huge pages (a kept one where there is one); null when the memory
// is not there. Goes back with give_back_pixel_buffer and the same size.
unsigned char* take_pixel_buffer(std::size_t bytes);
void give_back_pixel_buffer(unsigned char* data, std::size_t bytes);

// A 32-bit FreeImage bitmap (masks red 0xff0000, green 0xff00, blue 0xff)
// with uninitialised pixels, as FreeImage_Allocate would make it otherwise;
// null when it cannot be made.
FIBITMAP* allocate_bitmap_32(int width, int height);

// A bitmap of any type as FreeImage_AllocateT would make it (FreeImage's
// pitch, the masks given), with uninitialised pixels: a large one in huge
// pages, freed by unload_bitmap. Null when it cannot be made.
FIBITMAP* allocate_bitmap(int type, int width, int height, int bpp, unsigned red_mask = 0, unsigned green_mask = 0,
                          unsigned blue_mask = 0);

// A bitmap (masks 0) over pixels kept elsewhere, pitch bytes a row, bottom row
// first; release runs when unload_bitmap unloads it (at once when no bitmap
// could be made, which returns null).
FIBITMAP* wrap_bitmap(int type, int width, int height, int bpp, unsigned char* bits, std::size_t pitch,
                      std::function<void()> release);

// A copy of the bitmap with all that FreeImage_Clone copies; null when it
// cannot be made.
FIBITMAP* clone_bitmap(FIBITMAP* source);

// Unloads a bitmap of either allocation; the pixel buffer of one from
// allocate_bitmap_32 or clone_bitmap goes with it.
void unload_bitmap(FIBITMAP* bitmap);

// A buffer whose image goes is kept (512 MiB of them at most, while a quarter
// of the memory and four times the buffer are free) for the next image of its
// size, which then costs no page faults at all. Frees the kept ones now.
void release_idle_pixel_buffers();

} // namespace kiv
