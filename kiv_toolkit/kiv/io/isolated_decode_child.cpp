// The decoder child: reads a file's bytes from its standard input, decodes them
// with FreeImage or LibRaw inside the limits it was given, and writes the
// bitmap to its standard output. Anything going wrong ends only this process.
#include "kiv/base/load_reasons.h"
#include "kiv/image/image_freeimage.h"
#include "kiv/io/bmp_raster_mends.h"
#include "kiv/io/bounded_input.h"
#include "kiv/io/camera_raw_units.h"
#include "kiv/io/decoder_messages.h"
#include "kiv/io/file_patterns.h"
#include "kiv/io/format_coverage.h"
#include "kiv/io/freeimage_refusals.h"
#include "kiv/io/jpeg2000_layout.h"
#include "kiv/io/isolated_decode.h"
#include "kiv/io/palette_mends.h"
#include "kiv/io/picture_limits.h"
#include "kiv/io/raw_decoder.h"
#include "kiv/io/tiff_deflate_check.h"
#include "kiv/io/tiff_direct_decode.h"
#include "kiv/io/tiff_directory_trim.h"
#include "kiv/io/tiff_full_picture.h"
#include "kiv/io/tiff_resolution.h"
#include "kiv/io/tiff_sample_check.h"
#include <FreeImage.h>
#include <QDir>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace kiv {

namespace {

// The file's bytes: mapped when the parent hands over a file (no copy, no
// zeroing of a buffer the size of the file), read when it is a pipe.
struct input_bytes {
    unsigned char* data = nullptr;
    size_t size = 0;
    bool mapped = false;
    std::unique_ptr<unsigned char[]> owned;

    input_bytes() = default;
    input_bytes(const input_bytes&) = delete;
    input_bytes& operator=(const input_bytes&) = delete;
    ~input_bytes()
    {
        if (mapped)
            ::munmap(data, size);
    }

    bool take(int fd, size_t n)
    {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= off_t(n)) {
            // Private and writable: FreeImage's memory stream takes a non-const
            // pointer; nothing it might write reaches the parent's file. Faulted
            // in for reading only: a writable mapping populated up front would
            // copy every page of the file.
            void* p = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
            if (p == MAP_FAILED)
                return false;
#ifdef MADV_POPULATE_READ
            ::madvise(p, n, MADV_POPULATE_READ);
#endif
            data = static_cast<unsigned char*>(p);
            size = n;
            mapped = true;
            return true;
        }
        try {
            owned.reset(new unsigned char[n]);
        } catch (...) {
            return false;
        }
        data = owned.get();
        size = n;
        size_t have = 0;
        while (have < n) {
            const ssize_t r = ::read(fd, data + have, n - have);
            if (r <= 0)
                return false;
            have += size_t(r);
        }
        return true;
    }
};

struct memory_stream {
    FIMEMORY* handle;
    explicit memory_stream(const input_bytes& bytes) : handle(FreeImage_OpenMemory(bytes.data, DWORD(bytes.size))) {}
    ~memory_stream()
    {
        if (handle)
            FreeImage_CloseMemory(handle);
    }
};

// LibRaw's picture as a 48-bit RGB16 bitmap in FreeImage's row order (bottom
// row first), so that it takes the same vertical flip as every decoded file.
FIBITMAP* decode_raw(const input_bytes& bytes, std::string& error)
{
    FIBITMAP* result = nullptr;
    const raw_pixels_sink sink = [&](int w, int h, int colors, const std::uint16_t* pixels) {
        if (!picture_fits(w, h, 8, error))
            return false;
        result = FreeImage_AllocateT(FIT_RGB16, w, h);
        if (!result)
            return false;
        for (int y = 0; y < h; ++y) {
            auto* out = reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(result, h - 1 - y));
            const std::uint16_t* in = pixels + size_t(y) * size_t(w) * size_t(colors);
            for (int x = 0; x < w; ++x, in += colors) {
                out[x].red = in[0];
                out[x].green = in[colors == 3 ? 1 : 0];
                out[x].blue = in[colors == 3 ? 2 : 0];
            }
        }
        return true;
    };
    std::string why;
    if (!decode_camera_raw(bytes.data, bytes.size, sink, why)) {
        if (error.empty())
            error = why;
        if (result)
            FreeImage_Unload(result);
        return nullptr;
    }
    return result;
}

