#pragma once
// The checks behind format_data_covers_picture, one unit per family of
// formats, and what they share.
#include "kiv/base/load_reasons.h"
#include "kiv/io/byte_numbers.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// Containers, codestreams and text (format_coverage_containers.cpp).
bool webp_covers(const unsigned char* p, std::size_t size, std::string& why);
bool jpeg2000_covers(const unsigned char* p, std::size_t size, std::string& why);
bool netpbm_covers(const unsigned char* p, std::size_t size, std::string& why);

// Photoshop's PSD and PSB (format_coverage_psd.cpp): every section and
// every row of the picture is in the file, each run-length row decodes to
// the row within its own bytes, and a layered file's merged picture is not
// zeros from its compression field on.
bool psd_covers(const unsigned char* p, std::size_t size, std::string& why);

// A TIFF's strips or tiles where its directory places them
// (format_coverage_tiff_places.cpp): false when one starts inside the
// directory at `directory` or its entries' data, or inside data another
// unit needs (writers name the same data again for repeated pixels, and
// some round a count up past its unit's data into the next: the unit's own
// data, stored as it is, PackBits or deflate, then ends before the next
// one), or when zeros at the end of a directory written last moved a unit
// to another's place or data, its own data left unnamed.
struct tiff_unit {
    std::uint64_t offset, bytes;
    std::uint64_t decoded; // its bytes once decoded
};
bool tiff_units_apart(const unsigned char* p, std::size_t size, std::uint64_t directory, std::vector<tiff_unit> units,
                      unsigned compression);

} // namespace kiv::coverage
