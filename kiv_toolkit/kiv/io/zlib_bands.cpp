/*
 * Splits input buffers into pieces, deflates the pieces in parallel with ISA-L and joins the
 * results of each buffer into one zlib stream. cut_pieces lays out the input ranges, workers run
 * deflate_piece on jobs drawn from a shared counter, and join_pieces then copies the results
 * together on the calling thread. The piece records carry the state between these stages; a worker
 * writes only to the piece of its job, so no lock is needed. One failed piece makes the result of
 * its whole stream 0.
 */
#include "kiv/io/zlib_bands.h"
#include "kiv/parallel/image_threaded_process.h"
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace kiv {

namespace {

constexpr std::size_t window = 32768;

// Stored blocks are the worst case: 5 bytes per 65535, plus the flush marker
// and whatever the coder keeps in flight.
std::size_t piece_bound(std::size_t size) { return size + size / 65535 * 5 + 1024; }

std::size_t level_buffer_size(int level)
{
    switch (level) {
    case 0: return ISAL_DEF_LVL0_DEFAULT;
    case 1: return ISAL_DEF_LVL1_DEFAULT;
    case 2: return ISAL_DEF_LVL2_DEFAULT;
    default: return ISAL_DEF_LVL3_DEFAULT;
    }
}

// first and size are set by cut_pieces, the rest by deflate_piece. ok stays false unless the piece
// was deflated to its end; adler starts at 1, the Adler-32 of no bytes.
struct piece {
    std::size_t first = 0, size = 0;
    std::unique_ptr<std::uint8_t[]> out;
    std::size_t out_size = 0;
    std::uint32_t adler = 1;
    bool ok = false;
};

// Raw deflate of one piece; every piece but the last ends with a sync flush
// (an empty stored block), so the next one starts on a byte boundary.
void deflate_piece(const std::uint8_t* data, piece& p, bool last, int level)
{
    p.adler = libdeflate_adler32(1, data + p.first, p.size);
    const std::size_t bound = piece_bound(p.size);
    p.out.reset(new (std::nothrow) std::uint8_t[bound]);
    std::unique_ptr<std::uint8_t[]> level_buffer(new (std::nothrow) std::uint8_t[level_buffer_size(level) + 1]);
    if (!p.out || !level_buffer)
        return;
    isal_zstream stream;
    isal_deflate_init(&stream);
    stream.level = static_cast<std::uint32_t>(level);
    stream.level_buf = level_buffer.get();
    stream.level_buf_size = static_cast<std::uint32_t>(level_buffer_size(level));
    stream.gzip_flag = IGZIP_DEFLATE;
    if (p.first > 0) {
        // A piece starting at byte 100000 is primed with bytes 67232 to 99999, one starting at
        // byte 10000 with the 10000 bytes before it.
        const std::size_t dict = std::min(window, p.first);
        if (isal_deflate_set_dict(&stream, const_cast<std::uint8_t*>(data + p.first - dict),
                                  static_cast<std::uint32_t>(dict)) != COMP_OK)
            return;
    }
    stream.end_of_stream = last ? 1 : 0;
    stream.flush = last ? NO_FLUSH : SYNC_FLUSH;
    stream.next_out = p.out.get();
    stream.avail_out = static_cast<std::uint32_t>(bound);
    // ISA-L counts in 32 bits: feed at most 1 GiB per call.
    std::size_t left = p.size;
    const std::uint8_t* at = data + p.first;
    do {
        const std::size_t step = std::min<std::size_t>(left, std::size_t(1) << 30);
        stream.next_in = const_cast<std::uint8_t*>(at);
        stream.avail_in = static_cast<std::uint32_t>(step);
        // A last piece fed in several steps may end the stream only with its final step, so the
        // value is set anew each time round. An empty input still passes here once, which gives a
        // complete, empty stream.
        stream.end_of_stream = (last && step == left) ? 1 : 0;
        if (isal_deflate(&stream) != COMP_OK || stream.avail_in != 0)
            return;
        at += step;
        left -= step;
    } while (left > 0);
    // Without the end state the final block is not fully written out and the stream would be cut
    // short.
    if (last && stream.internal_state.state != ZSTATE_END)
        return;
    p.out_size = bound - stream.avail_out;
    p.ok = true;
}

} // namespace

// Both sums start afresh for b, so the 1 that the first sum starts from is counted twice, and b's
// second sum lacks a's first sum once per byte of b. Adding base before subtracting keeps the
// unsigned values from going below zero. For "a" (98, 98) and "b" (99, 99) with length 1, sum1 is
// 98 + 99 - 1 = 196 and sum2 is 98 + 98 + 99 - 1 = 294, the sums of "ab".
std::uint32_t adler32_combine(std::uint32_t adler_a, std::uint32_t adler_b, std::uint64_t length_b)
{
    constexpr std::uint32_t base = 65521;
    const std::uint32_t rem = static_cast<std::uint32_t>(length_b % base);
    std::uint64_t sum1 = adler_a & 0xffff;
    std::uint64_t sum2 = (static_cast<std::uint64_t>(rem) * sum1) % base;
    sum1 += (adler_b & 0xffff) + base - 1;
    sum2 += ((adler_a >> 16) & 0xffff) + ((adler_b >> 16) & 0xffff) + base - rem;
    sum1 %= base;
    sum2 %= base;
    return static_cast<std::uint32_t>(sum1 | (sum2 << 16));
}

// The 2 and the 4 are the header and the Adler-32; each piece adds 1024 for its own flush marker.
// For 100000 bytes in 4 pieces: 2 + 101029 + 4096 + 4 = 105131.
std::size_t zlib_bands_bound(std::size_t size, int pieces)
{
    return 2 + piece_bound(size) + static_cast<std::size_t>(std::max(pieces, 1)) * 1024 + 4;
}

namespace {

// The pieces of one stream, cut on multiples of cut_unit where possible.
std::vector<piece> cut_pieces(std::size_t size, int pieces, std::size_t cut_unit)
{
    cut_unit = std::max<std::size_t>(cut_unit, 1);
    // A partial unit at the end counts as a unit. 1000 bytes in 3 pieces with a cut unit of 300
    // make 4 units, cut at 300 and 600, and the min below trims the last end from 1200 to 1000:
    // sizes 300, 300 and 400. Size 0 still gives one empty piece.
    const std::size_t units = (size + cut_unit - 1) / cut_unit;
    const int n = static_cast<int>(std::max<std::size_t>(1, std::min<std::size_t>(units, std::max(pieces, 1))));
    std::vector<piece> parts(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::size_t a = std::min(size, units * static_cast<std::size_t>(i) / n * cut_unit);
        const std::size_t b = std::min(size, units * static_cast<std::size_t>(i + 1) / n * cut_unit);
        parts[static_cast<std::size_t>(i)].first = a;
        parts[static_cast<std::size_t>(i)].size = b - a;
    }
    return parts;
}

// The zlib stream made of the compressed pieces: header, pieces, Adler-32.
std::size_t join_pieces(std::vector<piece>& parts, int level, std::uint8_t* out, std::size_t capacity)
{
    // Header: deflate with a 32 KiB window, no dictionary, check bits set.
    const unsigned flevel = level == 0 ? 0 : level == 1 ? 1 : 2;
    const unsigned cmf = 0x78, flg0 = flevel << 6;
    out[0] = static_cast<std::uint8_t>(cmf);
    // The two header bytes, read as a big-endian number, must be a multiple of 31. At level 0,
    // 0x7800 is 30720, which leaves 30, so 1 is added and the bytes are 78 01. The outer remainder
    // turns an addition of 31 into 0.
    out[1] = static_cast<std::uint8_t>(flg0 + (31 - (cmf * 256 + flg0) % 31) % 31);
    std::size_t at = 2;
    std::uint32_t adler = 1;
    for (piece& p : parts) {
        if (!p.ok || at + p.out_size + 4 > capacity)
            return 0;
        std::memcpy(out + at, p.out.get(), p.out_size);
        at += p.out_size;
        adler = adler32_combine(adler, p.adler, p.size);
        p.out.reset();
    }
    out[at++] = static_cast<std::uint8_t>(adler >> 24);
    out[at++] = static_cast<std::uint8_t>(adler >> 16);
    out[at++] = static_cast<std::uint8_t>(adler >> 8);
    out[at++] = static_cast<std::uint8_t>(adler);
    return at;
}

} // namespace

void zlib_compress_streams_in_bands(zlib_band_stream* streams, std::size_t count)
{
    std::vector<std::vector<piece>> parts(count);
    std::vector<int> levels(count);
    struct job {
        std::size_t stream, index;
    };
    std::vector<job> jobs;
    for (std::size_t s = 0; s < count; ++s) {
        zlib_band_stream& z = streams[s];
        z.result = 0;
        levels[s] = std::min(std::max(z.level, 0), 3);
        // A stream refused here keeps an empty parts entry and a result of 0; the other streams go
        // on.
        if (!z.data || !z.out || z.capacity < zlib_bands_bound(z.size, z.pieces))
            continue;
        parts[s] = cut_pieces(z.size, z.pieces, z.cut_unit);
        for (std::size_t i = 0; i < parts[s].size(); ++i)
            jobs.push_back({s, i});
    }
    // Each worker takes the next piece when it is free: a worker slowed by
    // other work on its core then holds up no more than the piece in hand.
    std::atomic<std::size_t> next{0};
    const int workers = static_cast<int>(std::min<std::size_t>(jobs.size(), std::size_t(strip_count_automatic())));
    if (workers > 0)
        image_threaded_process(
            QRect(0, 0, workers, 1),
            [&](QRect) {
                // Takes job numbers until none are left and ignores the rectangle, so the pieces
                // get done even if a single strip does the work.
                for (std::size_t j = next++; j < jobs.size(); j = next++) {
                    std::vector<piece>& p = parts[jobs[j].stream];
                    deflate_piece(streams[jobs[j].stream].data, p[jobs[j].index], jobs[j].index + 1 == p.size(),
                                  levels[jobs[j].stream]);
                }
            },
            true);
    for (std::size_t s = 0; s < count; ++s)
        if (!parts[s].empty())
            streams[s].result = join_pieces(parts[s], levels[s], streams[s].out, streams[s].capacity);
}

std::size_t zlib_compress_in_bands(const std::uint8_t* data, std::size_t size, int level, int pieces,
                                   std::size_t cut_unit, std::uint8_t* out, std::size_t capacity)
{
    zlib_band_stream stream{data, size, level, pieces, cut_unit, out, capacity};
    zlib_compress_streams_in_bands(&stream, 1);
    return stream.result;
}

} // namespace kiv