// Whether the TIFFs tiff_direct_decode.h names are read with libtiff directly ("--tiff16 freeimage" clears it).
bool direct_tiff16 = true;
// The memory file the parent gave for pixels read directly ("--pixels-fd"), -1 without.
int pixels_fd = -1;
// Where the parent says that the input is complete ("--go-fd"), -1: it is already.
int go_fd = -1;

// Exit code of a file of no known format: the parent stays silent about it.
constexpr int unknown_format = 5;

// Named as a picture of another kind than a camera file: a name the folder
// listings offer (the watched folder among them), or one FreeImage gives
// another format.
bool named_as_another_picture(const std::string& path)
{
    const FREE_IMAGE_FORMAT by_name = FreeImage_GetFIFFromFilename(path.c_str());
    if (by_name != FIF_UNKNOWN)
        return by_name != FIF_RAW;
    const QString name = QFileInfo(QString::fromStdString(path)).fileName();
    return !name.isEmpty() && QDir::match(freeimage_file_extensions::filter_normal(), name);
}

// The format from the data. LibRaw knows the files of some headerless
// cameras by their size alone, and FreeImage asks it about a TIFF, and about
// data before the readers it lists after LibRaw's (WebP among them): data of
// such a size that another reader knows by its signature is that reader's,
// and data that shows another format or nothing, a kind known but not read
// here, or data named as another picture is not taken for a camera file.
// Headerless data of another name stays a camera file, as LibRaw takes it.
FREE_IMAGE_FORMAT format_from_data(const input_bytes& bytes, const std::string& path)
{
    memory_stream stream(bytes);
    if (!stream.handle)
        return FIF_UNKNOWN;
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromMemory(stream.handle, 0);
    if (fif != FIF_RAW || !camera_raw_known_by_size_alone(bytes.data, bytes.size))
        return fif;
    for (int i = 0; i < FreeImage_GetFIFCount(); ++i) {
        const auto other = FREE_IMAGE_FORMAT(i);
        FreeImage_SeekMemory(stream.handle, 0, SEEK_SET);
        if (other != FIF_RAW && FreeImage_ValidateFromMemory(other, stream.handle))
            return other;
    }
    if (shows_another_format_or_nothing(bytes.data, bytes.size) ||
        !kind_known_but_not_read(bytes.data, bytes.size).empty() || named_as_another_picture(path))
        return FIF_UNKNOWN;
    return FIF_RAW;
}

// The format from the data (from_data), else from the name.
FREE_IMAGE_FORMAT format_of(FREE_IMAGE_FORMAT from_data, const std::string& path)
{
    return from_data != FIF_UNKNOWN ? from_data : FreeImage_GetFIFFromFilename(path.c_str());
}

int refuse_file(const std::string& path, const std::string& why)
{
    std::cerr << "Can't load " << (path.empty() ? std::string("image") : path) << ". " << why << std::endl;
    return 1;
}

// What FreeImage's readers get wrong in a picture they did decode, mended;
// false, with why, for what cannot be.
bool mend_decoded(FREE_IMAGE_FORMAT fif, const input_bytes& bytes, const palette_mend& mend, FIBITMAP* decoded,
                  std::string& why)
{
    apply_palette(decoded, mend);
    // The format keeps its rows from the bottom up; its reader takes the
    // first for the top.
    if (fif == FIF_PFM)
        FreeImage_FlipVertical(decoded);
    jpeg2000_components components;
    if ((fif == FIF_J2K || fif == FIF_JP2) && read_jpeg2000_components(bytes.data, bytes.size, components))
        stretch_jpeg2000_samples(decoded, components.precision);
    return fif != FIF_EXR || exr_channels_read(first_error_message(), why);
}

