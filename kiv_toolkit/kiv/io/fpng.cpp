#include "kiv/io/fpng.h"
#include "kiv/base/kept_block.h"
#include "kiv/io/png_filters.h"
#include "kiv/io/write_error.h"
#include "kiv/io/zlib_bands.h"
#include "kiv/parallel/image_threaded_process.h"
#include "kiv/simd/pixel_byte_order.h"
#include <QSaveFile>
#include <QString>
#include <atomic>
#include <libdeflate.h>
#include <algorithm>
#include <cerrno>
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

// The fast mode filters every row with "Up" (one subtraction per byte); the
// slower mode picks the filter of least cost per row. Small pictures are
// compressed as one libdeflate stream (quickest level; the slower mode its
// strongest, which costs milliseconds at that size, a middle level above
// that on a single worker); larger ones in pieces
// on all workers with ISA-L, whose middle level is both quicker than
// libdeflate's quickest and about as small, and which can end a piece on a
// byte boundary to join the next.
constexpr int fast_level = 1;
constexpr int slow_level = 9;
constexpr int slow_single_level = 3;
constexpr int band_level = 2;
// Below this many filtered bytes one stream is better (fast mode: about a
// 1 MP picture; slower mode: about a quarter of that).
constexpr std::size_t band_min_bytes = std::size_t(4) << 20;
constexpr std::size_t slow_band_min_bytes = std::size_t(1) << 20;
// No piece smaller than this: the cuts cost a little ratio each.
constexpr std::size_t piece_min_bytes = std::size_t(1) << 20;

// PNG allows at most 2^31 - 1 for sizes and chunk lengths.
constexpr std::uint32_t png_max = 0x7fffffffu;
// Long outputs are split into IDAT chunks of this many bytes.
constexpr std::size_t idat_chunk = std::size_t(8) << 20;

struct compressor_deleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using compressor_ptr = std::unique_ptr<libdeflate_compressor, compressor_deleter>;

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

} // namespace

