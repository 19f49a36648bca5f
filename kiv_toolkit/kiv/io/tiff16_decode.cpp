#include "kiv/io/tiff16_decode.h"
#include "kiv/image/pixel_buffers.h"
#include "kiv/io/decoder_messages.h"
#include "kiv/io/picture_limits.h"
#include "kiv/io/tiff_memory.h"
#include <FreeImage.h>
#include <tiffio.h>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace kiv {

namespace {

// One reader of the file: libtiff's state is its own, so each thread has one.
struct reader {
    tiff_memory source;
    TIFF* tiff = nullptr;
    // Mapped, so that strip data is read where it lies instead of through a buffer.
    reader(const unsigned char* data, std::size_t size) : source{data, toff_t(size)}
    {
        tiff = open_tiff_in_memory(source, "", "r");
    }
    ~reader()
    {
        if (tiff)
            TIFFClose(tiff);
    }
    reader(const reader&) = delete;
    reader& operator=(const reader&) = delete;
};

struct layout {
    std::uint32_t width = 0, height = 0;
    int samples = 0;             // 3 or 4, 16 bits each
    bool tiled = false;
    std::uint32_t unit_width = 0; // a tile's, or the width for strips
    std::uint32_t unit_height = 0; // a tile's, or the rows of a strip
    std::uint32_t units = 0;       // strips or tiles
};

// The layouts FreeImage reads as RGB16 or RGBA16 straight from the samples.
bool read_layout(TIFF* t, layout& l)
{
    std::uint16_t bits = 0, samples = 0, photometric = 0, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
    if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &l.width) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &l.height) ||
        !TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits) ||
        !TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples) ||
        !TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric))
        return false;
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &format);
    if (bits != 16 || photometric != PHOTOMETRIC_RGB || planar != PLANARCONFIG_CONTIG ||
        format != SAMPLEFORMAT_UINT || l.width == 0 || l.height == 0)
        return false;
    if (samples == 4) {
        std::uint16_t extra_count = 0;
        std::uint16_t* extra = nullptr;
        if (!TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extra_count, &extra) || extra_count != 1 ||
            extra[0] != EXTRASAMPLE_UNASSALPHA)
            return false;
    } else if (samples != 3) {
        return false;
    }
    l.samples = samples;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    if (!TIFFIsCODECConfigured(compression))
        return false;
    l.tiled = TIFFIsTiled(t) != 0;
    if (l.tiled) {
        if (!TIFFGetField(t, TIFFTAG_TILEWIDTH, &l.unit_width) || !TIFFGetField(t, TIFFTAG_TILELENGTH, &l.unit_height))
            return false;
        l.units = TIFFNumberOfTiles(t);
    } else {
        l.unit_width = l.width;
        TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &l.unit_height);
        l.unit_height = std::min(l.unit_height, l.height);
        l.units = TIFFNumberOfStrips(t);
    }
    if (l.unit_width == 0 || l.unit_height == 0 || l.units == 0)
        return false;
    const std::uint64_t across = (std::uint64_t(l.width) + l.unit_width - 1) / l.unit_width;
    const std::uint64_t down = (std::uint64_t(l.height) + l.unit_height - 1) / l.unit_height;
    return l.units == across * down;
}

// Resolution as FreeImage's reader takes it: inches unless the file says
// centimetres, 300 per inch when it gives none; a unit of another kind
// leaves a new bitmap's 72 per inch.
void resolution(TIFF* t, unsigned& dpm_x, unsigned& dpm_y)
{
    float x = 300, y = 300;
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetField(t, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetField(t, TIFFTAG_XRESOLUTION, &x);
    TIFFGetField(t, TIFFTAG_YRESOLUTION, &y);
    if (unit == RESUNIT_NONE && x > 0 && y > 0)
        unit = RESUNIT_INCH;
    dpm_x = dpm_y = 2835;
    if (unit == RESUNIT_INCH) {
        dpm_x = unsigned(x / 0.0254 + 0.5);
        dpm_y = unsigned(y / 0.0254 + 0.5);
    } else if (unit == RESUNIT_CENTIMETER) {
        dpm_x = unsigned(x * 100.0 + 0.5);
        dpm_y = unsigned(y * 100.0 + 0.5);
    }
}

// Mutes the decoder's messages for the length of a try: a file this cannot
// read is decoded again by FreeImage, which reports what it finds.
struct quiet_messages {
    quiet_messages() { mute_decoder_messages(true); }
    ~quiet_messages() { mute_decoder_messages(false); }
};

} // namespace

