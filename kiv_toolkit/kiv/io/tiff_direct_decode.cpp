#include "kiv/io/tiff_direct_decode.h"
#include "kiv/image/pixel_buffers.h"
#include "kiv/io/decoder_messages.h"
#include "kiv/io/picture_limits.h"
#include "kiv/io/tiff_direct_layout.h"
#include "kiv/io/tiff_inflate.h"
#include "kiv/io/tiff_memory.h"
#include "kiv/io/tiff_resolution.h"
#include "kiv/base/load_reasons.h"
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

// Why a unit could not be decoded whole, the first a worker met.
enum class failure : int { none, cut_short, empty, damaged, overruns, library, memory };

} // namespace

struct tiff_direct_source::state {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    std::unique_ptr<reader> first;
    tiff_direct_layout l;
    tiff_direct_pixels pixels;
    std::size_t line = 0, pitch = 0;
    std::size_t unit_line = 0; // bytes of a decoded strip's or tile's row
    tiff_resolution resolution;
    std::vector<unsigned char> icc;

    // Bands of whole rows: strips in groups of about a megabyte, or a row of
    // tiles; each thread takes the next band not yet taken.
    std::uint32_t units_per_band = 1;
    std::uint32_t band_rows = 0;
    std::uint32_t bands = 0;

    std::uint64_t unit_bytes() const { return std::uint64_t(unit_line) * l.unit_height; }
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
        int error = 0;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(t, index, &error);
        const std::uint64_t count = error ? 0 : TIFFGetStrileByteCountWithErr(t, index, &error);
        if (error || offset > size || count > size - offset)
            return failure::cut_short; // its data lies past the file's end
        if (count == 0)
            return failure::empty;
        if (!l.inflated) {
            const tmsize_t read = l.tiled ? TIFFReadEncodedTile(t, index, to, tmsize_t(bytes))
                                          : TIFFReadEncodedStrip(t, index, to, tmsize_t(bytes));
            return read == tmsize_t(bytes) ? failure::none : failure::library;
        }
        // Past the unit, at most a whole one: a last strip stored whole.
        switch (inflater->inflate(data + offset, std::size_t(count), to, bytes, std::size_t(unit_bytes()))) {
        case inflate_result::whole: break;
        case inflate_result::damaged: return failure::damaged;
        case inflate_result::overruns: return failure::overruns;
        }
        finish_samples(l, to, row_samples, bytes / std::size_t(l.sample_bytes()) / row_samples);
        return failure::none;
    }

    // Decodes band b (0 the top one) into to, its rows bottom first.
    failure decode_band(TIFF* t, std::uint32_t b, unsigned char* to, std::vector<unsigned char>& unit,
                        unit_inflater* inflater) const
    {
        const std::size_t pixel = std::size_t(pixels.elements) * std::size_t(l.sample_bytes());
        const std::uint32_t y0 = b * band_rows;
        const std::uint32_t rows = std::min(band_rows, l.height - y0);
        const auto row_at = [&](std::uint32_t y) { return to + std::size_t(rows - 1 - (y - y0)) * pitch; };
        const int step = l.unit_samples();
        const std::size_t row_samples = std::size_t(l.unit_width) * std::size_t(step);
        for (int plane = 0; plane < l.planes(); ++plane) {
            const int first = l.separate ? plane : 0;
            if (l.tiled) {
                for (std::uint32_t x0 = 0; x0 < l.width; x0 += l.unit_width) {
                    const failure f = decode_unit(t, TIFFComputeTile(t, x0, y0, 0, std::uint16_t(plane)),
                                                  unit.data(), unit.size(), row_samples, inflater);
                    if (f != failure::none)
                        return f;
                    const std::uint32_t columns = std::min(l.unit_width, l.width - x0);
                    for (std::uint32_t y = y0; y < y0 + rows; ++y)
                        place_samples(l, pixels, unit.data() + (y - y0) * unit_line, first, step, step, columns,
                                      row_at(y) + x0 * pixel);
                }
                continue;
            }
            const std::uint32_t last = std::min(l.units, (b + 1) * units_per_band);
            for (std::uint32_t s = b * units_per_band; s < last; ++s) {
                const std::uint32_t top = s * l.unit_height;
                const std::uint32_t strip_rows = std::min(l.unit_height, l.height - top);
                // A strip of one row of the bitmap's own layout goes straight to its place.
                const bool in_place = strip_rows == 1 && pixels.identity && step == l.samples;
                unsigned char* target = in_place ? row_at(top) : unit.data();
                const failure f = decode_unit(t, s + std::uint32_t(plane) * l.units, target, unit_line * strip_rows,
                                              row_samples, inflater);
                if (f != failure::none)
                    return f;
                if (!in_place)
                    for (std::uint32_t y = top; y < top + strip_rows; ++y)
                        place_samples(l, pixels, unit.data() + (y - top) * unit_line, first, step, step, l.width,
                                      row_at(y));
            }
        }
        // Once every plane is in: premultiplied colours need their alpha.
        if (pixels_need_finishing(l))
            for (std::uint32_t r = 0; r < rows; ++r)
                finish_pixels(l, pixels, to + r * pitch, l.width);
        if (pitch != line)
            for (std::uint32_t r = 0; r < rows; ++r)
                std::memset(to + r * pitch + line, 0, pitch - line);
        return failure::none;
    }
};