namespace {

// What one encoding does, from the picture's size and the mode.
struct encode_plan {
    bool slower = false;
    std::size_t n = 0, bpp = 0;    // row bytes, bytes per pixel
    std::size_t filtered_row = 0;  // a filter byte and the row
    std::size_t filtered_bytes = 0;
    int workers = 1, pieces = 1;
    bool in_pieces = false;
    int level = fast_level;
};

bool plan_encoding(std::uint32_t w, std::uint32_t h, std::uint32_t num_chans, std::uint32_t flags, encode_plan& plan)
{
    if (w == 0 || h == 0 || w > png_max || h > png_max || (num_chans != 3 && num_chans != 4))
        return false;
    plan.slower = (flags & FPNG_ENCODE_SLOWER) != 0;
    plan.bpp = num_chans;
    const std::uint64_t row_bytes = std::uint64_t(w) * plan.bpp;
    const std::uint64_t filtered_row = row_bytes + 1;
    if (filtered_row > std::numeric_limits<std::size_t>::max() / 2 / h)
        return false;
    plan.n = static_cast<std::size_t>(row_bytes);
    plan.filtered_row = static_cast<std::size_t>(filtered_row);
    plan.filtered_bytes = static_cast<std::size_t>(filtered_row * h);
    plan.workers = strip_count_automatic();
    plan.pieces = static_cast<int>(std::max<std::size_t>(
        1, std::min<std::size_t>(static_cast<std::size_t>(plan.workers), plan.filtered_bytes / piece_min_bytes)));
    // On one worker both modes keep one libdeflate stream, which is at least
    // as quick there; above the small sizes the slower mode uses a middle
    // level, not the strongest one, so it stays interactive.
    plan.in_pieces =
        plan.filtered_bytes >= (plan.slower ? slow_band_min_bytes : band_min_bytes) && plan.pieces > 1;
    plan.level = !plan.slower                                 ? fast_level
                 : plan.filtered_bytes >= slow_band_min_bytes ? slow_single_level
                                                              : slow_level;
    return true;
}

// Filters every row into dst (a filter byte, then the row). Every PNG filter
// works byte by byte on the same channel of neighbouring pixels, so filtering
// blue-first rows and then exchanging red and blue in the result equals
// filtering the exchanged rows. Bands of rows run side by side; row() is a
// plain lookup. On one worker this thread filters the rows itself, and then
// compresses them while they are still in its caches.
bool filter_rows(const encode_plan& plan, const row_source& row, bool rows_blue_first, std::uint32_t w,
                 std::uint32_t h, std::uint8_t* dst_rows)
{
    const std::size_t n = plan.n, bpp = plan.bpp;
    std::unique_ptr<std::uint8_t[]> zero_row(new (std::nothrow) std::uint8_t[n]());
    if (!zero_row)
        return false;
    std::atomic<bool> rows_ok{true};
    const auto filter_band = [&](QRect band) {
        std::unique_ptr<std::uint8_t[]> trial;
        if (plan.slower) {
            trial.reset(new (std::nothrow) std::uint8_t[n]);
            if (!trial) {
                rows_ok = false;
                return;
            }
        }
        for (int yy = band.top(); yy <= band.bottom(); ++yy) {
            const std::uint32_t y = static_cast<std::uint32_t>(yy);
            const std::uint8_t* cur = row(y);
            const std::uint8_t* prev = y > 0 ? row(y - 1) : zero_row.get();
            if (!cur || !prev) {
                rows_ok = false;
                return;
            }
            std::uint8_t* dst = dst_rows + y * plan.filtered_row;
            if (plan.slower) {
                png_filters::filter_row_adaptive(cur, prev, n, bpp, dst, trial.get());
            } else {
                dst[0] = y > 0 ? 2 : 0;
                png_filters::filter_row(dst[0], cur, prev, n, bpp, dst + 1);
            }
            if (rows_blue_first)
                copy_swapping_red_blue(dst + 1, dst + 1, w, static_cast<int>(bpp));
        }
    };
    const QRect all_rows(0, 0, 1, static_cast<int>(std::min<std::uint32_t>(h, 0x7fffffff)));
    if (plan.workers > 1)
        image_threaded_process(all_rows, filter_band, false);
    else
        filter_band(all_rows);
    return rows_ok;
}

// A PNG being made: signature, IHDR and iCCP written, the compressed image
// data to go at data(), behind the first IDAT header, with room for `bound`
// bytes of it and the chunk headers it will be split by.
struct png_frame {
    compressor_ptr compressor; // at the mode's level: the profile's and a single stream's
    block_ptr out;
    std::size_t at = 0; // where the first IDAT chunk starts
    std::size_t bound = 0;
    std::uint8_t* data() const { return out.get() + at + 8; }
};

// Signature, IHDR and, with a profile, iCCP (compressed at the mode's level).
bool make_head(libdeflate_compressor* compressor, std::uint32_t w, std::uint32_t h, std::uint32_t num_chans,
               icc_profile_view icc, std::vector<std::uint8_t>& head)
{
    std::vector<std::uint8_t> icc_data;
    if (icc.data && icc.size > 0) {
        static const char name[] = "ICC profile";
        const std::size_t icc_bound = libdeflate_zlib_compress_bound(compressor, icc.size);
        icc_data.resize(sizeof(name) + 1 + icc_bound); // name, its NUL, method 0, zlib stream
        std::memcpy(icc_data.data(), name, sizeof(name));
        icc_data[sizeof(name)] = 0;
        const std::size_t packed = libdeflate_zlib_compress(compressor, icc.data, icc.size,
                                                            icc_data.data() + sizeof(name) + 1, icc_bound);
        if (packed == 0 || sizeof(name) + 1 + packed > png_max)
            return false;
        icc_data.resize(sizeof(name) + 1 + packed);
    }
    head.assign(8 + 25 + (icc_data.empty() ? 0 : icc_data.size() + 12), 0);
    std::uint8_t* p = head.data();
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
    return at == head.size();
}

bool start_png(const encode_plan& plan, std::uint32_t w, std::uint32_t h, std::uint32_t num_chans,
               icc_profile_view icc, png_frame& frame)
{
    frame.compressor.reset(libdeflate_alloc_compressor(plan.level));
    libdeflate_compressor* compressor = frame.compressor.get();
    std::vector<std::uint8_t> head;
    if (!compressor || !make_head(compressor, w, h, num_chans, icc, head))
        return false;
    frame.bound = plan.in_pieces ? zlib_bands_bound(plan.filtered_bytes, plan.pieces)
                                 : libdeflate_zlib_compress_bound(compressor, plan.filtered_bytes);
    const std::size_t max_chunks = frame.bound / idat_chunk + 1;
    frame.out.reset(big_block(head.size() + frame.bound + 12 * max_chunks + 12));
    if (!frame.out)
        return false;
    std::memcpy(frame.out.get(), head.data(), head.size());
    frame.at = head.size();
    return true;
}

std::size_t idat_chunks(std::size_t compressed) { return (compressed + idat_chunk - 1) / idat_chunk; }

// The file's size once `compressed` bytes of image data are in.
std::size_t finished_size(const png_frame& frame, std::size_t compressed)
{
    return frame.at + compressed + 12 * idat_chunks(compressed) + 12;
}

// Splits the image data into IDAT chunks, ends the file and hands it over.
void finish_png(png_frame& frame, std::size_t compressed, std::uint8_t** png, std::size_t* png_size)
{
    std::uint8_t* p = frame.out.get();
    std::size_t at = frame.at;
    const std::size_t chunks = idat_chunks(compressed);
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
    std::uint8_t* exact = static_cast<std::uint8_t*>(std::realloc(frame.out.get(), at));
    if (exact)
        frame.out.release();
    else
        exact = frame.out.release();
    *png = exact;
    *png_size = at;
}

bool lease_rows(const encode_plan& plan, kept_block_lease& filtered)
{
    try {
        filtered = lease_kept_block(plan.filtered_bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return filtered.get() != nullptr;
}

// One encoding in the mode the flags ask for.
bool encode_png_rows_once(const row_source& row, bool rows_blue_first, std::uint32_t w, std::uint32_t h,
                          std::uint32_t num_chans, std::uint32_t flags, icc_profile_view icc, std::uint8_t** png,
                          std::size_t* png_size)
{
    encode_plan plan;
    if (!row || !plan_encoding(w, h, num_chans, flags, plan))
        return false;
    // The filtered rows: a kept block, since a fresh one per save costs page faults.
    kept_block_lease filtered;
    if (!lease_rows(plan, filtered) || !filter_rows(plan, row, rows_blue_first, w, h, filtered.get()))
        return false;
    png_frame frame;
    if (!start_png(plan, w, h, num_chans, icc, frame))
        return false;
    std::size_t compressed = 0;
    if (plan.in_pieces) {
        compressed = zlib_compress_in_bands(filtered.get(), plan.filtered_bytes, band_level, plan.pieces,
                                            plan.filtered_row, frame.data(), frame.bound);
    } else {
        compressed = libdeflate_zlib_compress(frame.compressor.get(), filtered.get(), plan.filtered_bytes,
                                              frame.data(), frame.bound);
    }
    filtered = kept_block_lease();
    if (compressed == 0)
        return false;
    finish_png(frame, compressed, png, png_size);
    return true;
}

// Both modes of a picture large enough for both to go in pieces: the pieces
// of the two compressions share one queue, so the workers stay busy to the
// end of both; then the smaller file is kept, the slower mode's on a tie.
bool encode_both_in_pieces(const encode_plan& slow, const encode_plan& fast, const row_source& row,
                           bool rows_blue_first, std::uint32_t w, std::uint32_t h, std::uint32_t num_chans,
                           icc_profile_view icc, std::uint8_t** png, std::size_t* png_size)
{
    kept_block_lease slow_rows, fast_rows;
    if (!lease_rows(slow, slow_rows) || !filter_rows(slow, row, rows_blue_first, w, h, slow_rows.get()))
        return false;
    png_frame slow_frame, fast_frame;
    if (!start_png(slow, w, h, num_chans, icc, slow_frame))
        return false;
    // Without room for the fast mode's rows or file the slower mode's own file stands.
    const bool both = lease_rows(fast, fast_rows) && filter_rows(fast, row, rows_blue_first, w, h, fast_rows.get()) &&
                      start_png(fast, w, h, num_chans, icc, fast_frame);
    zlib_band_stream streams[2] = {
        {slow_rows.get(), slow.filtered_bytes, band_level, slow.pieces, slow.filtered_row, slow_frame.data(),
         slow_frame.bound},
        {fast_rows.get(), fast.filtered_bytes, band_level, fast.pieces, fast.filtered_row,
         both ? fast_frame.data() : nullptr, fast_frame.bound}};
    zlib_compress_streams_in_bands(streams, both ? 2 : 1);
    slow_rows = kept_block_lease();
    fast_rows = kept_block_lease();
    if (streams[0].result == 0)
        return false;
    if (both && streams[1].result != 0 &&
        finished_size(fast_frame, streams[1].result) < finished_size(slow_frame, streams[0].result))
        finish_png(fast_frame, streams[1].result, png, png_size);
    else
        finish_png(slow_frame, streams[0].result, png, png_size);
    return true;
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
    if ((flags & FPNG_ENCODE_SLOWER) == 0)
        return encode_png_rows_once(row, rows_blue_first, w, h, num_chans, flags, icc, png, png_size);
    // The slower mode picks each row's filter by a cost guess, which on some
    // photos loses to the fast mode's plain "Up" filter; the fast encoding is
    // made too and the smaller file kept, so the slower mode is never larger.
    encode_plan slow, fast;
    if (row && plan_encoding(w, h, num_chans, flags, slow) &&
        plan_encoding(w, h, num_chans, flags & ~std::uint32_t(FPNG_ENCODE_SLOWER), fast) && slow.in_pieces &&
        fast.in_pieces)
        return encode_both_in_pieces(slow, fast, row, rows_blue_first, w, h, num_chans, icc, png, png_size);
    if (!encode_png_rows_once(row, rows_blue_first, w, h, num_chans, flags, icc, png, png_size))
        return false;
    std::uint8_t* fast_png = nullptr;
    std::size_t fast_size = 0;
    if (encode_png_rows_once(row, rows_blue_first, w, h, num_chans, flags & ~std::uint32_t(FPNG_ENCODE_SLOWER), icc,
                             &fast_png, &fast_size) &&
        fast_size < *png_size) {
        std::free(*png);
        *png = fast_png;
        *png_size = fast_size;
    } else {
        std::free(fast_png);
    }
    return true;
}

std::vector<std::vector<std::uint8_t>> png_heads(std::uint32_t w, std::uint32_t h, std::uint32_t num_chans,
                                                 std::uint32_t flags, icc_profile_view icc)
{
    std::vector<std::vector<std::uint8_t>> heads;
    for (std::uint32_t mode : {flags, flags & ~std::uint32_t(FPNG_ENCODE_SLOWER)}) {
        encode_plan plan;
        if (!plan_encoding(w, h, num_chans, mode, plan))
            return {};
        compressor_ptr compressor(libdeflate_alloc_compressor(plan.level));
        std::vector<std::uint8_t> head;
        if (!compressor || !make_head(compressor.get(), w, h, num_chans, icc, head))
            return {};
        if (std::find(heads.begin(), heads.end(), head) == heads.end())
            heads.push_back(std::move(head));
        if ((flags & FPNG_ENCODE_SLOWER) == 0)
            break;
    }
    return heads;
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
    return write_png_file(pFilename, {byte_span{png, size}});
}

bool write_png_file(const char* pFilename, std::initializer_list<byte_span> parts)
{
    std::size_t total = 0;
    for (const byte_span& part : parts) {
        if (!part.data && part.size > 0)
            return false;
        total += part.size;
    }
    if (!pFilename || !*pFilename || total == 0)
        return false;
    // Unbuffered: the last of a buffered file is written as it is committed,
    // which does not see that write fail (on a full disk, a small file would
    // be left empty under its name).
    QSaveFile file(QString::fromUtf8(pFilename));
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        note_write_error(errno);
        return false;
    }
    for (const byte_span& part : parts) {
        const auto* bytes = reinterpret_cast<const char*>(part.data);
        std::size_t left = part.size;
        while (left > 0) {
            errno = 0;
            const qint64 written = file.write(bytes, static_cast<qint64>(std::min<std::size_t>(left, 1u << 30)));
            if (written <= 0) {
                note_write_error(errno);
                file.cancelWriting();
                return false;
            }
            bytes += written;
            left -= static_cast<std::size_t>(written);
        }
    }
    errno = 0;
    if (!file.commit()) {
        note_write_error(errno);
        return false;
    }
    return true;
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

} // namespace fpng
} // namespace kiv
