// The walk of a camera file's directories, on any data: it reads inside the
// data only (a buffer of the file's size, watched by AddressSanitizer), says
// why whenever it refuses, never reads more strips and tiles than the file
// could hold nor more colour fractions than LibRaw reads, names where a
// picture begins only in a file it takes, and leaves data that is no TIFF to
// LibRaw. One input takes at most 10 seconds, and 64 MB at once.
#include "kiv/io/camera_raw_units.h"
#include "support/fuzz_check.h"
#include "support/fuzz_limits.h"
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz_support::bound_one_input(argc, argv, 10, 64);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<unsigned char> exact(data, data + size);
    // Where LibRaw would say the picture begins: a place the data gives.
    std::uint64_t place = 0;
    for (std::size_t i = 0; i < 4 && i < size; ++i)
        place = place << 8 | exact[size - 1 - i];
    const kiv::camera_raw_units found = kiv::read_camera_raw_units(exact.data(), exact.size(), place);
    FUZZ_CHECK(found.whole == found.why.empty());
    FUZZ_CHECK(found.units_read <= size / 2);
    FUZZ_CHECK(found.fractions_read <= 64u * 512u * 16u); // directories, their entries, a 4 x 4 matrix
    FUZZ_CHECK(!found.names_place || (found.whole && found.tiff));
    FUZZ_CHECK(found.tiff || (found.whole && found.units_read == 0));
    const kiv::camera_raw_units again = kiv::read_camera_raw_units(exact.data(), exact.size(), place);
    FUZZ_CHECK(again.whole == found.whole && again.names_place == found.names_place &&
               again.units_read == found.units_read);
    return 0;
}
