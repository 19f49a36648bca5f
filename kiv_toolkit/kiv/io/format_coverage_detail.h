#pragma once
// The checks behind format_data_covers_picture, one unit per family of
// formats, and what they share.
#include "kiv/base/load_reasons.h"
#include "kiv/io/byte_numbers.h"
#include <cstddef>
#include <cstdint>
#include <string>

namespace kiv::coverage {

inline bool refuse(std::string& why, load_reason reason)
{
    why = load_reason_sentence(reason);
    return false;
}

// Run-length data (format_coverage_run_length.cpp): whether the runs from
// the data's start decode to the whole picture before the data ends.
bool pcx_covers(const unsigned char* p, std::size_t size, std::string& why);
bool tga_runs_cover(const unsigned char* p, std::size_t size, std::uint64_t start, std::uint64_t pixels,
                    std::uint64_t pixel_bytes, std::string& why);

// Containers and text (format_coverage_containers.cpp).
bool webp_covers(const unsigned char* p, std::size_t size, std::string& why);
bool netpbm_covers(const unsigned char* p, std::size_t size, std::string& why);

} // namespace kiv::coverage
