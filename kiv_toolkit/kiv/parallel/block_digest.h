#pragma once
// A 64-bit digest of a large block of memory (a 96 MB picture, a 64 MB colour
// table), made in parts on the workers: enough to tell whether something
// derived from the block must be made again. Not for security.
#include <cstddef>
#include <cstdint>

namespace kiv {

// The same bytes give the same digest whatever the number of workers.
std::uint64_t block_digest(const unsigned char* data, std::size_t bytes);

} // namespace kiv
