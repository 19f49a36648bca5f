#include "kiv/io/raw_decoder.h"
#include "kiv/io/camera_raw_units.h"
#include "kiv/base/load_reasons.h"
#include <libraw/libraw.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace kiv {

namespace {

// Sees what LibRaw's header reading found, so that a file that cannot hold
// its picture data is refused before decoding: LibRaw's readers fill what is
// missing with zeros or garbage (the Panasonic one with uninitialised memory).
class checked_raw : public LibRaw {
public:
    checked_raw() : LibRaw(0) {}

    std::int64_t data_start() const { return libraw_internal_data.unpacker_data.data_offset; }

    // A file built on TIFF is judged by the strips and tiles its own
    // directories name (units, the walk of them): LibRaw's data_size is the
    // end of a tiled picture's table, or two SHORT byte counts read as one.
    bool data_fits(std::int64_t file_size, const camera_raw_units& units) const
    {
        if (units.names_place)
            return true;
        const auto& unpacker = libraw_internal_data.unpacker_data;
        const std::int64_t start = unpacker.data_offset;
        if (start < 0 || start >= file_size)
            return false;
        auto fits = [file_size](std::int64_t offset, std::int64_t bytes) {
            return offset >= 0 && bytes >= 0 && offset <= file_size && bytes <= file_size - offset;
        };
        if (!units.tiff && unpacker.data_size > 0 && !fits(start, unpacker.data_size))
            return false;
        // The byte counts the file's own directory gives for the picture.
        const unsigned ifds = units.tiff ? 0 : libraw_internal_data.identify_data.tiff_nifds;
        for (unsigned i = 0; i < ifds && i < LIBRAW_IFD_MAXCOUNT; ++i) {
            const tiff_ifd_t& ifd = tiff_ifd[i];
            if (ifd.offset != start)
                continue;
            if (ifd.bytes > 0 && !fits(start, ifd.bytes))
                return false;
            if (ifd.strip_offsets && ifd.strip_byte_counts) {
                const int strips = std::min(ifd.strip_offsets_count, ifd.strip_byte_counts_count);
                for (int s = 0; s < strips; ++s)
                    if (ifd.strip_byte_counts[s] > 0 && !fits(ifd.strip_offsets[s], ifd.strip_byte_counts[s]))
                        return false;
            }
        }
        for (const crx_data_header_t& track : unpacker.crx_header)
            if (track.MediaSize > 0 && std::int64_t(track.MediaOffset) == start && !fits(start, track.MediaSize))
                return false;
        // Formats whose header gives no size: no camera stores its picture in
        // less than a bit per 8 pixels, so a file cut near the end of its
        // tags cannot hold it.
        const std::int64_t pixels = std::int64_t(imgdata.sizes.raw_width) * imgdata.sizes.raw_height;
        return file_size - start >= pixels / 64;
    }
};

// Whether LibRaw, which knows the data for a camera RAW, knows it by its
// size alone: the same bytes and one more it no longer takes for one.
bool known_by_size_alone(const void* data, std::size_t size)
{
    std::unique_ptr<unsigned char[]> longer(new (std::nothrow) unsigned char[size + 1]);
    std::unique_ptr<LibRaw> probe(new (std::nothrow) LibRaw(0));
    if (!longer || !probe)
        return false; // (nor would its picture be decoded)
    std::memcpy(longer.get(), data, size);
    longer[size] = 0;
    return probe->open_buffer(longer.get(), size + 1) != LIBRAW_SUCCESS;
}

// LibRaw reports damaged or missing data through this callback (offset -1:
// the data ran past the end of the file) and otherwise decodes on.
struct data_errors {
    int count = 0;
    bool past_end = false;
    static void record(void* self, const char*, const int offset)
    {
        auto* errors = static_cast<data_errors*>(self);
        ++errors->count;
        if (offset < 0)
            errors->past_end = true;
    }
};

} // namespace