struct tiff16_source::state {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    std::unique_ptr<reader> first;
    layout l;
    std::size_t line = 0, pitch = 0;
    unsigned dpm_x = 0, dpm_y = 0;
    std::vector<unsigned char> icc;

    // Bands of whole rows: strips in groups of about a megabyte, or a row of
    // tiles; each thread takes the next band not yet taken.
    std::uint32_t units_per_band = 1;
    std::uint32_t band_rows = 0;
    std::uint32_t bands = 0;

    // Decodes band b (0 the top one) into to, its rows bottom first; false
    // when libtiff cannot read a unit of it whole.
    bool decode_band(TIFF* t, std::uint32_t b, unsigned char* to, std::vector<unsigned char>& unit) const
    {
        const std::size_t pixel = std::size_t(l.samples) * 2;
        const std::uint32_t y0 = b * band_rows;
        const std::uint32_t rows = std::min(band_rows, l.height - y0);
        const auto row_at = [&](std::uint32_t y) { return to + std::size_t(rows - 1 - (y - y0)) * pitch; };
        if (l.tiled) {
            const std::size_t tile_line = std::size_t(l.unit_width) * pixel;
            const tmsize_t tile_bytes = tmsize_t(tile_line * l.unit_height);
            for (std::uint32_t x0 = 0; x0 < l.width; x0 += l.unit_width) {
                if (TIFFReadEncodedTile(t, TIFFComputeTile(t, x0, y0, 0, 0), unit.data(), tile_bytes) != tile_bytes)
                    return false;
                const std::size_t columns = std::min(l.unit_width, l.width - x0) * pixel;
                for (std::uint32_t y = y0; y < y0 + rows; ++y)
                    std::memcpy(row_at(y) + x0 * pixel, unit.data() + (y - y0) * tile_line, columns);
            }
        } else {
            for (std::uint32_t s = b * units_per_band; s < std::min(l.units, (b + 1) * units_per_band); ++s) {
                const std::uint32_t top = s * l.unit_height;
                const std::uint32_t strip_rows = std::min(l.unit_height, l.height - top);
                const tmsize_t bytes = tmsize_t(line * strip_rows);
                // A strip of one row goes straight to its place.
                unsigned char* target = strip_rows == 1 ? row_at(top) : unit.data();
                if (TIFFReadEncodedStrip(t, s, target, bytes) != bytes)
                    return false;
                if (strip_rows > 1)
                    for (std::uint32_t y = top; y < top + strip_rows; ++y)
                        std::memcpy(row_at(y), unit.data() + (y - top) * line, line);
            }
        }
        if (pitch != line)
            for (std::uint32_t r = 0; r < rows; ++r)
                std::memset(to + r * pitch + line, 0, pitch - line);
        return true;
    }
};

tiff16_source::tiff16_source() : s_(new state) {}
tiff16_source::~tiff16_source() = default;

bool tiff16_source::open(const unsigned char* data, std::size_t size)
{
    s_->data = data;
    s_->size = size;
    s_->first.reset(new reader(data, size));
    TIFF* t = s_->first->tiff;
    if (!t || !read_layout(t, s_->l))
        return false;
    const layout& l = s_->l;
    s_->line = std::size_t(l.width) * std::size_t(l.samples) * 2;
    s_->pitch = (s_->line + 3) & ~std::size_t(3);
    std::uint32_t icc_bytes = 0;
    void* icc = nullptr;
    if (TIFFGetField(t, TIFFTAG_ICCPROFILE, &icc_bytes, &icc) && icc && icc_bytes > 0)
        s_->icc.assign(static_cast<const unsigned char*>(icc), static_cast<const unsigned char*>(icc) + icc_bytes);
    resolution(t, s_->dpm_x, s_->dpm_y);
    if (l.tiled) {
        s_->units_per_band = (l.width + l.unit_width - 1) / l.unit_width;
        s_->band_rows = l.unit_height;
    } else {
        const std::size_t strip_bytes = s_->pitch * l.unit_height;
        s_->units_per_band = std::uint32_t(std::max<std::size_t>(1, (std::size_t(1) << 20) / strip_bytes));
        s_->band_rows = std::uint32_t(std::min<std::uint64_t>(l.height, std::uint64_t(s_->units_per_band) * l.unit_height));
    }
    s_->bands = (l.height + s_->band_rows - 1) / s_->band_rows;
    return true;
}

