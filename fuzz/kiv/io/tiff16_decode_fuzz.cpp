// The 16-bit TIFF decoder. A picture it decodes is written inside its rows
// and nowhere else (they end where an inaccessible page begins, and a pattern
// before them stays as it was); it holds the same bytes whatever its buffer
// held before and however many workers decoded it; and its rows are the
// samples a plain row-by-row read with libtiff gives (tile by tile for tiles,
// with zlib for deflate). A picture it refuses says why.
#include "kiv/io/decoder_messages.h"
#include "kiv/io/tiff16_decode.h"
#include "kiv/io/tiff_memory.h"
#include "support/fuzz_check.h"
#include <sys/mman.h>
#include <tiffio.h>
#include <unistd.h>
#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Pictures up to this many pixels: the fuzzer's time goes to many files.
constexpr std::int64_t largest_picture = std::int64_t(1) << 20;
constexpr unsigned char before_pattern = 0xA5;
constexpr std::size_t before_bytes = 64;

// `bytes` of rows ending at an inaccessible page, a pattern before them.
class guarded_rows {
public:
    explicit guarded_rows(std::size_t bytes, unsigned char fill)
    {
        const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
        const std::size_t usable = (bytes + before_bytes + page - 1) / page * page;
        total_ = usable + page;
        void* p = ::mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        FUZZ_CHECK(p != MAP_FAILED);
        base_ = static_cast<unsigned char*>(p);
        FUZZ_CHECK(::mprotect(base_ + usable, page, PROT_NONE) == 0);
        rows_ = base_ + usable - bytes;
        std::memset(base_, before_pattern, usable - bytes);
        std::memset(rows_, fill, bytes);
    }
    ~guarded_rows() { ::munmap(base_, total_); }
    guarded_rows(const guarded_rows&) = delete;
    guarded_rows& operator=(const guarded_rows&) = delete;

    unsigned char* rows() { return rows_; }
    bool before_untouched() const
    {
        for (const unsigned char* p = base_; p < rows_; ++p)
            if (*p != before_pattern)
                return false;
        return true;
    }

private:
    std::size_t total_ = 0;
    unsigned char* base_ = nullptr;
    unsigned char* rows_ = nullptr;
};

// Whether libtiff's PackBits decoder cut a run at a row's end while rows
// were read one at a time: the rows of a strip then depend on how many are
// decoded at once (a run may not cross rows, and reading a strip whole lets
// it), and the strip is read whole instead.
bool runs_cut = false;

void note_cut_runs(const char*, const char* format, va_list)
{
    if (format && std::strstr(format, "Discarding"))
        runs_cut = true;
}

// The picture top row first, read plainly by libtiff, row by row (strip by
// strip with `whole_strips`, tile by tile for tiles); false when libtiff
// cannot read a part of it.
bool plain_read(const uint8_t* data, std::size_t size, std::vector<unsigned char>& picture, std::size_t line,
                std::uint32_t height, bool whole_strips)
{
    kiv::tiff_memory m{data, toff_t(size)};
    TIFF* t = kiv::open_tiff_in_memory(m, "", "rm");
    if (!t)
        return false;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    if (compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE)
        TIFFSetField(t, TIFFTAG_DEFLATE_SUBCODEC, DEFLATE_SUBCODEC_ZLIB);
    picture.assign(line * height, 0);
    bool ok = true;
    if (!TIFFIsTiled(t) && !whole_strips) {
        for (std::uint32_t y = 0; ok && y < height; ++y)
            ok = TIFFReadScanline(t, picture.data() + y * line, y, 0) == 1;
    } else if (!TIFFIsTiled(t)) {
        std::uint32_t rows = height;
        TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rows);
        rows = std::min(rows, height);
        for (std::uint32_t s = 0; ok && s * rows < height; ++s) {
            const tmsize_t bytes = tmsize_t(std::min(rows, height - s * rows) * line);
            ok = TIFFReadEncodedStrip(t, s, picture.data() + s * rows * line, bytes) == bytes;
        }
    } else {
        std::uint32_t tile_width = 0, tile_height = 0, width = 0;
        TIFFGetField(t, TIFFTAG_TILEWIDTH, &tile_width);
        TIFFGetField(t, TIFFTAG_TILELENGTH, &tile_height);
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
        const std::size_t pixel = line / width;
        std::vector<unsigned char> tile(std::size_t(TIFFTileSize64(t)));
        for (std::uint32_t y0 = 0; ok && y0 < height; y0 += tile_height)
            for (std::uint32_t x0 = 0; ok && x0 < width; x0 += tile_width) {
                ok = TIFFReadTile(t, tile.data(), x0, y0, 0, 0) == tmsize_t(tile.size());
                for (std::uint32_t y = y0; ok && y < std::min(height, y0 + tile_height); ++y)
                    std::memcpy(picture.data() + y * line + x0 * pixel,
                                tile.data() + std::size_t(y - y0) * tile_width * pixel,
                                std::min(tile_width, width - x0) * pixel);
            }
    }
    TIFFClose(t);
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kiv::route_decoder_messages();
    kiv::mute_decoder_messages(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kiv::tiff16_source source;
    if (!source.open(data, size))
        return 0;
    std::string why;
    if (!source.fits(why)) {
        FUZZ_CHECK(!why.empty());
        return 0;
    }
    if (std::int64_t(source.width()) * source.height() > largest_picture)
        return 0;
    const std::size_t pitch = source.pitch(), height = std::size_t(source.height());
    const std::size_t line = std::size_t(source.width()) * std::size_t(source.bits_per_pixel() / 8);
    guarded_rows one(pitch * height, 0x00), several(pitch * height, 0xFF);
    std::string why_several;
    const bool decoded = source.decode(one.rows(), why, 1);
    const bool decoded_by_several = source.decode(several.rows(), why_several, 4);
    FUZZ_CHECK(one.before_untouched() && several.before_untouched());
    FUZZ_CHECK(decoded == decoded_by_several);
    if (!decoded) {
        FUZZ_CHECK(!why.empty() && !why_several.empty());
        return 0;
    }
    FUZZ_CHECK(std::memcmp(one.rows(), several.rows(), pitch * height) == 0);
    std::vector<unsigned char> plain;
    runs_cut = false;
    const TIFFErrorHandler warnings = TIFFSetWarningHandler(note_cut_runs);
    bool read = plain_read(data, size, plain, line, std::uint32_t(height), false);
    if (runs_cut)
        read = plain_read(data, size, plain, line, std::uint32_t(height), true);
    TIFFSetWarningHandler(warnings);
    FUZZ_CHECK(read);
    for (std::size_t y = 0; y < height; ++y) {
        const unsigned char* row = one.rows() + (height - 1 - y) * pitch;
        FUZZ_CHECK(std::memcmp(row, plain.data() + y * line, line) == 0);
        for (std::size_t p = line; p < pitch; ++p)
            FUZZ_CHECK(row[p] == 0);
    }
    return 0;
}