bool shows_another_format_or_nothing(const void* data, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    const bool tiff = size >= 4 && ((p[0] == 'I' && p[1] == 'I' && (p[2] == 42 || p[2] == 43) && p[3] == 0) ||
                                    (p[0] == 'M' && p[1] == 'M' && p[2] == 0 && (p[3] == 42 || p[3] == 43)));
    const bool jpeg = size >= 3 && p[0] == 0xff && p[1] == 0xd8 && p[2] == 0xff;
    const bool png = size >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0;
    return tiff || jpeg || png || std::all_of(p, p + size, [](unsigned char b) { return b == 0; });
}

bool camera_raw_known_by_size_alone(const void* data, std::size_t size)
{
    if (!data || size == 0)
        return false;
    std::unique_ptr<LibRaw> raw(new (std::nothrow) LibRaw(0));
    return raw && raw->open_buffer(const_cast<void*>(data), size) == LIBRAW_SUCCESS && known_by_size_alone(data, size);
}

bool decode_camera_raw(const void* data, std::size_t size, const raw_pixels_sink& sink, std::string& error)
{
    if (!data || size == 0) {
        error = load_reason_text(load_reason::picture_cut_short);
        return false;
    }
    // LibRaw's object is large; keep it off the stack.
    std::unique_ptr<checked_raw> raw(new (std::nothrow) checked_raw());
    if (!raw) {
        error = load_reason_text(load_reason::no_memory_to_decode);
        return false;
    }
    data_errors errors;
    raw->set_dataerror_handler(&data_errors::record, &errors);
    libraw_output_params_t& params = raw->imgdata.params;
    params.use_camera_wb = 1;
    params.use_camera_matrix = 1;
    params.output_bps = 16;
    params.gamm[0] = 1.0; // linear output: the tone curve is applied later
    params.gamm[1] = 1.0;
    params.user_qual = 3; // AHD demosaicing
    params.fbdd_noiserd = 2;
    params.threshold = 150.0f;

    int status = raw->open_buffer(const_cast<void*>(data), size);
    // Known by its size alone, yet another format or nothing: not known.
    if (status == LIBRAW_SUCCESS && shows_another_format_or_nothing(data, size) && known_by_size_alone(data, size))
        status = LIBRAW_FILE_UNSUPPORTED;
    // What LibRaw would decode past the end of the data, or over the zeros
    // of a copy still being written, without a word.
    if (status == LIBRAW_SUCCESS) {
        const std::int64_t start = raw->data_start();
        const camera_raw_units units = read_camera_raw_units(static_cast<const unsigned char*>(data), size,
                                                             std::uint64_t(start < 0 ? 0 : start));
        if (!units.whole) {
            error = units.why;
            return false;
        }
        if (!raw->data_fits(static_cast<std::int64_t>(size), units)) {
            error = load_reason_text(load_reason::picture_cut_short);
            return false;
        }
    }
    if (status == LIBRAW_SUCCESS)
        status = raw->unpack();
    if (errors.past_end) {
        error = load_reason_text(load_reason::picture_cut_short);
        return false;
    }
    if (errors.count > 0) {
        error = load_reason_text(load_reason::data_damaged);
        return false;
    }
    if (status == LIBRAW_SUCCESS)
        status = raw->dcraw_process();
    if (status != LIBRAW_SUCCESS) {
        error = load_reason_text(load_reason::camera_raw_failed, {libraw_strerror(status)});
        return false;
    }
    libraw_processed_image_t* image = raw->dcraw_make_mem_image(&status);
    if (!image) {
        error = load_reason_text(load_reason::camera_raw_failed, {libraw_strerror(status)});
        return false;
    }
    std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> owner(image,
                                                                                       LibRaw::dcraw_clear_mem);
    if (image->type != LIBRAW_IMAGE_BITMAP || image->bits != 16 || (image->colors != 1 && image->colors != 3)) {
        error = load_reason_text(load_reason::camera_raw_failed, {"unexpected output layout"});
        return false;
    }
    if (!sink(image->width, image->height, image->colors, reinterpret_cast<const std::uint16_t*>(image->data))) {
        error = load_reason_text(load_reason::pixels_not_stored);
        return false;
    }
    return true;
}

} // namespace kiv
