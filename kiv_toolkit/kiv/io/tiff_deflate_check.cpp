#include "kiv/io/tiff_deflate_check.h"
#include "kiv/io/picture_limits.h"
#include "kiv/io/tiff_inflate.h"
#include "kiv/io/tiff_memory.h"
#include "kiv/base/load_reasons.h"
#include <libdeflate.h>
#include <tiffio.h>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace kiv {

namespace {

struct decompressor_free {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

struct unit {
    const unsigned char* data;
    std::size_t count;
    std::size_t bytes; // the room libtiff gives its decoded data
    std::size_t whole; // a whole strip's or tile's: at most what a writer stores past it
};

// How libtiff reads a unit, against what zlib reads of it.
enum class reading {
    whole,
    overruns, // its stream runs on past the unit, and libtiff's reading leaves bytes libdeflate did not write,
              // or it holds more than a writer stores past a unit
    damaged,  // its stream does not end, its checksum right, with or past the unit
};

// A stream that fills its room and ends there, its checksum right, is read
// whole (libdeflate checks it to its end); one that stops short or fails a
// check is damaged. One that does not fit is read on by zlib to its right
// end, no further than a whole unit past its own, then run again into room
// holding the opposite of every byte zlib gave, so that no byte libdeflate
// left can pass for one it wrote.
reading read_whole(libdeflate_decompressor* fast, unit_inflater& exact, const unit& u, std::vector<unsigned char>& room,
                   std::vector<unsigned char>& whole)
{
    room.resize(u.bytes);
    switch (libdeflate_zlib_decompress(fast, u.data, u.count, room.data(), u.bytes, nullptr)) {
    case LIBDEFLATE_SUCCESS: return reading::whole;
    case LIBDEFLATE_INSUFFICIENT_SPACE: break;
    default: return reading::damaged;
    }
    whole.resize(u.bytes);
    switch (exact.inflate_past(u.data, u.count, whole.data(), u.bytes, u.whole)) {
    case inflate_result::whole: break;
    case inflate_result::damaged: return reading::damaged;
    case inflate_result::overruns: return reading::overruns;
    }
    std::transform(whole.begin(), whole.end(), room.begin(),
                   [](unsigned char b) { return static_cast<unsigned char>(~b); });
    libdeflate_zlib_decompress(fast, u.data, u.count, room.data(), u.bytes, nullptr);
    return room == whole ? reading::whole : reading::overruns;
}

// The deflate units of the file's first picture that lie in the file.
std::vector<unit> deflate_units(TIFF* t, const unsigned char* data, std::size_t size)
{
    std::vector<unit> units;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    std::uint32_t width = 0, height = 0;
    if ((compression != COMPRESSION_ADOBE_DEFLATE && compression != COMPRESSION_DEFLATE) ||
        !TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height) || height == 0)
        return units;
    const bool tiled = TIFFIsTiled(t) != 0;
    std::uint32_t rows = height;
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rows);
    rows = std::max<std::uint32_t>(1, std::min(rows, height));
    const std::uint32_t per_plane = (height + rows - 1) / rows;
    const std::uint32_t count = tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
    // (The other checks have bounded the tiles and the picture's size.)
    for (std::uint32_t i = 0; i < count; ++i) {
        int error = 0;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(t, i, &error);
        const std::uint64_t bytes_in = error ? 0 : TIFFGetStrileByteCountWithErr(t, i, &error);
        if (error || bytes_in == 0 || offset > size || bytes_in > size - offset)
            continue;
        // libtiff's room for a strip: the last one of a plane holds the rows left.
        const std::uint32_t top = (i % per_plane) * rows;
        const std::uint64_t bytes = tiled ? TIFFTileSize64(t) : TIFFVStripSize64(t, std::min(rows, height - top));
        const std::uint64_t whole = tiled ? bytes : TIFFVStripSize64(t, rows);
        if (bytes > 0 && bytes <= (std::uint64_t(1) << 32))
            units.push_back({data + offset, std::size_t(bytes_in), std::size_t(bytes), std::size_t(whole)});
    }
    return units;
}

} // namespace

bool tiff_deflate_units_read_whole(const unsigned char* data, std::size_t size, std::string& why)
{
    tiff_memory m{data, toff_t(size)};
    TIFF* t = open_tiff_in_memory(m, "memory", "rm");
    if (!t)
        return true;
    const std::vector<unit> units = deflate_units(t, data, size);
    TIFFClose(t);
    if (units.empty())
        return true;
    // On several threads, as the picture is decoded: each holds two units'
    // room, together no more than the allowance beyond one unit.
    std::size_t largest = 0;
    for (const unit& u : units)
        largest = std::max(largest, u.bytes);
    const unsigned most = std::max(1u, std::min(std::thread::hardware_concurrency(), 16u));
    const std::size_t workers = std::max<std::size_t>(
        1, std::min<std::size_t>({most, units.size(), std::size_t(unit_allowance / (2 * largest) + 1)}));
    std::atomic<std::size_t> next{0};
    std::atomic<bool> overruns{false}, damaged{false}, failed{false};
    const auto work = [&] {
        try {
            std::unique_ptr<libdeflate_decompressor, decompressor_free> fast(libdeflate_alloc_decompressor());
            unit_inflater exact;
            std::vector<unsigned char> room, picture;
            if (!fast)
                throw std::bad_alloc();
            for (std::size_t i = next++; i < units.size() && !overruns && !damaged; i = next++)
                switch (read_whole(fast.get(), exact, units[i], room, picture)) {
                case reading::whole: break;
                case reading::overruns: overruns = true; break;
                case reading::damaged: damaged = true; break;
                }
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    };
    std::vector<std::thread> threads;
    try {
        for (std::size_t i = 1; i < workers; ++i)
            threads.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads: the units are taken all the same.
    }
    work();
    for (std::thread& thread : threads)
        thread.join();
    if (failed)
        why = load_reason_text(load_reason::no_memory_to_decode);
    else if (damaged)
        why = load_reason_text(load_reason::data_damaged);
    else if (overruns)
        why = load_reason_text(load_reason::unit_overruns);
    return !failed && !damaged && !overruns;
}

} // namespace kiv
