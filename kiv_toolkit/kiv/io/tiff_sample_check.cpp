#include "kiv/io/tiff_sample_check.h"
#include "kiv/base/load_reasons.h"
#include "kiv/io/decoder_messages.h"
#include "kiv/io/tiff_memory.h"
#include <tiffio.h>
#include <cstdint>

namespace kiv {

namespace {

bool refuse(std::string& why, std::string reason)
{
    why = std::move(reason);
    return false;
}

} // namespace

bool freeimage_reads_tiff_samples(const unsigned char* data, std::size_t size, std::string& why)
{
    tiff_memory source{data, toff_t(size)};
    TIFF* t = nullptr;
    {
        // What libtiff says of the directory, FreeImage's reading says again.
        const decoder_messages_muted quiet;
        t = open_tiff_in_memory(source, "", "rm");
    }
    if (!t)
        return true; // the libraries say what is wrong with it
    std::uint16_t format = SAMPLEFORMAT_UINT, bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t extra_count = 0;
    std::uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const bool has_photometric = TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric) != 0;
    const bool has_extra = TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extra_count, &extra) != 0 && extra_count > 0;
    const bool alpha_only = !has_extra || (extra_count == 1 && extra[0] == EXTRASAMPLE_UNASSALPHA);
    TIFFClose(t);

    // LogLuv's codec gives its reader floating-point colours, whatever the
    // sample format its writer stored (signed numbers for 16-bit Luv).
    if (has_photometric && photometric == PHOTOMETRIC_LOGLUV)
        return true;
    if (format == SAMPLEFORMAT_INT)
        return refuse(why, load_reason_text(load_reason::signed_samples));
    if (format == SAMPLEFORMAT_COMPLEXINT || format == SAMPLEFORMAT_COMPLEXIEEEFP)
        return refuse(why, load_reason_text(load_reason::complex_samples));
    const bool grey = has_photometric && photometric == PHOTOMETRIC_MINISBLACK;
    const bool rgb = has_photometric && photometric == PHOTOMETRIC_RGB;
    if (format == SAMPLEFORMAT_IEEEFP) {
        // Single floats as grey, RGB or RGBA, and double grey, read as 0 to 1.
        if (bits != 32 && bits != 64)
            return refuse(why, load_reason_text(load_reason::float_samples, {std::to_string(bits)}));
        const bool single = bits == 32 && ((grey && samples == 1) || (rgb && (samples == 3 || samples == 4)));
        const bool double_grey = bits == 64 && grey && samples == 1;
        if (!(single || double_grey) || !alpha_only)
            return refuse(why, load_reason_text(load_reason::undecodable));
        return true;
    }
    // 32-bit whole numbers in colour: its reader makes no picture of them
    // (only of grey).
    if (bits == 32 && samples > 1)
        return refuse(why, load_reason_text(load_reason::undecodable));
    // Premultiplied or unnamed extra samples, and white-is-zero grey beyond
    // 8 bits (FreeImage inverts the palette of 8 bits and fewer only).
    if (!alpha_only || (has_photometric && photometric == PHOTOMETRIC_MINISWHITE && bits > 8))
        return refuse(why, load_reason_text(load_reason::undecodable));
    return true;
}

} // namespace kiv
