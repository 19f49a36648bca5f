#include "kiv/io/fpng.h"
#include "kiv/simd/pixel_byte_order.h"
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
#include <sys/mman.h>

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
constexpr std::size_t idat_chunk = std::size_t(8) << 20;

// Limits for ancillary chunks of files we decode: no profile or text chunk of
// a damaged or hostile file may make us allocate without bound.
constexpr std::size_t chunk_size_limit = std::size_t(64) << 20;
constexpr std::size_t chunk_cache_limit = std::size_t(256) << 20;

struct compressor_deleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using compressor_ptr = std::unique_ptr<libdeflate_compressor, compressor_deleter>;

struct spng_deleter {
    void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

void write_be32(std::uint8_t* at, std::uint32_t v)
{
    at[0] = std::uint8_t(v >> 24);
    at[1] = std::uint8_t(v >> 16);
    at[2] = std::uint8_t(v >> 8);
    at[3] = std::uint8_t(v);
}

// Writes a chunk whose data already lies at at + 8; returns the bytes used.
std::size_t finish_chunk(std::uint8_t* at, const char type[4], std::size_t size)
{
    write_be32(at, static_cast<std::uint32_t>(size));
    std::memcpy(at + 4, type, 4);
    write_be32(at + 8 + size, libdeflate_crc32(0, at + 4, size + 4));
    return size + 12;
}

// Large scratch blocks: page faults dominate the cost of touching fresh
// memory, so ask for transparent huge pages where the kernel offers them.
std::uint8_t* big_block(std::size_t bytes)
{
    constexpr std::size_t huge = std::size_t(2) << 20;
    if (bytes < 2 * huge)
        return static_cast<std::uint8_t*>(std::malloc(bytes));
    const std::size_t rounded = (bytes + huge - 1) / huge * huge;
    void* block = std::aligned_alloc(huge, rounded);
    if (block)
        madvise(block, rounded, MADV_HUGEPAGE);
    return static_cast<std::uint8_t*>(block);
}

struct free_deleter {
    void operator()(std::uint8_t* p) const { std::free(p); }
};
using block_ptr = std::unique_ptr<std::uint8_t, free_deleter>;

// Filters of the PNG specification; a is the byte to the left (same channel),
// b above, c above-left.
inline std::uint8_t paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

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
        for (; i < n; ++i)
            out[i] = std::uint8_t(cur[i] - prev[i]);
        break;
    }
    case 3:
        for (std::size_t i = 0; i < n; ++i)
            out[i] = std::uint8_t(cur[i] - ((int(i >= bpp ? cur[i - bpp] : 0) + int(prev[i])) >> 1));
        break;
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
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += static_cast<std::uint64_t>(std::abs(static_cast<int>(static_cast<std::int8_t>(row[i]))));
    return sum;
}

} // namespace

