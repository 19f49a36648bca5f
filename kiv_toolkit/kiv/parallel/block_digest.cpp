/*
 * Computes a 64-bit digest by hashing fixed-size parts on the worker threads and then folding the
 * part digests together in order on the calling thread. Each worker writes only the entries of its
 * own parts, so the results need no lock.
 */
#include "kiv/parallel/block_digest.h"
#include "kiv/parallel/image_threaded_process.h"
#include <cstring>
#include <vector>

namespace kiv {

namespace {

constexpr std::uint64_t k1 = 0x9E3779B97F4A7C15ull, k2 = 0xC2B2AE3D27D4EB4Full;
// Parts of a fixed size, so that the digest does not depend on the bands.
constexpr std::size_t part_bytes = std::size_t(1) << 20;

std::uint64_t mix(std::uint64_t h)
{
    h ^= h >> 31;
    h *= k2;
    h ^= h >> 29;
    return h;
}

// Four independent lanes of 8 bytes keep the multiplier busy.
std::uint64_t part_digest(const unsigned char* p, std::size_t n)
{
    std::uint64_t lane[4] = {k1, k2, k1 ^ k2, k1 + k2};
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32)
        for (int l = 0; l < 4; ++l) {
            std::uint64_t v;
            std::memcpy(&v, p + i + 8 * l, 8);
            lane[l] = (lane[l] ^ v) * k1;
            lane[l] ^= lane[l] >> 32;
        }
    // The length goes in as well, and the nesting gives each lane a different place, so swapped
    // lanes change the result. The up to 31 bytes left over follow one by one.
    std::uint64_t h = mix(lane[0] ^ mix(lane[1] ^ mix(lane[2] ^ mix(lane[3] ^ n))));
    for (; i < n; ++i)
        h = (h ^ p[i]) * k2;
    return mix(h);
}

} // namespace

std::uint64_t block_digest(const unsigned char* data, std::size_t bytes)
{
    // Rounds up: 3 full parts and 1 byte make 4 parts, the last one a single byte long. Zero bytes
    // make none.
    const std::size_t parts = (bytes + part_bytes - 1) / part_bytes;
    std::vector<std::uint64_t> digests(parts);
    if (parts > 0)
        image_threaded_process(QRect(0, 0, 1, static_cast<int>(parts)), [&](QRect band) {
            for (int i = band.top(); i <= band.bottom(); ++i) {
                const std::size_t first = static_cast<std::size_t>(i) * part_bytes;
                digests[static_cast<std::size_t>(i)] = part_digest(data + first, std::min(part_bytes, bytes - first));
            }
        });
    std::uint64_t d = k1 ^ static_cast<std::uint64_t>(bytes);
    for (std::uint64_t part : digests)
        d = mix(d ^ part) * k1;
    return d;
}

} // namespace kiv