// A WebP's RIFF header gives its length: what a device or a copy left after
// it is no chunk of it, and its reader gives up on the whole file there.
std::size_t own_bytes(FREE_IMAGE_FORMAT fif, const unsigned char* p, std::size_t size)
{
    if (fif != FIF_WEBP || size < 12)
        return size;
    const std::uint64_t riff = 8 + (std::uint64_t(p[4]) | std::uint64_t(p[5]) << 8 | std::uint64_t(p[6]) << 16 |
                                    std::uint64_t(p[7]) << 24);
    return std::size_t(std::min<std::uint64_t>(size, riff));
}

FIBITMAP* decode_freeimage(const input_bytes& bytes, const std::string& path, FREE_IMAGE_FORMAT from_data,
                           FREE_IMAGE_FORMAT& fif, std::string& error)
{
    fif = format_of(from_data, path);
    if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif))
        return nullptr;
    if (fif == FIF_RAW)
        return decode_raw(bytes, error);
    if (!format_data_covers_picture(fif, bytes.data, bytes.size, error))
        return nullptr;
    if (fif == FIF_TIFF && !tiff_deflate_units_read_whole(bytes.data, bytes.size, error))
        return nullptr;
    if (fif == FIF_TIFF && !freeimage_reads_tiff_samples(bytes.data, bytes.size, error))
        return nullptr;
    if (!freeimage_reads_layout(fif, bytes.data, bytes.size, error))
        return nullptr;
    // A copy of the file its reader reads right, where its own is read wrong.
    const palette_mend mend = mend_palette(fif, bytes.data, bytes.size);
    const unsigned char* const data = mend.bytes.empty() ? bytes.data : mend.bytes.data();
    const std::size_t size = own_bytes(fif, data, mend.bytes.empty() ? bytes.size : mend.bytes.size());
    const int options = fif == FIF_JPEG ? JPEG_ACCURATE : 0;
    // A BMP FreeImage gives up on is read by Qt: what FreeImage says of it
    // is kept back until both gave up.
    const bool bmp = fif == FIF_BMP;
    FreeImageIO io = bounded_input_io();
    // A reader that reads what its format promises and runs out has met a
    // file cut short, whatever it would make of it: it stops there.
    const bool exact = reader_reads_exactly(fif);
    bounded_input input(data, size, exact);
    FIBITMAP* decoded = nullptr;
    try {
        const decoder_messages_muted kept_back(bmp);
        // The header first, where the format allows: the size decides whether
        // the pixels may be allocated at all.
        if (FreeImage_FIFSupportsNoPixels(fif)) {
            FIBITMAP* header = FreeImage_LoadFromHandle(fif, &io, &input, options | FIF_LOAD_NOPIXELS);
            if (header) {
                const std::int64_t w = FreeImage_GetWidth(header), h = FreeImage_GetHeight(header);
                const int bytes_per_pixel = std::max(4, int(FreeImage_GetBPP(header) / 8));
                FreeImage_Unload(header);
                if (!picture_fits(w, h, bytes_per_pixel, error))
                    return nullptr;
            }
        }
        input.rewind();
        reset_decoder_reports();
        detail::freeimage_input_cut_short = false;
        decoded = FreeImage_LoadFromHandle(fif, &io, &input, options);
    } catch (const bounded_input::ran_out_error&) {
        // What the reader held is left behind: this process ends soon.
        decoded = nullptr;
    }
    if (input.ran_out && exact) {
        if (decoded)
            FreeImage_Unload(decoded);
        error = load_reason_sentence(load_reason::picture_cut_short);
        return nullptr;
    }
    if (bmp && !decoded) {
        decoded = decode_bmp_with_qt(bytes.data, bytes.size, error);
        const std::string said = first_error_message();
        if (decoded)
            reset_decoder_reports();
        else if (!said.empty())
            decoder_error(fif, said.c_str());
    }
    // Its fourth byte is padding in the plain layouts.
    if (bmp)
        make_padding_opaque(decoded);
    if (decoded && !mend_decoded(fif, bytes, mend, decoded, error)) {
        FreeImage_Unload(decoded);
        return nullptr;
    }
    // FreeImage keeps what it could decode and fills the rest with black or
    // garbage, saying so only through its messages: such a picture is refused.
    // (A TIFF's strips and tiles were found in the file above.)
    const data_problem problem =
        detail::freeimage_input_cut_short ? data_problem::missing : decoder_reported_problem(fif);
    if (decoded && problem != data_problem::none) {
        FreeImage_Unload(decoded);
        error = refusal_for(problem);
        return nullptr;
    }
    // Its TIFF reader converts a resolution beyond a bitmap's range out of range.
    if (decoded && fif == FIF_TIFF) {
        const tiff_resolution resolution = read_tiff_resolution(bytes.data, bytes.size);
        if (resolution.held) {
            FreeImage_SetDotsPerMeterX(decoded, resolution.x);
            FreeImage_SetDotsPerMeterY(decoded, resolution.y);
        }
    }
    return decoded;
}

