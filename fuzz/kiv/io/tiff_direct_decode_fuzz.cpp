// The direct TIFF decoder, on files as the decoder program gives them to it:
// their first directory cut down to the tags that describe the picture (a
// file that cut refuses is no input). A picture it decodes is written inside its rows
// and nowhere else (they end where an inaccessible page begins, and a pattern
// before them stays as it was); it holds the same bytes whatever its buffer
// held before and however many workers decoded it; and its rows are the
// samples a plain row-by-row read with libtiff gives (tile by tile for tiles,
// plane by plane for planes, with zlib for deflate), placed as the bitmap
// keeps them: premultiplied colours divided by their alpha, white-as-zero
// grey inverted, an unnamed extra sample left out. A picture it refuses says
// why. The guards of FreeImage's road (against deflate units it would leave
// unfinished, and layouts whose samples it reads wrong) read within the
// file and say why they refuse one.
#include "kiv/io/decoder_messages.h"
#include "kiv/io/format_coverage.h"
#include "kiv/io/tiff_deflate_check.h"
#include "kiv/io/tiff_direct_decode.h"
#include "kiv/io/tiff_directory_trim.h"
#include "kiv/io/tiff_memory.h"
#include "kiv/io/tiff_sample_check.h"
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

// The file's samples, as libtiff reads them plainly.
struct plain_picture {
    std::uint32_t width = 0, height = 0;
    int bits = 0, samples = 0;
    bool white_is_zero = false;
    int extra = -1; // the extra sample's kind, -1 none
    std::vector<unsigned char> bytes; // rows top first, a pixel's samples together

    std::uint16_t sample(std::uint32_t x, std::uint32_t y, int c) const
    {
        const std::size_t i = (std::size_t(y) * width + x) * std::size_t(samples) + std::size_t(c);
        if (bits == 8)
            return bytes[i];
        std::uint16_t v;
        std::memcpy(&v, bytes.data() + i * 2, 2);
        return v;
    }
};

// A plane (or all samples, `per_pixel` of them) of `unit` rows placed in the picture.
void put_rows(plain_picture& p, const unsigned char* in, std::uint32_t x0, std::uint32_t y0, std::uint32_t in_width,
              std::uint32_t columns, std::uint32_t rows, int plane, int per_pixel)
{
    const std::size_t size = std::size_t(p.bits / 8);
    for (std::uint32_t y = 0; y < rows; ++y)
        for (std::uint32_t x = 0; x < columns; ++x)
            for (int c = 0; c < per_pixel; ++c)
                std::memcpy(p.bytes.data() +
                                ((std::size_t(y0 + y) * p.width + x0 + x) * std::size_t(p.samples) +
                                 std::size_t(plane + c)) * size,
                            in + ((std::size_t(y) * in_width + x) * std::size_t(per_pixel) + std::size_t(c)) * size,
                            size);
}

// The picture read plainly by libtiff, row by row (strip by strip with
// `whole_strips`, tile by tile for tiles), each plane in turn; false when
// libtiff cannot read a part of it.
bool plain_read(const uint8_t* data, std::size_t size, plain_picture& p, bool whole_strips)
{
    kiv::tiff_memory m{data, toff_t(size)};
    TIFF* t = kiv::open_tiff_in_memory(m, "", "rm");
    if (!t)
        return false;
    std::uint16_t compression = COMPRESSION_NONE, bits = 0, samples = 0, planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &p.width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &p.height);
    p.bits = bits;
    p.samples = samples;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK, extra_count = 0;
    std::uint16_t* extra = nullptr;
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    p.white_is_zero = photometric == PHOTOMETRIC_MINISWHITE;
    if (TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extra_count, &extra) && extra_count == 1)
        p.extra = extra[0];
    if (compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE)
        TIFFSetField(t, TIFFTAG_DEFLATE_SUBCODEC, DEFLATE_SUBCODEC_ZLIB);
    const bool separate = planar == PLANARCONFIG_SEPARATE && samples > 1;
    const int planes = separate ? samples : 1;
    const int per_pixel = separate ? 1 : samples;
    const std::size_t line = std::size_t(p.width) * std::size_t(per_pixel) * std::size_t(bits / 8);
    p.bytes.assign(std::size_t(p.width) * p.height * std::size_t(samples) * std::size_t(bits / 8), 0);
    bool ok = true;
    for (int plane = 0; ok && plane < planes; ++plane) {
        const int first = separate ? plane : 0;
        if (!TIFFIsTiled(t) && !whole_strips) {
            std::vector<unsigned char> row(line);
            for (std::uint32_t y = 0; ok && y < p.height; ++y) {
                ok = TIFFReadScanline(t, row.data(), y, std::uint16_t(plane)) == 1;
                put_rows(p, row.data(), 0, y, p.width, p.width, 1, first, per_pixel);
            }
        } else if (!TIFFIsTiled(t)) {
            std::uint32_t rows = p.height;
            TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rows);
            rows = std::min(rows, p.height);
            std::vector<unsigned char> strip(line * rows);
            for (std::uint32_t y0 = 0; ok && y0 < p.height; y0 += rows) {
                const std::uint32_t n = std::min(rows, p.height - y0);
                const tmsize_t bytes = tmsize_t(n * line);
                ok = TIFFReadEncodedStrip(t, TIFFComputeStrip(t, y0, std::uint16_t(plane)), strip.data(), bytes) ==
                     bytes;
                put_rows(p, strip.data(), 0, y0, p.width, p.width, n, first, per_pixel);
            }
        } else {
            std::uint32_t tile_width = 0, tile_height = 0;
            TIFFGetField(t, TIFFTAG_TILEWIDTH, &tile_width);
            TIFFGetField(t, TIFFTAG_TILELENGTH, &tile_height);
            std::vector<unsigned char> tile(std::size_t(TIFFTileSize64(t)));
            for (std::uint32_t y0 = 0; ok && y0 < p.height; y0 += tile_height)
                for (std::uint32_t x0 = 0; ok && x0 < p.width; x0 += tile_width) {
                    ok = TIFFReadTile(t, tile.data(), x0, y0, 0, std::uint16_t(plane)) == tmsize_t(tile.size());
                    put_rows(p, tile.data(), x0, y0, tile_width, std::min(tile_width, p.width - x0),
                             std::min(tile_height, p.height - y0), first, per_pixel);
                }
        }
    }
    TIFFClose(t);
    return ok;
}

