/*
 * Writes and reads PNG images held in memory, with libdeflate compressing on the way out and
 * libspng decoding on the way in. Encoding filters all rows into one buffer, compresses that in a
 * single call, and then assembles signature, header, optional colour profile, data and end chunks
 * in the order PNG requires. The file variant encodes completely before it touches the disk.
 * Decoding reads the header and transparency first, sizes the output from them, and only then
 * decodes the pixels. The two directions share the chunk helpers' format rules but no mutable
 * state.
 */
#include "kiv/fpng.h"
#include <QSaveFile>
#include <QString>
#include <libdeflate.h>
#include <spng.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <emmintrin.h>

namespace kiv {
namespace fpng {

namespace {

// The fast mode filters every row with "Up" (one
// subtraction per byte) and uses libdeflate's quickest level; the slower mode
// picks the best of the five filters per row and compresses harder.
constexpr int fast_level = 1;
constexpr int slow_level = 9;

// PNG allows at most 2^31 - 1 for sizes and chunk lengths.
constexpr std::uint32_t png_max = 0x7fffffffu;
// Long outputs are split into IDAT chunks of this many bytes.
constexpr std::size_t idat_chunk = std::size_t(1) << 30;

// Limits for ancillary chunks of files we decode: no profile or text chunk of
// a damaged or hostile file may make us allocate without bound.
constexpr std::size_t chunk_size_limit = std::size_t(64) << 20;
constexpr std::size_t chunk_cache_limit = std::size_t(256) << 20;

// With this and spng_deleter below, the library contexts are released on every early return.
struct compressor_deleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using compressor_ptr = std::unique_ptr<libdeflate_compressor, compressor_deleter>;

struct spng_deleter {
    void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

// PNG stores integers with the most significant byte first: 640 is written as 0, 0, 2, 128.
void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    const std::uint8_t b[4] = {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
    out.insert(out.end(), b, b + 4);
}

// Appends one chunk: length, type, data, checksum. The length counts the data alone, while the
// checksum covers type and data, hence size + 4. The size must not exceed png_max; callers see to
// that. data may be null when size is 0.
void put_chunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data, std::size_t size)
{
    put_be32(out, static_cast<std::uint32_t>(size));
    // Kept as an index, not a pointer, because the inserts below may move the vector's storage.
    const std::size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    if (size > 0)
        out.insert(out.end(), data, data + size);
    put_be32(out, libdeflate_crc32(0, out.data() + type_at, size + 4));
}

// Filters of the PNG specification; a is the byte to the left (same channel),
// b above, c above-left.
inline std::uint8_t paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    // Ties must go to a, then b, then c, because a decoder repeats the same choice. With a = 10, b
    // = 20, c = 15 the estimate p is 15, the distances are 5, 5 and 0, and c is taken.
    if (pa <= pb && pa <= pc)
        return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Writes n filtered bytes to out, without the type byte that precedes them in the stream.
// Differences are taken between unfiltered bytes and wrap modulo 256 (3 - 5 gives 254), which the
// decoder's addition undoes. Bytes left of the first pixel count as 0. prev must have n readable
// bytes even for the top row, so the caller passes a row of zeros there.
void filter_row(int type, const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, std::size_t bpp,
                std::uint8_t* out)
{
    switch (type) {
    case 0: std::memcpy(out, cur, n); break;
    case 1:
        for (std::size_t i = 0; i < n; ++i)
            out[i] = std::uint8_t(cur[i] - (i >= bpp ? cur[i - bpp] : 0));
        break;
    case 2: {
        // The fast mode's only filter: 16 bytes at a time, unaligned rows.
        std::size_t i = 0;
        for (; i + 16 <= n; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi8(a, b));
        }
        // The remainder that fills no whole block: for n = 50 the loop above handles 48 bytes and
        // this one the last 2.
        for (; i < n; ++i)
            out[i] = std::uint8_t(cur[i] - prev[i]);
        break;
    }
    case 3:
        // The sum is formed as int, so it keeps its ninth bit: 200 and 100 average to 150. Added
        // as bytes it would wrap.
        for (std::size_t i = 0; i < n; ++i)
            out[i] = std::uint8_t(cur[i] - ((int(i >= bpp ? cur[i - bpp] : 0) + int(prev[i])) >> 1));
        break;
    // Type 4, Paeth.
    default:
        for (std::size_t i = 0; i < n; ++i) {
            const int a = i >= bpp ? cur[i - bpp] : 0;
            const int c = i >= bpp ? prev[i - bpp] : 0;
            out[i] = std::uint8_t(cur[i] - paeth(a, prev[i], c));
        }
        break;
    }
}

// The usual heuristic: the filtered row whose bytes, read as signed values,
// have the smallest sum of magnitudes tends to compress best.
std::uint64_t row_cost(const std::uint8_t* row, std::size_t n)
{
    // A byte of 255 counts as 1 and one of 128 as 128, so small steps down are as cheap as small
    // steps up.
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += static_cast<std::uint64_t>(std::abs(static_cast<int>(static_cast<std::int8_t>(row[i]))));
    return sum;
}

// Takes tightly packed 8-bit RGB or RGBA rows, with no stride. out is emptied first and filled
// only at the very end, so a false return leaves it empty. The profile is optional; an empty view
// writes no iCCP chunk.
bool encode(const void* pImage, std::uint32_t w, std::uint32_t h, std::uint32_t num_chans,
            std::vector<std::uint8_t>& out, std::uint32_t flags, icc_profile_view icc)
{
    out.clear();
    if (!pImage || w == 0 || h == 0 || w > png_max || h > png_max || (num_chans != 3 && num_chans != 4))
        return false;
    const bool slower = (flags & FPNG_ENCODE_SLOWER) != 0;
    const std::size_t bpp = num_chans;
    const std::uint64_t row_bytes = std::uint64_t(w) * bpp;
    // One extra byte per row for the filter type: 100 RGBA pixels take 401 bytes.
    const std::uint64_t filtered_row = row_bytes + 1;
    // Dividing instead of multiplying keeps the test itself from overflowing; past this point
    // filtered_row * h fits in size_t.
    if (filtered_row > std::numeric_limits<std::size_t>::max() / h)
        return false;
    const std::size_t filtered_bytes = static_cast<std::size_t>(filtered_row * h);
    const auto* pixels = static_cast<const std::uint8_t*>(pImage);

    // nothrow turns a failed allocation into a false return instead of an exception.
    std::unique_ptr<std::uint8_t[]> filtered(new (std::nothrow) std::uint8_t[filtered_bytes]);
    if (!filtered)
        return false;
    // Stands in for the row above the first one, which PNG defines as zero. The trailing () is
    // what clears it.
    std::unique_ptr<std::uint8_t[]> zero_row(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(row_bytes)]());
    std::unique_ptr<std::uint8_t[]> trial;
    if (slower)
        trial.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(row_bytes)]);
    if (!zero_row || (slower && !trial))
        return false;

    for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* cur = pixels + y * static_cast<std::size_t>(row_bytes);
        const std::uint8_t* prev = y > 0 ? cur - static_cast<std::size_t>(row_bytes) : zero_row.get();
        std::uint8_t* dst = filtered.get() + y * static_cast<std::size_t>(filtered_row);
        const std::size_t n = static_cast<std::size_t>(row_bytes);
        if (!slower) {
            // "Up" on the top row would subtract zeros and change nothing, so that row is stored
            // with type 0.
            const int type = y > 0 ? 2 : 0;
            dst[0] = static_cast<std::uint8_t>(type);
            filter_row(type, cur, prev, n, bpp, dst + 1);
            continue;
        }
        // dst holds the best candidate so far, starting with the unfiltered row. The others are
        // tried in a separate buffer and copied over only when strictly cheaper, so a tie keeps
        // the lower filter number.
        int best = 0;
        filter_row(0, cur, prev, n, bpp, dst + 1);
        std::uint64_t best_cost = row_cost(dst + 1, n);
        for (int type = 1; type <= 4; ++type) {
            filter_row(type, cur, prev, n, bpp, trial.get());
            const std::uint64_t cost = row_cost(trial.get(), n);
            if (cost < best_cost) {
                best_cost = cost;
                best = type;
                std::memcpy(dst + 1, trial.get(), n);
            }
        }
        dst[0] = static_cast<std::uint8_t>(best);
    }

    compressor_ptr compressor(libdeflate_alloc_compressor(slower ? slow_level : fast_level));
    if (!compressor)
        return false;
    // With an output buffer of this size the compressor has room even for data that does not
    // shrink.
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), filtered_bytes);
    std::unique_ptr<std::uint8_t[]> compressed(new (std::nothrow) std::uint8_t[bound]);
    if (!compressed)
        return false;
    const std::size_t compressed_bytes =
        libdeflate_zlib_compress(compressor.get(), filtered.get(), filtered_bytes, compressed.get(), bound);
    // Released before out is allocated, so the filtered pixels and the finished file are not in
    // memory together.
    filtered.reset();
    if (compressed_bytes == 0)
        return false;

    std::vector<std::uint8_t> icc_chunk;
    if (icc.data && icc.size > 0) {
        static const char name[] = "ICC profile";
        const std::size_t icc_bound = libdeflate_zlib_compress_bound(compressor.get(), icc.size);
        // sizeof(name) is 12 as it counts the NUL, so the method byte lies at index 12 and the
        // stream starts at 13. The chunk is cut to its real length once the stream's size is
        // known.
        icc_chunk.resize(sizeof(name) + 1 + icc_bound); // name, its NUL, method 0, zlib stream
        std::memcpy(icc_chunk.data(), name, sizeof(name));
        icc_chunk[sizeof(name)] = 0;
        const std::size_t n = libdeflate_zlib_compress(compressor.get(), icc.data, icc.size,
                                                       icc_chunk.data() + sizeof(name) + 1, icc_bound);
        if (n == 0 || sizeof(name) + 1 + n > png_max)
            return false;
        icc_chunk.resize(sizeof(name) + 1 + n);
    }

    try {
        const std::size_t chunks = (compressed_bytes + idat_chunk - 1) / idat_chunk;
        // Exact final size, so the vector allocates once: 8 for the signature, 25 for IHDR (13 of
        // data plus 12), and 12 bytes of length, type and checksum around each other chunk.
        out.reserve(8 + 25 + (icc_chunk.empty() ? 0 : icc_chunk.size() + 12) + compressed_bytes + 12 * chunks + 12);
        static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        out.insert(out.end(), signature, signature + 8);
        std::uint8_t ihdr[13];
        const std::uint32_t dims[2] = {w, h};
        for (int i = 0; i < 2; ++i)
            for (int b = 0; b < 4; ++b)
                ihdr[i * 4 + b] = std::uint8_t(dims[i] >> (24 - 8 * b));
        ihdr[8] = 8;                         // bits per channel
        ihdr[9] = num_chans == 4 ? 6 : 2;    // RGBA or RGB
        ihdr[10] = ihdr[11] = ihdr[12] = 0;  // deflate, adaptive filters, no interlace
        put_chunk(out, "IHDR", ihdr, sizeof(ihdr));
        if (!icc_chunk.empty())
            put_chunk(out, "iCCP", icc_chunk.data(), icc_chunk.size());
        // Decoders join the data of consecutive IDAT chunks, so a cut may fall anywhere in the
        // stream. An output of 2.5 GiB gives chunks of 1, 1 and 0.5 GiB.
        for (std::size_t at = 0; at < compressed_bytes; at += idat_chunk)
            put_chunk(out, "IDAT", compressed.get() + at, std::min(idat_chunk, compressed_bytes - at));
        put_chunk(out, "IEND", nullptr, 0);
    } catch (const std::bad_alloc&) {
        out.clear();
        // clear() alone would keep the reserved memory.
        out.shrink_to_fit();
        return false;
    }
    return true;
}

} // namespace