tiff_direct_source::tiff_direct_source() : s_(new state) {}
tiff_direct_source::~tiff_direct_source() = default;

bool tiff_direct_source::open(const unsigned char* data, std::size_t size)
{
    s_->data = data;
    s_->size = size;
    s_->first.reset(new reader(data, size));
    TIFF* t = s_->first->tiff;
    if (!t || !read_direct_layout(t, s_->l))
        return false;
    const tiff_direct_layout& l = s_->l;
    s_->pixels = direct_pixels(l);
    s_->line = std::size_t(l.width) * std::size_t(s_->pixels.bits_per_pixel(l) / 8);
    s_->pitch = (s_->line + 3) & ~std::size_t(3);
    s_->unit_line = std::size_t(l.unit_width) * std::size_t(l.unit_samples()) * std::size_t(l.sample_bytes());
    std::uint32_t icc_bytes = 0;
    void* icc = nullptr;
    if (TIFFGetField(t, TIFFTAG_ICCPROFILE, &icc_bytes, &icc) && icc && icc_bytes > 0)
        s_->icc.assign(static_cast<const unsigned char*>(icc), static_cast<const unsigned char*>(icc) + icc_bytes);
    s_->resolution = read_tiff_resolution(t);
    return true;
}

bool tiff_direct_source::fits(std::string& why) const
{
    const tiff_direct_layout& l = s_->l;
    // (A strip holds no more rows than the picture.)
    return picture_fits(l.width, l.height, s_->pixels.bits_per_pixel(l) / 8, why) &&
           (!l.tiled ||
            tiles_fit(l.unit_width, l.unit_height, l.width, l.height, l.unit_samples() * l.sample_bytes(), why));
}

int tiff_direct_source::width() const { return int(s_->l.width); }
int tiff_direct_source::height() const { return int(s_->l.height); }
int tiff_direct_source::image_type() const { return s_->pixels.type; }
int tiff_direct_source::bits_per_pixel() const { return s_->pixels.bits_per_pixel(s_->l); }
std::size_t tiff_direct_source::pitch() const { return s_->pitch; }
unsigned tiff_direct_source::dots_per_meter_x() const { return s_->resolution.x; }
unsigned tiff_direct_source::dots_per_meter_y() const { return s_->resolution.y; }
const void* tiff_direct_source::icc() const { return s_->icc.empty() ? nullptr : s_->icc.data(); }
std::size_t tiff_direct_source::icc_bytes() const { return s_->icc.size(); }

bool tiff_direct_source::decode(unsigned char* bits, std::string& why, unsigned workers)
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
    // called read, has the last word. Every unit it read lies in the file
    // (one that does not is cut short above): data that runs out is the
    // unit's own, damaged.
    const data_problem said = decoder_reported_problem(FIF_TIFF);
    switch (failure(first_failure.load())) {
    case failure::none:
        why = refusal_for(said);
        break;
    case failure::cut_short: why = load_reason_sentence(load_reason::picture_cut_short); break;
    case failure::empty: why = unit_without_data(st.l.tiled); break;
    case failure::damaged: why = refusal_for(data_problem::damaged); break;
    case failure::overruns: why = load_reason_text(load_reason::unit_overruns); break;
    case failure::library: why = refusal_for(said != data_problem::none ? said : data_problem::damaged); break;
    case failure::memory: why = load_reason_text(load_reason::no_memory_to_decode); break;
    }
    return why.empty();
}

photo_decode_status decode_tiff_directly(const unsigned char* data, std::size_t size, FIBITMAP*& bitmap,
                                         std::string& error)
{
    bitmap = nullptr;
    route_decoder_messages();
    // The messages of a file read here are noted, not written (several
    // threads meet the same damage); the refusal says what they meant.
    const decoder_messages_muted quiet;
    tiff_direct_source source;
    if (!source.open(data, size))
        return photo_decode_status::not_handled;
    if (!source.fits(error))
        return photo_decode_status::failed;
    bitmap = allocate_bitmap(source.image_type(), source.width(), source.height(), source.bits_per_pixel());
    if (!bitmap || FreeImage_GetPitch(bitmap) != source.pitch()) {
        unload_bitmap(bitmap);
        bitmap = nullptr;
        error = load_reason_text(load_reason::no_memory_to_decode);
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
