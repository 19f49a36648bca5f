#pragma once
// The TIFFs photographers' programs write, decoded with libtiff directly,
// their strips or tiles on several threads: grey (black or white as zero),
// grey with alpha, RGB and RGBA, 8 or 16 bits a sample, strips or tiles, the
// samples of a pixel together or in planes. The bitmap is the one FreeImage's
// TIFF reader makes of a correct reading, bottom row first, with the file's
// ICC profile and resolution: 24-bit BGR or 32-bit BGRA for 8 bits (grey as
// BGRA with the grey in each colour, as the loader makes of FreeImage's grey
// palette), UINT16, RGB16 or RGBA16 for 16 bits (grey with alpha as RGBA16,
// the grey in each colour). Premultiplied colours come out divided by their
// alpha, white-is-zero grey inverted, and an extra sample of no stated
// meaning is left out: FreeImage gets those layouts wrong. FreeImage reads such a file
// one strip at a time through buffers of its own into a cleared bitmap, and
// looks up every tag it knows; this is several times faster. Used by the
// isolated decoder, which decodes into a memory file shared with the
// application and kept between decodes: every byte of a picture decoded here
// comes from its own file, or the picture is refused.
#include "kiv/io/photo_decode.h"
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct FIBITMAP;

namespace kiv {

class tiff_direct_source {
public:
    tiff_direct_source();
    ~tiff_direct_source();
    tiff_direct_source(const tiff_direct_source&) = delete;
    tiff_direct_source& operator=(const tiff_direct_source&) = delete;

    // False when the file is not of a layout read here (bits other than 8
    // and 16, a palette, more than one extra sample, signed or
    // floating-point samples, a compression other than none, LZW, deflate and
    // PackBits...): FreeImage reads those.
    // The bytes must outlive the source.
    bool open(const unsigned char* data, std::size_t size);

    // Whether the picture may be decoded: its size within what picture_fits
    // allows, and its strips or tiles no larger than the picture allows (each
    // worker decodes whole units into a buffer of its own). When not, why
    // says so in a sentence. Nothing of the picture is allocated before.
    bool fits(std::string& why) const;

    // The bitmap's layout (once it fits).
    int width() const;
    int height() const;
    int image_type() const; // FIT_BITMAP, FIT_UINT16, FIT_RGB16 or FIT_RGBA16
    int bits_per_pixel() const;
    std::size_t pitch() const; // FreeImage's: rows padded to 4 bytes
    unsigned dots_per_meter_x() const;
    unsigned dots_per_meter_y() const;
    const void* icc() const; // null without a profile
    std::size_t icc_bytes() const;

    // Decodes the picture into bits, FreeImage's layout: pitch() bytes a row
    // (the padding zero), bottom row first; on at most `workers` threads (0:
    // one a processor, at most 16). False, with why, when the picture does
    // not fit or a strip or tile cannot be decoded whole from the file: its
    // data ends early, is missing, is damaged or cannot be decoded (bits then
    // hold nothing to show).
    bool decode(unsigned char* bits, std::string& why, unsigned workers = 0);

private:
    struct state;
    std::unique_ptr<state> s_;
};

// The picture as a bitmap (freed with unload_bitmap). not_handled: another
// layout (FreeImage then decodes the file); failed: the picture is too large
// or cannot be decoded whole (error says why).
photo_decode_status decode_tiff_directly(const unsigned char* data, std::size_t size, FIBITMAP*& bitmap,
                                         std::string& error);

} // namespace kiv
