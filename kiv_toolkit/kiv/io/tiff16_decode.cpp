#include "kiv/io/tiff16_decode.h"
#include "kiv/image/pixel_buffers.h"
#include "kiv/io/decoder_messages.h"
#include "kiv/io/picture_limits.h"
#include "kiv/io/tiff_inflate.h"
#include "kiv/io/tiff_memory.h"
#include "kiv/io/tiff_resolution.h"
#include <FreeImage.h>
#include <tiffio.h>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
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
    // Deflate streams are decoded here (tiff_inflate.h), and so are the
    // predictor and the byte order after them; libtiff decodes the others.
    bool inflated = false;
    bool predicted = false; // horizontal differencing
    bool swapped = false;   // the file's byte order is not this machine's
};

bool read_directly(std::uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_PACKBITS: return true;
    default: return false; // libtiff's other codecs hold buffers or dictionaries of their own
    }
}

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
    std::uint16_t compression = COMPRESSION_NONE, fill_order = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &fill_order);
    if (!read_directly(compression) || !TIFFIsCODECConfigured(compression) || fill_order != FILLORDER_MSB2LSB)
        return false;
    // The predictor is a field of the codecs that use one.
    if (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE ||
        compression == COMPRESSION_DEFLATE) {
        std::uint16_t predictor = PREDICTOR_NONE;
        TIFFGetFieldDefaulted(t, TIFFTAG_PREDICTOR, &predictor);
        if (predictor != PREDICTOR_NONE && predictor != PREDICTOR_HORIZONTAL)
            return false;
        l.predicted = predictor == PREDICTOR_HORIZONTAL;
    }
    l.inflated = compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE;
    l.swapped = TIFFIsByteSwapped(t) != 0;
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

// Why a unit could not be decoded whole, the first a worker met.
enum class failure : int { none, cut_short, damaged, library, memory };

// Undoes what the writer did to the samples of a decoded unit, as libtiff's
// decoder would: the byte order first, then horizontal differencing, row by
// row (each pixel was stored as its difference from the one before it).
void finish_samples(unsigned char* unit, std::size_t row_samples, std::size_t rows, int samples, bool swapped,
                    bool predicted)
{
    auto* s = reinterpret_cast<std::uint16_t*>(unit);
    const std::size_t count = row_samples * rows;
    if (swapped)
        for (std::size_t i = 0; i < count; ++i)
            s[i] = std::uint16_t(s[i] >> 8 | s[i] << 8);
    if (predicted)
        for (std::size_t r = 0; r < rows; ++r) {
            std::uint16_t* row = s + r * row_samples;
            for (std::size_t i = std::size_t(samples); i < row_samples; ++i)
                row[i] = std::uint16_t(row[i] + row[i - std::size_t(samples)]);
        }
}

} // namespace

struct tiff16_source::state {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    std::unique_ptr<reader> first;
    layout l;
    std::size_t line = 0, pitch = 0;
    tiff_resolution resolution;
    std::vector<unsigned char> icc;

    // Bands of whole rows: strips in groups of about a megabyte, or a row of
    // tiles; each thread takes the next band not yet taken.
    std::uint32_t units_per_band = 1;
    std::uint32_t band_rows = 0;
    std::uint32_t bands = 0;

    std::uint64_t unit_bytes() const
    {
        return l.tiled ? std::uint64_t(l.unit_width) * std::uint64_t(l.unit_height) * std::uint64_t(l.samples) * 2
                       : std::uint64_t(line) * l.unit_height;
    }
    std::uint64_t picture_bytes() const { return std::uint64_t(pitch) * l.height; }

    // Once the picture fits (its sizes are then far from overflowing).
    void plan_bands()
    {
        if (l.tiled) {
            units_per_band = std::uint32_t((std::uint64_t(l.width) + l.unit_width - 1) / l.unit_width);
            band_rows = l.unit_height;
        } else {
            const std::size_t strip_bytes = pitch * l.unit_height;
            units_per_band = std::uint32_t(std::max<std::size_t>(1, (std::size_t(1) << 20) / strip_bytes));
            band_rows = std::uint32_t(std::min<std::uint64_t>(l.height, std::uint64_t(units_per_band) * l.unit_height));
        }
        bands = std::uint32_t((std::uint64_t(l.height) + band_rows - 1) / band_rows);
    }

