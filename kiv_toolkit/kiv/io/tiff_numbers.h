#pragma once
// Numbers in a TIFF file's bytes, in the file's own byte order, for the
// passes that read or rewrite its header and directories before any library
// does. The caller keeps every place inside the data.
#include <cstddef>
#include <cstdint>

namespace kiv {

struct tiff_numbers {
    unsigned char* data;
    std::size_t size;
    bool big_endian;

    std::uint64_t get(std::size_t at, int bytes) const
    {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= std::uint64_t(data[at + std::size_t(big_endian ? bytes - 1 - i : i)]) << (8 * i);
        return v;
    }
    void put(std::size_t at, int bytes, std::uint64_t v) const
    {
        for (int i = 0; i < bytes; ++i)
            data[at + std::size_t(big_endian ? bytes - 1 - i : i)] = static_cast<unsigned char>(v >> (8 * i));
    }
};

} // namespace kiv
