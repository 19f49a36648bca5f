#include "kiv/io/tiff_inflate.h"
#include <libdeflate.h>
#include <zlib.h>
#include <algorithm>
#include <new>

namespace kiv {

namespace {

// zlib counts in 32 bits: the stream and the unit are handed over in pieces.
constexpr std::size_t piece = std::size_t(1) << 30;

// What the stream decoded to past the unit so far.
std::size_t beyond_unit(const z_stream& z, std::size_t bytes)
{
    const std::size_t out = std::size_t(z.total_out);
    return out > bytes ? out - bytes : 0;
}

// out null: the unit's bytes are counted, not kept.
inflate_result inflate_with_zlib(const unsigned char* in, std::size_t n, unsigned char* out, std::size_t bytes,
                                 std::size_t allowed)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw std::bad_alloc();
    // What the stream holds past the unit is decoded here and dropped.
    unsigned char past[4096];
    bool full = false; // the unit is full, the stream decoded into `past`
    std::size_t given = 0, filled = 0;
    inflate_result result = inflate_result::damaged;
    for (;;) {
        if (z.avail_in == 0 && given < n) {
            z.next_in = const_cast<unsigned char*>(in + given);
            z.avail_in = uInt(std::min(piece, n - given));
            given += z.avail_in;
        }
        if (z.avail_out == 0) {
            full = filled == bytes;
            z.next_out = full || !out ? past : out + filled;
            z.avail_out = uInt(full ? sizeof past : std::min(out ? piece : sizeof past, bytes - filled));
            filled += full ? 0 : z.avail_out;
        }
        const int r = ::inflate(&z, Z_NO_FLUSH);
        // More than a writer stores past a unit: not read further.
        if (beyond_unit(z, bytes) > allowed) {
            result = inflate_result::overruns;
            break;
        }
        if (r == Z_OK)
            continue;
        if (r == Z_STREAM_END) {
            // Its checksum held: whole when it filled the unit.
            if (full || (filled == bytes && z.avail_out == 0))
                result = inflate_result::whole;
            break;
        }
        if (r == Z_BUF_ERROR) {
            if (z.avail_in == 0 && given == n)
                break; // it goes on past the unit's data
            if (z.avail_in == 0 || z.avail_out == 0)
                continue; // a piece ran out: the next one
            break;
        }
        if (r == Z_MEM_ERROR) {
            inflateEnd(&z);
            throw std::bad_alloc();
        }
        break; // Z_DATA_ERROR (bad data, a checksum that fails), Z_NEED_DICT
    }
    inflateEnd(&z);
    return result;
}

} // namespace

unit_inflater::unit_inflater() : fast_(libdeflate_alloc_decompressor())
{
    if (!fast_)
        throw std::bad_alloc();
}

unit_inflater::~unit_inflater()
{
    libdeflate_free_decompressor(fast_);
}

inflate_result unit_inflater::inflate(const unsigned char* in, std::size_t n, unsigned char* out, std::size_t bytes,
                                      std::size_t beyond)
{
    std::size_t used = 0, written = 0;
    const libdeflate_result r = libdeflate_zlib_decompress_ex(fast_, in, n, out, bytes, &used, &written);
    if (r == LIBDEFLATE_SUCCESS)
        return written == bytes ? inflate_result::whole : inflate_result::damaged;
    // A stream holding more than the unit (some writers store the last strip
    // whole), or one libdeflate cannot finish: zlib reads it to its end.
    return inflate_with_zlib(in, n, out, bytes, beyond);
}

inflate_result unit_inflater::ends(const unsigned char* in, std::size_t n, std::size_t bytes, std::size_t beyond)
{
    return inflate_with_zlib(in, n, nullptr, bytes, beyond);
}

inflate_result unit_inflater::inflate_past(const unsigned char* in, std::size_t n, unsigned char* out,
                                           std::size_t bytes, std::size_t beyond)
{
    return inflate_with_zlib(in, n, out, bytes, beyond);
}

} // namespace kiv