int tiff16_source::width() const { return int(s_->l.width); }
int tiff16_source::height() const { return int(s_->l.height); }
int tiff16_source::image_type() const { return s_->l.samples == 4 ? FIT_RGBA16 : FIT_RGB16; }
int tiff16_source::bits_per_pixel() const { return s_->l.samples * 16; }
std::size_t tiff16_source::pitch() const { return s_->pitch; }
unsigned tiff16_source::dots_per_meter_x() const { return s_->dpm_x; }
unsigned tiff16_source::dots_per_meter_y() const { return s_->dpm_y; }
const void* tiff16_source::icc() const { return s_->icc.empty() ? nullptr : s_->icc.data(); }
std::size_t tiff16_source::icc_bytes() const { return s_->icc.size(); }

bool tiff16_source::decode(unsigned char* bits)
{
    const state& st = *s_;
    const std::uint32_t bands = st.bands;
    const unsigned workers = std::max(1u, std::min({std::thread::hardware_concurrency(), 16u, bands}));
    std::atomic<std::uint32_t> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        reader r(st.data, st.size);
        std::vector<unsigned char> unit;
        try {
            unit.resize(st.l.tiled ? std::size_t(st.l.unit_width) * std::size_t(st.l.samples) * 2 * st.l.unit_height
                                   : st.line * st.l.unit_height);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        while (r.tiff && !failed) {
            const std::uint32_t b = next.fetch_add(1);
            if (b >= bands)
                return;
            // Band b's rows end where the rows below it begin (bottom row first).
            const std::uint32_t below = st.l.height - std::min(st.l.height, (b + 1) * st.band_rows);
            if (!st.decode_band(r.tiff, b, bits + std::size_t(below) * st.pitch, unit))
                failed = true;
        }
        if (!r.tiff)
            failed = true;
    };
    std::vector<std::thread> threads;
    try {
        for (unsigned i = 1; i < workers; ++i)
            threads.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads, or this one alone: the bands are taken all the same.
    }
    work();
    for (std::thread& thread : threads)
        thread.join();
    return !failed && !decoder_reported_missing_data();
}

photo_decode_status decode_tiff16(const unsigned char* data, std::size_t size, FIBITMAP*& bitmap, std::string& error)
{
    bitmap = nullptr;
    const quiet_messages quiet;
    reset_decoder_reports();
    tiff16_source source;
    if (!source.open(data, size))
        return photo_decode_status::not_handled;
    if (!picture_fits(source.width(), source.height(), source.bits_per_pixel() / 8, error))
        return photo_decode_status::failed;
    bitmap = allocate_bitmap(source.image_type(), source.width(), source.height(), source.bits_per_pixel());
    if (!bitmap || FreeImage_GetPitch(bitmap) != source.pitch()) {
        unload_bitmap(bitmap);
        bitmap = nullptr;
        return photo_decode_status::not_handled;
    }
    const bool ok = source.decode(FreeImage_GetBits(bitmap));
    if (!ok) {
        unload_bitmap(bitmap);
        bitmap = nullptr;
        return photo_decode_status::not_handled;
    }
    if (source.icc())
        FreeImage_CreateICCProfile(bitmap, const_cast<void*>(source.icc()), long(source.icc_bytes()));
    FreeImage_SetDotsPerMeterX(bitmap, source.dots_per_meter_x());
    FreeImage_SetDotsPerMeterY(bitmap, source.dots_per_meter_y());
    return photo_decode_status::decoded;
}

} // namespace kiv
