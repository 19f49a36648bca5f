/*
 * Checks that zlib data compressed in several pieces forms one valid stream. Generated bytes go
 * through the compressor, and libdeflate must give them back unchanged. A batch call over several
 * streams must then match the single call byte for byte with 1, 3 and 8 workers. The last two
 * tests cover an output buffer one byte below the bound and the joining of two Adler-32 sums.
 */
#include "kiv/io/zlib_bands.h"
#include "support/mask_planes.h"
#include <libdeflate.h>
#include <gtest/gtest.h>
#include <cstdint>
#include <iterator>
#include <vector>

namespace {

// Filtered-photo-like bytes: runs, small differences and some noise.
std::vector<std::uint8_t> sample(std::size_t n, std::uint32_t seed)
{
    std::vector<std::uint8_t> v(n);
    std::uint32_t s = seed;
    for (std::size_t i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        // In each 20480 bytes the first 4096 are zero. The others reach at most 250 + 3 = 253, so
        // the cast loses nothing.
        v[i] = (i / 4096) % 5 == 0 ? 0 : static_cast<std::uint8_t>(((i * 7) % 251) + ((s >> 29) & 3));
    }
    return v;
}

std::vector<std::uint8_t> inflate(const std::vector<std::uint8_t>& z, std::size_t size)
{
    // The spare byte lets a stream that decodes one byte too long come back as size + 1 bytes,
    // which the caller's comparison catches.
    std::vector<std::uint8_t> out(size + 1);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    std::size_t got = 0;
    // Checks the header, every block and the Adler-32 sum.
    const libdeflate_result r = libdeflate_zlib_decompress(d, z.data(), z.size(), out.data(), out.size(), &got);
    libdeflate_free_decompressor(d);
    // Failure gives an empty vector, which can't equal the input because every case has at least
    // one byte.
    if (r != LIBDEFLATE_SUCCESS)
        return {};
    out.resize(got);
    return out;
}

TEST(ZlibBands, PiecesJoinIntoOneStreamEveryInflaterReads)
{
    struct piece_case {
        std::size_t size;
        int pieces, level, workers;
        std::size_t cut_unit;
    };
    // Includes more pieces than bytes (1 byte, 8 pieces), and cut units that divide the size
    // (777777 = 13 * 59829) or leave a rest (3000001 = 499 * 6001 + 5502).
    const piece_case cases[] = {
        {1, 1, 2, 1, 1},           {1, 8, 2, 8, 1},          {100000, 1, 0, 1, 1},
        {100000, 3, 1, 3, 1},      {3000001, 8, 2, 8, 6001}, {3000001, 8, 3, 3, 6001},
        {2500000, 5, 2, 8, 10000}, {777777, 7, 0, 1, 13},
    };
    for (const piece_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, " << c.pieces << " pieces, level " << c.level << ", "
                                        << c.workers << " workers");
        kiv_test::worker_count workers(c.workers);
        const auto data = sample(c.size, static_cast<std::uint32_t>(c.size));
        std::vector<std::uint8_t> z(kiv::zlib_bands_bound(c.size, c.pieces));
        const std::size_t n =
            kiv::zlib_compress_in_bands(data.data(), data.size(), c.level, c.pieces, c.cut_unit, z.data(), z.size());
        ASSERT_GT(n, 0u);
        z.resize(n);
        EXPECT_EQ(inflate(z, c.size), data);
    }
}

TEST(ZlibBands, StreamsCompressedTogetherAreEachTheStreamMadeAlone)
{
    struct stream_case {
        std::size_t size;
        int pieces, level;
        std::size_t cut_unit;
        bool room;
    };
    const stream_case cases[] = {
        {3000001, 8, 2, 6001, true}, {2500000, 8, 2, 10000, true}, {100000, 3, 1, 1, true},
        {1, 1, 0, 1, true},          {50000, 4, 2, 1, false},      {777777, 7, 3, 13, true},
    };
    for (int workers : {1, 3, 8}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        kiv_test::worker_count n(workers);
        std::vector<std::vector<std::uint8_t>> data, alone, together;
        std::vector<kiv::zlib_band_stream> streams;
        for (const stream_case& c : cases) {
            data.push_back(sample(c.size, static_cast<std::uint32_t>(c.size + c.pieces)));
            // The case without room gets one byte less than the bound, in both buffers, so the two
            // calls face equal conditions.
            const std::size_t room = kiv::zlib_bands_bound(c.size, c.pieces) - (c.room ? 0 : 1);
            alone.emplace_back(room);
            together.emplace_back(room);
        }
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const stream_case& c = cases[i];
            alone[i].resize(kiv::zlib_compress_in_bands(data[i].data(), c.size, c.level, c.pieces, c.cut_unit,
                                                        alone[i].data(), alone[i].size()));
            // streams holds raw pointers into together, so those vectors must not be resized until
            // the batch call has returned.
            streams.push_back({data[i].data(), c.size, c.level, c.pieces, c.cut_unit, together[i].data(),
                               together[i].size()});
        }
        kiv::zlib_compress_streams_in_bands(streams.data(), streams.size());
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(testing::Message() << "stream " << i);
            together[i].resize(streams[i].result);
            EXPECT_EQ(together[i], alone[i]);
            // Two failed calls would both leave empty vectors and pass the comparison above, so
            // this ties a zero result to the one case without room.
            EXPECT_EQ(streams[i].result == 0, !cases[i].room);
        }
    }
}

TEST(ZlibBands, TooLittleRoomFailsCleanly)
{
    const auto data = sample(50000, 3);
    std::vector<std::uint8_t> z(kiv::zlib_bands_bound(data.size(), 4) - 1);
    EXPECT_EQ(kiv::zlib_compress_in_bands(data.data(), data.size(), 2, 4, 1, z.data(), z.size()), 0u);
}

TEST(ZlibBands, CombinedAdlerEqualsTheWholeSum)
{
    const auto data = sample(300000, 9);
    // The cuts cover an empty first part, an empty second part, and lengths at and just past
    // 65521, the Adler-32 modulus. An empty part keeps the starting value 1.
    for (std::size_t cut : {std::size_t(0), std::size_t(1), std::size_t(65521), std::size_t(65522), std::size_t(299999),
                            std::size_t(300000)}) {
        const std::uint32_t a = libdeflate_adler32(1, data.data(), cut);
        const std::uint32_t b = libdeflate_adler32(1, data.data() + cut, data.size() - cut);
        EXPECT_EQ(kiv::adler32_combine(a, b, data.size() - cut), libdeflate_adler32(1, data.data(), data.size()))
            << "cut at " << cut;
    }
}

} // namespace
