#include "kiv/io/format_coverage.h"
#include "kiv/io/format_coverage_detail.h"
#include "kiv/io/picture_limits.h"
#include "kiv/io/tiff_memory.h"
#include "kiv/base/load_reasons.h"
#include <tiffio.h>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace kiv {

namespace {

using namespace coverage;

bool tga_covers(const unsigned char* p, std::size_t size, std::string& why)
{
    if (size < 18)
        return refuse(why, load_reason::picture_cut_short);
    const unsigned type = p[2];
    const std::uint64_t map_bytes = p[1] == 1 ? std::uint64_t(le16(p + 5)) * ((p[7] + 7u) / 8u) : 0;
    const std::uint64_t start = 18 + p[0] + map_bytes;
    const std::uint64_t pixels = std::uint64_t(le16(p + 12)) * le16(p + 14);
    const std::uint64_t pixel_bytes = (p[16] + 7u) / 8u;
    if (pixels == 0 || pixel_bytes == 0)
        return refuse(why, load_reason::no_picture_size);
    if (start > size)
        return refuse(why, load_reason::picture_cut_short);
    if (type >= 9 && type <= 11)
        return tga_runs_cover(p, size, start, pixels, pixel_bytes, why);
    const std::uint64_t needed = type >= 1 && type <= 3 ? pixels * pixel_bytes : 0;
    if (needed > size - start)
        return refuse(why, load_reason::picture_cut_short);
    return true;
}

bool bmp_covers(const unsigned char* p, std::size_t size, std::string& why)
{
    if (size < 26)
        return refuse(why, load_reason::picture_cut_short);
    const std::uint32_t info = le32(p + 14);
    std::int64_t width = 0, height = 0;
    std::uint32_t bits = 0, compression = 0;
    if (info == 12) {
        width = le16(p + 18);
        height = le16(p + 20);
        bits = le16(p + 24);
    } else if (info >= 40 && size >= 34) {
        width = std::int32_t(le32(p + 18));
        height = std::int32_t(le32(p + 22));
        bits = le16(p + 28);
        compression = le32(p + 30);
    } else {
        return true; // a layout this check does not know: FreeImage decides
    }
    height = std::llabs(height);
    if (width <= 0 || height <= 0 || bits == 0)
        return refuse(why, load_reason::no_picture_size);
    // Only plain rows (BI_RGB, BI_BITFIELDS) have a size known from the header.
    if (compression != 0 && compression != 3)
        return true;
    const std::uint64_t stride = (std::uint64_t(width) * bits + 31) / 32 * 4;
    std::uint64_t start = le32(p + 10);
    if (start < 14 + info || start > size)
        start = 14 + info;
    if (start > size || stride * std::uint64_t(height) > size - start)
        return refuse(why, load_reason::picture_cut_short);
    return true;
}

// WBMP sizes are multi-byte integers: 7 bits a byte, high bit set on all but the last.
bool wbmp_number(const unsigned char* p, std::size_t size, std::size_t& at, std::uint64_t& value)
{
    value = 0;
    for (int i = 0; i < 5 && at < size; ++i) {
        const unsigned char c = p[at++];
        value = value << 7 | (c & 0x7f);
        if (!(c & 0x80))
            return true;
    }
    return false;
}

bool wbmp_covers(const unsigned char* p, std::size_t size, std::string& why)
{
    std::size_t at = 0;
    std::uint64_t type = 0, width = 0, height = 0;
    if (!wbmp_number(p, size, at, type) || type != 0 || at >= size)
        return refuse(why, load_reason::header_damaged);
    ++at; // fixed header byte
    if (!wbmp_number(p, size, at, width) || !wbmp_number(p, size, at, height) || width == 0 || height == 0)
        return refuse(why, load_reason::header_damaged);
    if ((width + 7) / 8 * height > size - at)
        return refuse(why, load_reason::picture_cut_short);
    return true;
}

// libtiff reads on without a tag whose count, type or value no writer
// stores, saying only that it ignored it: the entries at the end of a
// directory that is the end of a file still being written are zeros, and a
// predictor or the like left out shows another picture. (A tag whose data
// lies past the file's end is told as a file cut short.)
int note_tag_ignored(TIFF*, void* ignored, const char*, const char* format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format ? format : "", arguments);
    if (std::strstr(text, "; tag ignored") && !std::strstr(text, "IO error during reading of"))
        *static_cast<bool*>(ignored) = true;
    return 0; // told as every warning is
}