    // Strip or tile `index` decoded whole into `bytes` bytes at to, the rows
    // `row_samples` samples long.
    failure decode_unit(TIFF* t, std::uint32_t index, unsigned char* to, std::size_t bytes, std::size_t row_samples,
                        unit_inflater* inflater) const
    {
        if (!l.inflated) {
            const tmsize_t read = l.tiled ? TIFFReadEncodedTile(t, index, to, tmsize_t(bytes))
                                          : TIFFReadEncodedStrip(t, index, to, tmsize_t(bytes));
            return read == tmsize_t(bytes) ? failure::none : failure::library;
        }
        int error = 0;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(t, index, &error);
        const std::uint64_t count = error ? 0 : TIFFGetStrileByteCountWithErr(t, index, &error);
        if (error || offset > size || count > size - offset)
            return failure::cut_short; // its data lies past the file's end
        switch (inflater->inflate(data + offset, std::size_t(count), to, bytes)) {
        case inflate_result::whole: break;
        case inflate_result::cut_short: return failure::cut_short;
        case inflate_result::damaged: return failure::damaged;
        }
        finish_samples(to, row_samples, bytes / 2 / row_samples, l.samples, l.swapped, l.predicted);
        return failure::none;
    }

    // Decodes band b (0 the top one) into to, its rows bottom first.
    failure decode_band(TIFF* t, std::uint32_t b, unsigned char* to, std::vector<unsigned char>& unit,
                        unit_inflater* inflater) const
    {
        const std::size_t pixel = std::size_t(l.samples) * 2;
        const std::uint32_t y0 = b * band_rows;
        const std::uint32_t rows = std::min(band_rows, l.height - y0);
        const auto row_at = [&](std::uint32_t y) { return to + std::size_t(rows - 1 - (y - y0)) * pitch; };
        if (l.tiled) {
            const std::size_t tile_line = std::size_t(l.unit_width) * pixel;
            for (std::uint32_t x0 = 0; x0 < l.width; x0 += l.unit_width) {
                const failure f = decode_unit(t, TIFFComputeTile(t, x0, y0, 0, 0), unit.data(), unit.size(),
                                              std::size_t(l.unit_width) * std::size_t(l.samples), inflater);
                if (f != failure::none)
                    return f;
                const std::size_t columns = std::min(l.unit_width, l.width - x0) * pixel;
                for (std::uint32_t y = y0; y < y0 + rows; ++y)
                    std::memcpy(row_at(y) + x0 * pixel, unit.data() + (y - y0) * tile_line, columns);
            }
        } else {
            for (std::uint32_t s = b * units_per_band; s < std::min(l.units, (b + 1) * units_per_band); ++s) {
                const std::uint32_t top = s * l.unit_height;
                const std::uint32_t strip_rows = std::min(l.unit_height, l.height - top);
                // A strip of one row goes straight to its place.
                unsigned char* target = strip_rows == 1 ? row_at(top) : unit.data();
                const failure f = decode_unit(t, s, target, line * strip_rows,
                                              std::size_t(l.width) * std::size_t(l.samples), inflater);
                if (f != failure::none)
                    return f;
                if (strip_rows > 1)
                    for (std::uint32_t y = top; y < top + strip_rows; ++y)
                        std::memcpy(row_at(y), unit.data() + (y - top) * line, line);
            }
        }
        if (pitch != line)
            for (std::uint32_t r = 0; r < rows; ++r)
                std::memset(to + r * pitch + line, 0, pitch - line);
        return failure::none;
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
    s_->resolution = read_tiff_resolution(t);
    return true;
}

bool tiff16_source::fits(std::string& why) const
{
    const layout& l = s_->l;
    // (A strip holds no more rows than the picture.)
    return picture_fits(l.width, l.height, l.samples * 2, why) &&
           (!l.tiled || tiles_fit(l.unit_width, l.unit_height, l.width, l.height, l.samples * 2, why));
}

int tiff16_source::width() const { return int(s_->l.width); }
int tiff16_source::height() const { return int(s_->l.height); }
int tiff16_source::image_type() const { return s_->l.samples == 4 ? FIT_RGBA16 : FIT_RGB16; }
int tiff16_source::bits_per_pixel() const { return s_->l.samples * 16; }
std::size_t tiff16_source::pitch() const { return s_->pitch; }
unsigned tiff16_source::dots_per_meter_x() const { return s_->resolution.x; }
unsigned tiff16_source::dots_per_meter_y() const { return s_->resolution.y; }
const void* tiff16_source::icc() const { return s_->icc.empty() ? nullptr : s_->icc.data(); }
std::size_t tiff16_source::icc_bytes() const { return s_->icc.size(); }

bool tiff16_source::decode(unsigned char* bits, std::string& why, unsigned workers)
{
    if (!fits(why))
        return false;
    s_->plan_bands();
    const state& st = *s_;
    const std::uint32_t bands = st.bands;
    // Every worker holds a unit buffer: together no more than the allowance
    // beyond the picture's size.
    const std::uint64_t unit_bytes = st.unit_bytes();
    const std::uint64_t buffers = std::max<std::uint64_t>(1, (st.picture_bytes() + unit_allowance) / unit_bytes);
    const unsigned most = workers > 0 ? workers : std::max(1u, std::min(std::thread::hardware_concurrency(), 16u));
    workers = unsigned(std::max<std::uint64_t>(1, std::min<std::uint64_t>({most, bands, buffers})));
    reset_decoder_reports();
    std::atomic<std::uint32_t> next{0};
    std::atomic<int> first_failure{int(failure::none)};
    const auto fail = [&](failure f) {
        int none = int(failure::none);
        first_failure.compare_exchange_strong(none, int(f));
    };
    const auto work = [&] {
        // Nothing leaves a worker but its failure.
        try {
            reader r(st.data, st.size);
            if (!r.tiff)
                return fail(failure::memory);
            std::vector<unsigned char> unit(static_cast<std::size_t>(unit_bytes));
            std::unique_ptr<unit_inflater> inflater(st.l.inflated ? new unit_inflater : nullptr);
            while (first_failure.load() == int(failure::none)) {
                const std::uint32_t b = next.fetch_add(1);
                if (b >= bands)
                    return;
                // Band b's rows end where the rows below it begin (bottom row first).
                const std::uint32_t below = st.l.height - std::min(st.l.height, (b + 1) * st.band_rows);
                const failure f = st.decode_band(r.tiff, b, bits + std::size_t(below) * st.pitch, unit, inflater.get());
                if (f != failure::none)
                    fail(f);
            }
        } catch (const std::bad_alloc&) {
            fail(failure::memory);
        }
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
    // A library that said data is missing or damaged, even of a unit it
    // called read, has the last word.
    const data_problem said = decoder_reported_problem();
    switch (failure(first_failure.load())) {
    case failure::none:
        why = refusal_for(said);
        break;
    case failure::cut_short: why = picture_cut_short; break;
    case failure::damaged: why = refusal_for(data_problem::damaged); break;
    case failure::library: why = refusal_for(said != data_problem::none ? said : data_problem::damaged); break;
    case failure::memory: why = "There is not enough memory to decode it."; break;
    }
    return why.empty();
}

photo_decode_status decode_tiff16(const unsigned char* data, std::size_t size, FIBITMAP*& bitmap, std::string& error)
{
    bitmap = nullptr;
    route_decoder_messages();
    // The messages of a file read here are noted, not written (several
    // threads meet the same damage); the refusal says what they meant.
    mute_decoder_messages(true);
    struct unmute {
        ~unmute() { mute_decoder_messages(false); }
    } unmute_at_end;
    tiff16_source source;
    if (!source.open(data, size))
        return photo_decode_status::not_handled;
    if (!source.fits(error))
        return photo_decode_status::failed;
    bitmap = allocate_bitmap(source.image_type(), source.width(), source.height(), source.bits_per_pixel());
    if (!bitmap || FreeImage_GetPitch(bitmap) != source.pitch()) {
        unload_bitmap(bitmap);
        bitmap = nullptr;
        error = "There is not enough memory to decode it.";
        return photo_decode_status::failed;
    }
    if (!source.decode(FreeImage_GetBits(bitmap), error)) {
        unload_bitmap(bitmap);
        bitmap = nullptr;
        return photo_decode_status::failed;
    }
    if (source.icc())
        FreeImage_CreateICCProfile(bitmap, const_cast<void*>(source.icc()), long(source.icc_bytes()));
    FreeImage_SetDotsPerMeterX(bitmap, source.dots_per_meter_x());
    FreeImage_SetDotsPerMeterY(bitmap, source.dots_per_meter_y());
    return photo_decode_status::decoded;
}

} // namespace kiv