bool encode_png_rows(const row_source& row, bool rows_blue_first, std::uint32_t w, std::uint32_t h,
                     std::uint32_t num_chans, std::uint32_t flags, icc_profile_view icc, std::uint8_t** png,
                     std::size_t* png_size)
{
    if (!png || !png_size)
        return false;
    *png = nullptr;
    *png_size = 0;
    if (!row || w == 0 || h == 0 || w > png_max || h > png_max || (num_chans != 3 && num_chans != 4))
        return false;
    const bool slower = (flags & FPNG_ENCODE_SLOWER) != 0;
    const std::size_t bpp = num_chans;
    const std::uint64_t row_bytes = std::uint64_t(w) * bpp;
    const std::uint64_t filtered_row = row_bytes + 1;
    if (filtered_row > std::numeric_limits<std::size_t>::max() / 2 / h)
        return false;
    const std::size_t n = static_cast<std::size_t>(row_bytes);
    const std::size_t filtered_bytes = static_cast<std::size_t>(filtered_row * h);

    block_ptr filtered(big_block(filtered_bytes));
    std::unique_ptr<std::uint8_t[]> zero_row(new (std::nothrow) std::uint8_t[n]());
    std::unique_ptr<std::uint8_t[]> trial;
    if (slower)
        trial.reset(new (std::nothrow) std::uint8_t[n]);
    if (!filtered || !zero_row || (slower && !trial))
        return false;

    // Every PNG filter works byte by byte on the same channel of neighbouring
    // pixels, so filtering blue-first rows and then exchanging red and blue in
    // the result equals filtering the exchanged rows.
    const std::uint8_t* prev = zero_row.get();
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* cur = row(y);
        if (!cur)
            return false;
        std::uint8_t* dst = filtered.get() + y * static_cast<std::size_t>(filtered_row);
        int best = y > 0 ? 2 : 0;
        filter_row(slower ? 0 : best, cur, prev, n, bpp, dst + 1);
        if (slower) {
            best = 0;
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
        }
        dst[0] = static_cast<std::uint8_t>(best);
        if (rows_blue_first)
            copy_swapping_red_blue(dst + 1, dst + 1, w, static_cast<int>(bpp));
        prev = cur;
    }

    compressor_ptr compressor(libdeflate_alloc_compressor(slower ? slow_level : fast_level));
    if (!compressor)
        return false;

    std::vector<std::uint8_t> icc_data;
    if (icc.data && icc.size > 0) {
        static const char name[] = "ICC profile";
        const std::size_t icc_bound = libdeflate_zlib_compress_bound(compressor.get(), icc.size);
        icc_data.resize(sizeof(name) + 1 + icc_bound); // name, its NUL, method 0, zlib stream
        std::memcpy(icc_data.data(), name, sizeof(name));
        icc_data[sizeof(name)] = 0;
        const std::size_t packed = libdeflate_zlib_compress(compressor.get(), icc.data, icc.size,
                                                            icc_data.data() + sizeof(name) + 1, icc_bound);
        if (packed == 0 || sizeof(name) + 1 + packed > png_max)
            return false;
        icc_data.resize(sizeof(name) + 1 + packed);
    }

    // Layout: signature, IHDR, iCCP, then the image data compressed straight
    // into place behind the first IDAT header, split into more chunks when long.
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), filtered_bytes);
    const std::size_t max_chunks = bound / idat_chunk + 1;
    const std::size_t head = 8 + 25 + (icc_data.empty() ? 0 : icc_data.size() + 12);
    const std::size_t capacity = head + bound + 12 * max_chunks + 12;
    block_ptr out(big_block(capacity));
    if (!out)
        return false;
    std::uint8_t* p = out.get();
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::memcpy(p, signature, 8);
    std::size_t at = 8;
    std::uint8_t* ihdr = p + at + 8;
    write_be32(ihdr, w);
    write_be32(ihdr + 4, h);
    ihdr[8] = 8;                        // bits per channel
    ihdr[9] = num_chans == 4 ? 6 : 2;   // RGBA or RGB
    ihdr[10] = ihdr[11] = ihdr[12] = 0; // deflate, adaptive filters, no interlace
    at += finish_chunk(p + at, "IHDR", 13);
    if (!icc_data.empty()) {
        std::memcpy(p + at + 8, icc_data.data(), icc_data.size());
        at += finish_chunk(p + at, "iCCP", icc_data.size());
    }
    const std::size_t compressed =
        libdeflate_zlib_compress(compressor.get(), filtered.get(), filtered_bytes, p + at + 8, bound);
    filtered.reset();
    if (compressed == 0)
        return false;
    const std::size_t chunks = (compressed + idat_chunk - 1) / idat_chunk;
    if (chunks > 1) {
        // Open a 12-byte gap before every further chunk, last chunk first.
        for (std::size_t c = chunks - 1; c >= 1; --c) {
            const std::size_t from = at + 8 + c * idat_chunk;
            const std::size_t length = std::min(idat_chunk, compressed - c * idat_chunk);
            std::memmove(p + from + 12 * c, p + from, length);
        }
    }
    for (std::size_t c = 0; c < chunks; ++c)
        at += finish_chunk(p + at, "IDAT", std::min(idat_chunk, compressed - c * idat_chunk));
    at += finish_chunk(p + at, "IEND", 0);

    // Give back what the bound reserved beyond the PNG (shrinking keeps the bytes).
    std::uint8_t* exact = static_cast<std::uint8_t*>(std::realloc(out.get(), at));
    if (exact)
        out.release();
    else
        exact = out.release();
    *png = exact;
    *png_size = at;
    return true;
}