struct open_options_free {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

// Every strip or tile of the first picture lies inside the file: libtiff
// makes up byte counts that run past the end when a file was cut, and
// FreeImage then decodes whatever it finds there. A picture larger than any
// photo is refused for its size first: the data of such a picture never
// covers it, and that is not why it is refused. A directory whose tags
// libtiff ignored, or that places a unit in the file's header (its offsets
// zeros), inside data another unit needs or inside the directory (an offset
// whose last bytes are zeros), is damaged.
bool tiff_covers(const unsigned char* p, std::size_t size, std::string& why)
{
    tiff_memory m{p, toff_t(size)};
    bool tag_ignored = false;
    const std::unique_ptr<TIFFOpenOptions, open_options_free> options(TIFFOpenOptionsAlloc());
    if (options)
        TIFFOpenOptionsSetWarningHandlerExtR(options.get(), note_tag_ignored, &tag_ignored);
    // Through reads: only the directory is read.
    TIFF* t = open_tiff_in_memory(m, "memory", "rm", options.get());
    if (!t)
        return true; // FreeImage gives its own answer
    if (tag_ignored) {
        TIFFClose(t);
        return refuse(why, load_reason::header_damaged);
    }
    std::uint32_t width = 0, height = 0, tile_width = 0, tile_height = 0;
    std::uint16_t samples = 1, bits = 1;
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    const int pixel_bytes = int(std::max<std::int64_t>(1, (std::int64_t(samples) * bits + 7) / 8));
    // A tile far larger than its picture is refused before a reader allocates one.
    if (TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) && TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height) &&
        (!picture_fits(width, height, pixel_bytes, why) ||
         (TIFFIsTiled(t) && TIFFGetField(t, TIFFTAG_TILEWIDTH, &tile_width) &&
          TIFFGetField(t, TIFFTAG_TILELENGTH, &tile_height) &&
          !tiles_fit(tile_width, tile_height, width, height, pixel_bytes, why)))) {
        TIFFClose(t);
        return false;
    }
    // A unit without data in a file that goes on is not a file cut short:
    // its writer left the unit out, and the reason says so.
    const bool tiled = TIFFIsTiled(t) != 0;
    const uint64_t header = TIFFIsBigTIFF(t) ? 16 : 8;
    bool covered = true, empty = false, in_header = false;
    const uint32_t count = TIFFNumberOfStrips(t) > 0 && !tiled ? TIFFNumberOfStrips(t) : TIFFNumberOfTiles(t);
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    // The rows of a strip, the last of each plane fewer.
    std::uint32_t rows_per_strip = 0;
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
    rows_per_strip = std::max<std::uint32_t>(1, std::min(rows_per_strip, height));
    const std::uint64_t strips_per_plane = std::max<std::uint64_t>(1, (std::uint64_t(height) + rows_per_strip - 1) / rows_per_strip);
    const std::uint64_t tile_bytes = tiled ? TIFFTileSize64(t) : 0;
    std::vector<tiff_unit> units;
    units.reserve(count);
    for (uint32_t i = 0; covered && i < count; ++i) {
        int error = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(t, i, &error);
        const uint64_t bytes = error ? 0 : TIFFGetStrileByteCountWithErr(t, i, &error);
        empty = !error && bytes == 0 && offset <= size;
        in_header = !error && bytes > 0 && offset < header;
        covered = !error && bytes > 0 && !in_header && offset <= size && bytes <= size - offset;
        const std::uint64_t first_row = i % strips_per_plane * rows_per_strip;
        const std::uint64_t rows = std::min<std::uint64_t>(rows_per_strip, height - std::min<std::uint64_t>(height, first_row));
        const std::uint64_t decoded = tiled ? tile_bytes : TIFFVStripSize64(t, std::uint32_t(rows));
        units.push_back({offset, bytes, decoded});
    }
    const uint64_t directory = TIFFCurrentDirOffset(t);
    TIFFClose(t);
    if (covered && !tiff_units_apart(p, size, directory, std::move(units), compression))
        return refuse(why, load_reason::header_damaged);
    if (!covered)
        why = empty       ? unit_without_data(tiled)
              : in_header ? load_reason_sentence(load_reason::header_damaged)
                          : load_reason_sentence(load_reason::picture_cut_short);
    return covered;
}

} // namespace

bool format_data_covers_picture(FREE_IMAGE_FORMAT fif, const unsigned char* data, std::size_t size,
                                std::string& why)
{
    switch (fif) {
    case FIF_TARGA: return tga_covers(data, size, why);
    case FIF_BMP: return bmp_covers(data, size, why);
    case FIF_WBMP: return wbmp_covers(data, size, why);
    case FIF_TIFF: return tiff_covers(data, size, why);
    case FIF_PCX: return pcx_covers(data, size, why);
    case FIF_WEBP: return webp_covers(data, size, why);
    case FIF_J2K: case FIF_JP2: return jpeg2000_covers(data, size, why);
    case FIF_PSD: return psd_covers(data, size, why);
    case FIF_PBM: case FIF_PBMRAW: case FIF_PGM: case FIF_PGMRAW: case FIF_PPM: case FIF_PPMRAW:
        return netpbm_covers(data, size, why);
    default: return true;
    }
}

} // namespace kiv