bool write_all(const void* data, size_t n)
{
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::write(STDOUT_FILENO, p, n);
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// Hands the pixel block to the pipe without copying it (the pipe keeps
// references to the pages, so the block must stay untouched until the
// process ends); a plain write where stdout is not a pipe.
bool send_pixels(const unsigned char* p, size_t n)
{
    struct stat st {};
    if (::fstat(STDOUT_FILENO, &st) == 0 && S_ISFIFO(st.st_mode)) {
        ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
        while (n > 0) {
            iovec v{const_cast<unsigned char*>(p), n};
            const ssize_t w = ::vmsplice(STDOUT_FILENO, &v, 1, 0);
            if (w <= 0)
                return write_all(p, n);
            p += w;
            n -= size_t(w);
        }
        return true;
    }
    return write_all(p, n);
}

bool send_header(const detail::isolated_header& h, const void* palette, const void* transparency, const void* icc)
{
    return write_all(&h, sizeof h) &&
           (h.palette_colours == 0 || write_all(palette, size_t(h.palette_colours) * 4)) &&
           (h.transparency_count == 0 || write_all(transparency, size_t(h.transparency_count))) &&
           (h.icc_bytes == 0 || write_all(icc, size_t(h.icc_bytes)));
}

bool send(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format)
{
    detail::isolated_header h{};
    std::memcpy(h.magic, detail::isolated_magic, 8);
    h.format = format;
    h.type = FreeImage_GetImageType(bitmap);
    h.bpp = FreeImage_GetBPP(bitmap);
    h.width = FreeImage_GetWidth(bitmap);
    h.height = FreeImage_GetHeight(bitmap);
    h.red_mask = FreeImage_GetRedMask(bitmap);
    h.green_mask = FreeImage_GetGreenMask(bitmap);
    h.blue_mask = FreeImage_GetBlueMask(bitmap);
    h.palette_colours = FreeImage_GetPalette(bitmap) ? FreeImage_GetColorsUsed(bitmap) : 0;
    h.transparency_count = FreeImage_IsTransparent(bitmap) ? FreeImage_GetTransparencyCount(bitmap) : 0;
    h.dpm_x = FreeImage_GetDotsPerMeterX(bitmap);
    h.dpm_y = FreeImage_GetDotsPerMeterY(bitmap);
    FIICCPROFILE* icc = FreeImage_GetICCProfile(bitmap);
    h.icc_bytes = icc && icc->data && icc->size > 0 ? icc->size : 0;
    h.line_bytes = FreeImage_GetLine(bitmap);
    h.pitch = FreeImage_GetPitch(bitmap);
    return send_header(h, FreeImage_GetPalette(bitmap), FreeImage_GetTransparencyTable(bitmap),
                       h.icc_bytes > 0 ? icc->data : nullptr) &&
           send_pixels(FreeImage_GetBits(bitmap), size_t(h.pitch) * size_t(h.height));
}

// A TIFF of a layout read directly, into the parent's memory file, then its
// header sent; without that file (or room in it), as a bitmap of its own sent
// whole. -1 when the file is not of a layout read directly, else the exit
// code: FreeImage reads some of these layouts wrong. A picture that cannot be
// decoded whole is refused: FreeImage would read it from the same data into
// a picture with parts missing or made up.
int send_tiff_directly(const input_bytes& bytes, const std::string& path)
{
    tiff_direct_source source;
    bool direct = false;
    {
        const decoder_messages_muted quiet;
        direct = source.open(bytes.data, bytes.size);
    }
    if (!direct)
        return -1;
    const auto refuse = [&](const std::string& why) {
        // Its workers meet the same damage: what the libraries said is written once.
        const std::string said = first_problem_message();
        if (!said.empty())
            decoder_error(FIF_TIFF, said.c_str());
        std::cerr << "Can't load " << (path.empty() ? std::string("image") : path) << ". " << why << std::endl;
        return 1;
    };
    std::string error;
    if (!source.fits(error))
        return refuse(error);
    // Straight into the parent's memory file: no bitmap of its own here, no
    // stream to push the picture through.
    const std::size_t needed = source.pitch() * std::size_t(source.height());
    struct stat st {};
    void* bits = pixels_fd >= 0 && ::fstat(pixels_fd, &st) == 0 && std::size_t(st.st_size) >= needed
                     ? ::mmap(nullptr, needed, PROT_READ | PROT_WRITE, MAP_SHARED, pixels_fd, 0)
                     : MAP_FAILED;
    if (bits == MAP_FAILED) {
        FIBITMAP* bitmap = nullptr;
        if (decode_tiff_directly(bytes.data, bytes.size, bitmap, error) != photo_decode_status::decoded)
            return refuse(error);
        // Not freed: the pipe may still hold its pages.
        return send(bitmap, FIF_TIFF) ? 0 : 4;
    }
    bool decoded = false;
    {
        const decoder_messages_muted quiet;
        decoded = source.decode(static_cast<unsigned char*>(bits), error);
    }
    ::munmap(bits, needed);
    if (!decoded)
        return refuse(error);
    detail::isolated_header h{};
    std::memcpy(h.magic, detail::isolated_magic, 8);
    h.format = FIF_TIFF;
    h.type = source.image_type();
    h.bpp = source.bits_per_pixel();
    h.width = source.width();
    h.height = source.height();
    h.dpm_x = source.dots_per_meter_x();
    h.dpm_y = source.dots_per_meter_y();
    h.icc_bytes = std::int64_t(source.icc_bytes());
    h.line_bytes = std::int64_t(source.width()) * source.bits_per_pixel() / 8;
    h.pitch = std::int64_t(source.pitch());
    h.pixels_shared = 1;
    return send_header(h, nullptr, nullptr, source.icc()) ? 0 : 4;
}

// Exit code of a decode that used up its processor time.
constexpr int out_of_time = 6;

void on_cpu_limit(int)
{
    ::_exit(out_of_time);
}

void limit(int resource, rlim_t value)
{
    const rlimit l{value, value};
    ::setrlimit(resource, &l);
}

} // namespace