bool fpng_encode_image_to_memory(const void* pImage, std::uint32_t w, std::uint32_t h, std::uint32_t num_chans,
                                 std::vector<std::uint8_t>& out_buf, std::uint32_t flags, icc_profile_view icc)
{
    return encode(pImage, w, h, num_chans, out_buf, flags, icc);
}

// The name is taken as UTF-8. QSaveFile writes to a temporary file and replaces the target in
// commit(), so a failure on the way leaves an existing file as it was.
bool fpng_encode_image_to_file(const char* pFilename, const void* pImage, std::uint32_t w, std::uint32_t h,
                               std::uint32_t num_chans, std::uint32_t flags, icc_profile_view icc)
{
    if (!pFilename || !*pFilename)
        return false;
    std::vector<std::uint8_t> png;
    if (!encode(pImage, w, h, num_chans, png, flags, icc))
        return false;
    QSaveFile file(QString::fromUtf8(pFilename));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto* bytes = reinterpret_cast<const char*>(png.data());
    std::size_t left = png.size();
    // write() may accept fewer bytes than offered, so the loop advances by what was really taken.
    while (left > 0) {
        const qint64 written = file.write(bytes, static_cast<qint64>(std::min<std::size_t>(left, 1u << 30)));
        if (written <= 0) {
            file.cancelWriting();
            return false;
        }
        bytes += written;
        left -= static_cast<std::size_t>(written);
    }
    return file.commit();
}

