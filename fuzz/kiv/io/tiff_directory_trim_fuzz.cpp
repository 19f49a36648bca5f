// Cutting a TIFF's first directory down to the tags that describe its
// picture. It reads and writes inside the file only (a buffer of the file's
// size, watched by AddressSanitizer), changes nothing but
// the directory's count, entries and the next directory's place, keeps the
// entries it keeps in their order, and a second pass over its result
// changes nothing and takes or refuses it alike (its words may differ: a
// picture beyond the memory available names the memory of the moment).
#include "kiv/io/tiff_directory_trim.h"
#include "support/fuzz_check.h"
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::uint64_t read_number(const unsigned char* p, int bytes, bool big_endian)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= std::uint64_t(p[big_endian ? bytes - 1 - i : i]) << (8 * i);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<unsigned char> once(data, data + size);
    std::string why;
    const bool accepted = kiv::trim_tiff_directory(once.data(), once.size(), why);
    FUZZ_CHECK(accepted == why.empty());

    // Outside the directory nothing changed.
    if (size >= 16 && (data[0] == 'I' || data[0] == 'M') && data[0] == data[1]) {
        const bool big_endian = data[0] == 'M';
        const std::uint64_t version = read_number(data + 2, 2, big_endian);
        if (version == 42 || version == 43) {
            const bool big = version == 43;
            const std::uint64_t directory = read_number(data + (big ? 8 : 4), big ? 8 : 4, big_endian);
            const std::size_t entry_bytes = big ? 20 : 12, count_bytes = big ? 8 : 2;
            if (directory < size && size - directory >= count_bytes) {
                const std::uint64_t entries = read_number(data + directory, int(count_bytes), big_endian);
                const std::uint64_t room = size - directory;
                const std::uint64_t region =
                    entries <= room / entry_bytes ? std::min<std::uint64_t>(room, count_bytes + entries * entry_bytes + (big ? 8 : 4)) : 0;
                for (std::size_t i = 0; i < size; ++i)
                    if (i < directory || i >= directory + region)
                        FUZZ_CHECK(once[i] == data[i]);
                // What it kept came in the order it was in.
                if (region != 0 && once != std::vector<unsigned char>(data, data + size)) {
                    const std::uint64_t kept = read_number(once.data() + directory, int(count_bytes), big_endian);
                    FUZZ_CHECK(kept < entries);
                    std::uint64_t from = 0;
                    for (std::uint64_t k = 0; k < kept; ++k) {
                        const unsigned char* entry = once.data() + directory + count_bytes + k * entry_bytes;
                        while (from < entries &&
                               std::memcmp(data + directory + count_bytes + from * entry_bytes, entry, entry_bytes) != 0)
                            ++from;
                        FUZZ_CHECK(from < entries);
                        ++from;
                    }
                }
            }
        }
    }

    // A second pass finds nothing more to drop and says the same.
    std::vector<unsigned char> twice = once;
    std::string again;
    const bool accepted_again = kiv::trim_tiff_directory(twice.data(), twice.size(), again);
    FUZZ_CHECK(twice == once);
    FUZZ_CHECK(accepted_again == accepted);
    FUZZ_CHECK(accepted_again == again.empty());
    return 0;
}