int run_isolated_decoder(int argc, char** argv)
{
    std::int64_t size = -1;
    std::string path;
    rlim_t address_space = 0, seconds = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--size")
            size = std::atoll(argv[i + 1]);
        else if (key == "--path")
            path = argv[i + 1];
        else if (key == "--address-space")
            address_space = rlim_t(std::strtoull(argv[i + 1], nullptr, 10));
        else if (key == "--seconds")
            seconds = rlim_t(std::strtoull(argv[i + 1], nullptr, 10));
        else if (key == "--tiff16")
            direct_tiff16 = std::string(argv[i + 1]) != "freeimage";
        else if (key == "--pixels-fd")
            pixels_fd = std::atoi(argv[i + 1]);
        else if (key == "--go-fd")
            go_fd = std::atoi(argv[i + 1]);
    }
    if (size <= 0) {
        std::cerr << "usage: moravel-decoder --size BYTES [--path NAME] [--address-space BYTES] [--seconds N] "
                     "[--tiff16 direct|freeimage] [--pixels-fd FD] [--go-fd FD]"
                  << std::endl;
        return 2;
    }
    // Nothing to write but its output, no core file, no more memory or
    // processor time than it was given.
    limit(RLIMIT_FSIZE, 0);
    limit(RLIMIT_CORE, 0);
    if (address_space)
        limit(RLIMIT_AS, address_space);
    if (seconds) {
        // The soft limit ends the decode with its own exit code; the hard one
        // a second later ends it whatever it does.
        std::signal(SIGXCPU, on_cpu_limit);
        const rlimit l{seconds, seconds + 1};
        ::setrlimit(RLIMIT_CPU, &l);
    }

    // The parent copies the bytes in while this process starts.
    if (go_fd >= 0) {
        char byte = 0;
        ssize_t r;
        while ((r = ::read(go_fd, &byte, 1)) < 0 && errno == EINTR) {
        }
        ::close(go_fd);
        if (r != 1)
            return 3;
    }
    input_bytes bytes;
    if (!bytes.take(STDIN_FILENO, size_t(size)))
        return 3;

    image_freeimage::init();
    route_decoder_messages();
    std::string error;
    // Before any library reads the directory: what they would copy of it.
    const FREE_IMAGE_FORMAT from_data = format_from_data(bytes, path);
    // A DNG that LibRaw no longer takes for a camera's file (a copy cut, or
    // still zeros, where its maker's name was) would show its sensor's data
    // as a grey mosaic: what the walk of its directories finds is said.
    if (from_data == FIF_TIFF) {
        const camera_raw_units units = read_camera_raw_units(bytes.data, bytes.size);
        if (units.dng && !units.whole)
            return refuse_file(path, units.why);
        point_tiff_at_full_picture(bytes.data, bytes.size);
    }
    if (from_data == FIF_TIFF && !trim_tiff_directory(bytes.data, bytes.size, error))
        return refuse_file(path, error);
    if (direct_tiff16 && format_of(from_data, path) == FIF_TIFF &&
        format_data_covers_picture(FIF_TIFF, bytes.data, bytes.size, error)) {
        const int sent = send_tiff_directly(bytes, path);
        if (sent >= 0)
            return sent;
    }
    error.clear();
    // A kind its data shows that no reader here takes, whatever its name says.
    if (from_data == FIF_UNKNOWN) {
        const std::string kind = kind_known_but_not_read(bytes.data, bytes.size);
        if (!kind.empty())
            return refuse_file(path, load_reason_text(load_reason::kind_not_read, {kind}));
    }
    FREE_IMAGE_FORMAT fif = FIF_UNKNOWN;
    FIBITMAP* decoded = decode_freeimage(bytes, path, from_data, fif, error);
    // No known format, or one known only from the name: as silent as a
    // file that is not a picture. A decoder of a format its data shows that
    // gave up says why, through what its libraries said.
    // One known by its name alone that no reader here takes says so.
    if (!decoded && fif != FIF_UNKNOWN && !FreeImage_FIFSupportsReading(fif) && from_data == FIF_UNKNOWN)
        return refuse_file(path, load_reason_text(load_reason::kind_not_read, {FreeImage_GetFormatFromFIF(fif)}));
    if (!decoded && (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif)))
        return unknown_format;
    if (!decoded && error.empty() && from_data == FIF_UNKNOWN)
        return unknown_format;
    if (!decoded)
        return refuse_file(path, error.empty() ? why_no_picture(fif) : error);
    FIICCPROFILE* icc = FreeImage_GetICCProfile(decoded);
    if (icc && icc->size > 0 && std::uint64_t(icc->size) >= max_icc_profile_bytes)
        return refuse_file(path, icc_profile_too_large(std::uint64_t(icc->size)));
    // The bitmap is not freed: the pipe may still hold its pages, and the
    // process ends here anyway.
    return send(decoded, fif) ? 0 : 4;
}

} // namespace kiv