// Fills out with packed 8-bit pixels of desired_channels each, whatever the file's own format.
// Width, height and channels_in_file are set once the header is read and keep their values if a
// later step fails; out is then empty.
int fpng_decode_memory(const void* pImage, std::size_t image_size, std::vector<std::uint8_t>& out,
                       std::uint32_t& width, std::uint32_t& height, std::uint32_t& channels_in_file,
                       std::uint32_t desired_channels, std::vector<std::uint8_t>* icc_profile)
{
    width = height = channels_in_file = 0;
    out.clear();
    if (icc_profile)
        icc_profile->clear();
    if (!pImage || image_size == 0 || (desired_channels != 3 && desired_channels != 4))
        return FPNG_DECODE_INVALID_ARG;
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (image_size < 8 || std::memcmp(pImage, signature, 8) != 0)
        return FPNG_DECODE_FAILED_NOT_PNG;

    std::unique_ptr<spng_ctx, spng_deleter> ctx(spng_ctx_new(0));
    if (!ctx)
        return FPNG_DECODE_FAILED;
    // The limits must be in place before the first spng_get call, which starts reading chunks.
    spng_set_chunk_limits(ctx.get(), chunk_size_limit, chunk_cache_limit);
    if (spng_set_png_buffer(ctx.get(), pImage, image_size) != 0)
        return FPNG_DECODE_FAILED;
    spng_ihdr ihdr{};
    if (spng_get_ihdr(ctx.get(), &ihdr) != 0)
        return FPNG_DECODE_FAILED;
    width = ihdr.width;
    height = ihdr.height;
    spng_trns trns{};
    // A non-zero result here usually just means that the file has no tRNS chunk, so it is not
    // treated as a failure.
    const bool has_trns = spng_get_trns(ctx.get(), &trns) == 0;
    // Describes the file, not the output: a palette image with tRNS reports 4 even when 3 channels
    // were asked for.
    switch (ihdr.color_type) {
    case SPNG_COLOR_TYPE_GRAYSCALE: channels_in_file = has_trns ? 2 : 1; break;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: channels_in_file = 2; break;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: channels_in_file = 4; break;
    default: channels_in_file = has_trns ? 4 : 3; break; // truecolour, indexed
    }

    const int format = desired_channels == 4 ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
    std::size_t bytes = 0;
    if (spng_decoded_image_size(ctx.get(), format, &bytes) != 0)
        return FPNG_DECODE_FAILED;
    // The size comes from the file's header, so a huge image ends in an error code here instead of
    // an exception.
    try {
        out.resize(bytes);
    } catch (const std::bad_alloc&) {
        out.clear();
        return FPNG_DECODE_FAILED_DIMENSIONS_TOO_LARGE;
    } catch (const std::length_error&) {
        out.clear();
        return FPNG_DECODE_FAILED_DIMENSIONS_TOO_LARGE;
    }
    // tRNS is turned into alpha only for four-channel output; with three channels there is nowhere
    // to put it.
    if (spng_decode_image(ctx.get(), out.data(), bytes, format, desired_channels == 4 ? SPNG_DECODE_TRNS : 0) != 0) {
        out.clear();
        out.shrink_to_fit();
        return FPNG_DECODE_FAILED;
    }
    // A missing profile is no error and leaves the vector empty. The bytes belong to the context,
    // so they are copied before it is freed.
    if (icc_profile) {
        spng_iccp iccp{};
        if (spng_get_iccp(ctx.get(), &iccp) == 0 && iccp.profile && iccp.profile_len > 0)
            icc_profile->assign(reinterpret_cast<const std::uint8_t*>(iccp.profile),
                                reinterpret_cast<const std::uint8_t*>(iccp.profile) + iccp.profile_len);
    }
    return FPNG_DECODE_SUCCESS;
}

std::vector<std::uint8_t> read_png_icc_profile(const void* png, std::size_t size)
{
    std::vector<std::uint8_t> profile;
    if (!png || size < 8)
        return profile;
    std::unique_ptr<spng_ctx, spng_deleter> ctx(spng_ctx_new(0));
    if (!ctx)
        return profile;
    spng_set_chunk_limits(ctx.get(), chunk_size_limit, chunk_cache_limit);
    spng_iccp iccp{};
    // The order matters: the buffer must be set before the profile is asked for, and iccp is
    // looked at only when that succeeded. No pixels are decoded.
    if (spng_set_png_buffer(ctx.get(), png, size) == 0 && spng_get_iccp(ctx.get(), &iccp) == 0 && iccp.profile &&
        iccp.profile_len > 0)
        profile.assign(reinterpret_cast<const std::uint8_t*>(iccp.profile),
                       reinterpret_cast<const std::uint8_t*>(iccp.profile) + iccp.profile_len);
    return profile;
}

} // namespace fpng
} // namespace kiv