// Element e of the bitmap's pixel (x, y), from the plain samples: 8 bits as
// BGR(A) with grey in each colour and opaque without alpha; 16 bits as they
// are, grey with alpha as RGBA. A colour stands for what its sample says:
// inverted for white as zero, divided by a premultiplied alpha (rounded, at
// most the largest value, nothing where the alpha is 0).
std::uint16_t bitmap_element(const plain_picture& p, std::uint32_t x, std::uint32_t y, int e)
{
    const bool has_extra = p.samples == 2 || p.samples == 4;
    const bool alpha = has_extra && p.extra != EXTRASAMPLE_UNSPECIFIED;
    const int colours = p.samples <= 2 ? 1 : 3;
    const std::uint32_t max = p.bits == 8 ? 0xff : 0xffff;
    const std::uint32_t a = alpha ? p.sample(x, y, colours) : max;
    const auto colour = [&](int c) -> std::uint16_t {
        std::uint32_t v = p.sample(x, y, c);
        if (p.white_is_zero)
            v = max - v;
        if (alpha && p.extra == EXTRASAMPLE_ASSOCALPHA)
            v = a == 0 ? 0 : std::uint32_t(std::min<std::uint64_t>(max, (std::uint64_t(v) * max + a / 2) / a));
        return std::uint16_t(v);
    };
    const bool grey = colours == 1;
    const int elements = p.bits == 8 ? (grey || alpha ? 4 : 3) : grey ? (alpha ? 4 : 1) : alpha ? 4 : 3;
    if (elements == 4 && e == 3)
        return std::uint16_t(a);
    if (grey)
        return colour(0);
    return p.bits == 8 ? colour(2 - e) : colour(e);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kiv::route_decoder_messages();
    kiv::mute_decoder_messages(true);
    return 0;
}

// The deflate guard, on the files the decoder program would give it: those
// whose units lie in the file, of pictures of a size the fuzzer takes.
void check_deflate_guard(const uint8_t* data, std::size_t size)
{
    kiv::tiff_memory m{data, toff_t(size)};
    TIFF* t = kiv::open_tiff_in_memory(m, "", "rm");
    if (!t)
        return;
    std::uint32_t width = 0, height = 0;
    const bool small = TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) && TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height) &&
                       std::int64_t(width) * height <= largest_picture;
    TIFFClose(t);
    std::string why;
    if (!small || !kiv::format_data_covers_picture(FIF_TIFF, data, size, why))
        return;
    FUZZ_CHECK(kiv::tiff_deflate_units_read_whole(data, size, why) || !why.empty());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t input_size)
{
    // The decoder program is never given an empty file, and cuts the
    // directory down before any reader opens it.
    if (input_size == 0)
        return 0;
    std::vector<uint8_t> file(input, input + input_size);
    std::string trimmed_why;
    if (!kiv::trim_tiff_directory(file.data(), file.size(), trimmed_why)) {
        FUZZ_CHECK(!trimmed_why.empty());
        return 0;
    }
    const uint8_t* data = file.data();
    const std::size_t size = file.size();
    check_deflate_guard(data, size);
    std::string sample_why;
    FUZZ_CHECK(kiv::freeimage_reads_tiff_samples(data, size, sample_why) || !sample_why.empty());
    kiv::tiff_direct_source source;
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
    plain_picture plain;
    runs_cut = false;
    const TIFFErrorHandler warnings = TIFFSetWarningHandler(note_cut_runs);
    bool read = plain_read(data, size, plain, false);
    if (runs_cut)
        read = plain_read(data, size, plain, true);
    TIFFSetWarningHandler(warnings);
    FUZZ_CHECK(read && plain.width == std::uint32_t(source.width()) && plain.height == height);
    const std::size_t element_bytes = std::size_t(plain.bits / 8);
    const int elements = int(line / element_bytes / plain.width);
    for (std::size_t y = 0; y < height; ++y) {
        const unsigned char* row = one.rows() + (height - 1 - y) * pitch;
        for (std::uint32_t x = 0; x < plain.width; ++x)
            for (int e = 0; e < elements; ++e) {
                const unsigned char* at = row + (std::size_t(x) * std::size_t(elements) + std::size_t(e)) * element_bytes;
                std::uint16_t v = *at;
                if (element_bytes == 2)
                    std::memcpy(&v, at, 2);
                FUZZ_CHECK(v == bitmap_element(plain, x, std::uint32_t(y), e));
            }
        for (std::size_t p = line; p < pitch; ++p)
            FUZZ_CHECK(row[p] == 0);
    }
    return 0;
}