namespace {

// Encodes a packed pixel block; the PNG belongs to the returned block (null on failure).
block_ptr encode_packed(const void* pImage, std::uint32_t w, std::uint32_t h, std::uint32_t num_chans,
                        std::uint32_t flags, icc_profile_view icc, std::size_t& size)
{
    size = 0;
    if (!pImage)
        return nullptr;
    const auto* pixels = static_cast<const std::uint8_t*>(pImage);
    const std::size_t row_bytes = static_cast<std::size_t>(w) * num_chans;
    std::uint8_t* png = nullptr;
    if (!encode_png_rows([&](std::uint32_t y) { return pixels + y * row_bytes; }, false, w, h, num_chans, flags, icc,
                         &png, &size))
        return nullptr;
    return block_ptr(png);
}

} // namespace

bool fpng_encode_image_to_memory(const void* pImage, std::uint32_t w, std::uint32_t h, std::uint32_t num_chans,
                                 std::vector<std::uint8_t>& out_buf, std::uint32_t flags, icc_profile_view icc)
{
    out_buf.clear();
    std::size_t size = 0;
    const block_ptr png = encode_packed(pImage, w, h, num_chans, flags, icc, size);
    if (!png)
        return false;
    try {
        out_buf.assign(png.get(), png.get() + size);
    } catch (const std::bad_alloc&) {
        out_buf.clear();
        return false;
    }
    return true;
}

bool write_png_file(const char* pFilename, const std::uint8_t* png, std::size_t size)
{
    if (!pFilename || !*pFilename || !png || size == 0)
        return false;
    QSaveFile file(QString::fromUtf8(pFilename));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto* bytes = reinterpret_cast<const char*>(png);
    std::size_t left = size;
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

bool fpng_encode_image_to_file(const char* pFilename, const void* pImage, std::uint32_t w, std::uint32_t h,
                               std::uint32_t num_chans, std::uint32_t flags, icc_profile_view icc)
{
    if (!pFilename || !*pFilename)
        return false;
    std::size_t size = 0;
    const block_ptr png = encode_packed(pImage, w, h, num_chans, flags, icc, size);
    return png && write_png_file(pFilename, png.get(), size);
}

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
    spng_set_chunk_limits(ctx.get(), chunk_size_limit, chunk_cache_limit);
    if (spng_set_png_buffer(ctx.get(), pImage, image_size) != 0)
        return FPNG_DECODE_FAILED;
    spng_ihdr ihdr{};
    if (spng_get_ihdr(ctx.get(), &ihdr) != 0)
        return FPNG_DECODE_FAILED;
    width = ihdr.width;
    height = ihdr.height;
    spng_trns trns{};
    const bool has_trns = spng_get_trns(ctx.get(), &trns) == 0;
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
    try {
        out.resize(bytes);
    } catch (const std::bad_alloc&) {
        out.clear();
        return FPNG_DECODE_FAILED_DIMENSIONS_TOO_LARGE;
    } catch (const std::length_error&) {
        out.clear();
        return FPNG_DECODE_FAILED_DIMENSIONS_TOO_LARGE;
    }
    if (spng_decode_image(ctx.get(), out.data(), bytes, format, desired_channels == 4 ? SPNG_DECODE_TRNS : 0) != 0) {
        out.clear();
        out.shrink_to_fit();
        return FPNG_DECODE_FAILED;
    }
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
    if (spng_set_png_buffer(ctx.get(), png, size) == 0 && spng_get_iccp(ctx.get(), &iccp) == 0 && iccp.profile &&
        iccp.profile_len > 0)
        profile.assign(reinterpret_cast<const std::uint8_t*>(iccp.profile),
                       reinterpret_cast<const std::uint8_t*>(iccp.profile) + iccp.profile_len);
    return profile;
}

} // namespace fpng
} // namespace kiv
