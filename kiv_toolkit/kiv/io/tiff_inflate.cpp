#include "kiv/io/tiff_inflate.h"
#include <libdeflate.h>
#include <zlib.h>
#include <algorithm>
#include <new>

namespace kiv {

namespace {

// zlib counts in 32 bits: the stream and the unit are handed over in pieces.
constexpr std::size_t piece = std::size_t(1) << 30;

inflate_result inflate_with_zlib(const unsigned char* in, std::size_t n, unsigned char* out, std::size_t bytes)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw std::bad_alloc();
    std::size_t given = 0, filled = 0;
    inflate_result result = inflate_result::damaged;
    for (;;) {
        if (z.avail_in == 0 && given < n) {
            z.next_in = const_cast<unsigned char*>(in + given);
            z.avail_in = uInt(std::min(piece, n - given));
            given += z.avail_in;
        }
        if (z.avail_out == 0) {
            if (filled == bytes) {
                result = inflate_result::whole;
                break;
            }
            z.next_out = out + filled;
            z.avail_out = uInt(std::min(piece, bytes - filled));
            filled += z.avail_out;
        }
        const int r = ::inflate(&z, Z_NO_FLUSH);
        if (r == Z_OK)
            continue;
        if (r == Z_STREAM_END) {
            // Whole only when it ended with the unit's last byte.
            result = z.avail_out == 0 && filled == bytes ? inflate_result::whole : inflate_result::cut_short;
            break;
        }
        if (r == Z_BUF_ERROR) {
            if (z.avail_in == 0 && given == n) {
                result = inflate_result::cut_short; // it wants more than the unit's data
                break;
            }
            if (z.avail_in == 0 || z.avail_out == 0)
                continue; // a piece ran out: the next one
            break;
        }
        if (r == Z_MEM_ERROR) {
            inflateEnd(&z);
            throw std::bad_alloc();
        }
        break; // Z_DATA_ERROR, Z_NEED_DICT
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

inflate_result unit_inflater::inflate(const unsigned char* in, std::size_t n, unsigned char* out, std::size_t bytes)
{
    std::size_t used = 0, written = 0;
    const libdeflate_result r = libdeflate_zlib_decompress_ex(fast_, in, n, out, bytes, &used, &written);
    if (r == LIBDEFLATE_SUCCESS)
        return written == bytes ? inflate_result::whole : inflate_result::cut_short;
    // A stream holding more than the unit (some writers pad the last strip),
    // or one libdeflate cannot finish: zlib says which part holds.
    return inflate_with_zlib(in, n, out, bytes);
}

} // namespace kiv
