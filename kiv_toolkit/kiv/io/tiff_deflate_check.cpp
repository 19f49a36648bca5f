#include "kiv/io/tiff_deflate_check.h"
#include "kiv/io/picture_limits.h"
#include "kiv/io/tiff_inflate.h"
#include "kiv/io/tiff_memory.h"
#include <libdeflate.h>
#include <tiffio.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace kiv {

namespace {

struct decompressor_free {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// Whether libtiff's reading of the stream into `bytes` bytes holds what zlib
// reads: run with the room filled with zeros, then with ones, so that no
// byte libdeflate left can pass for one it wrote.
bool read_whole(libdeflate_decompressor* fast, unit_inflater& exact, const unsigned char* in, std::size_t n,
                std::size_t bytes, std::vector<unsigned char>& room, std::vector<unsigned char>& whole)
{
    room.assign(bytes, 0);
    const libdeflate_result r = libdeflate_zlib_decompress(fast, in, n, room.data(), bytes, nullptr);
    if (r != LIBDEFLATE_INSUFFICIENT_SPACE)
        return true; // read whole, or refused by libtiff itself
    whole.resize(bytes);
    if (exact.inflate(in, n, whole.data(), bytes) != inflate_result::whole || room != whole)
        return false;
    room.assign(bytes, 0xff);
    libdeflate_zlib_decompress(fast, in, n, room.data(), bytes, nullptr);
    return room == whole;
}

} // namespace

bool tiff_deflate_units_read_whole(const unsigned char* data, std::size_t size, std::string& why)
{
    tiff_memory m{data, toff_t(size)};
    TIFF* t = open_tiff_in_memory(m, "memory", "rm");
    if (!t)
        return true;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    std::uint32_t width = 0, height = 0;
    bool whole = true;
    if ((compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE) &&
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) && TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height) && height > 0) {
        std::unique_ptr<libdeflate_decompressor, decompressor_free> fast(libdeflate_alloc_decompressor());
        unit_inflater exact;
        std::vector<unsigned char> room, picture;
        const bool tiled = TIFFIsTiled(t) != 0;
        std::uint32_t rows = height;
        TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rows);
        rows = std::max<std::uint32_t>(1, std::min(rows, height));
        const std::uint32_t per_plane = (height + rows - 1) / rows;
        const std::uint32_t units = tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
        // (The other checks have bounded the tiles and the picture's size.)
        for (std::uint32_t u = 0; whole && fast && u < units; ++u) {
            int error = 0;
            const std::uint64_t offset = TIFFGetStrileOffsetWithErr(t, u, &error);
            const std::uint64_t count = error ? 0 : TIFFGetStrileByteCountWithErr(t, u, &error);
            if (error || count == 0 || offset > size || count > size - offset)
                continue;
            // libtiff's room for a strip: the last one of a plane holds the rows left.
            const std::uint32_t top = (u % per_plane) * rows;
            const std::uint64_t bytes = tiled ? TIFFTileSize64(t) : TIFFVStripSize64(t, std::min(rows, height - top));
            if (bytes == 0 || bytes > (std::uint64_t(1) << 32))
                continue;
            whole = read_whole(fast.get(), exact, data + offset, std::size_t(count), std::size_t(bytes), room,
                               picture);
        }
    }
    TIFFClose(t);
    if (!whole)
        why = "A strip or tile of its picture decodes to more data than it holds, and a picture stored this way "
              "cannot be read whole.";
    return whole;
}

} // namespace kiv
