#include "kiv/io/camera_raw_units.h"
#include "kiv/io/tiff_numbers.h"
#include "kiv/base/load_reasons.h"
#include <algorithm>
#include <cstdint>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace kiv {

namespace {

constexpr std::uint32_t tag_image_width = 256;
constexpr std::uint32_t tag_image_length = 257;
constexpr std::uint32_t tag_compression = 259;
constexpr std::uint32_t tag_strip_offsets = 273;
constexpr std::uint32_t tag_samples_per_pixel = 277;
constexpr std::uint32_t tag_rows_per_strip = 278;
constexpr std::uint32_t tag_strip_byte_counts = 279;
constexpr std::uint32_t tag_tile_width = 322;
constexpr std::uint32_t tag_tile_length = 323;
constexpr std::uint32_t tag_tile_offsets = 324;
constexpr std::uint32_t tag_tile_byte_counts = 325;
constexpr std::uint32_t tag_sub_directories = 330;
constexpr std::uint32_t tag_dng_version = 50706;
constexpr std::uint32_t tag_active_area = 50829;

// LibRaw reads no directory of more entries; a chain that loops, or more
// directories than any camera writes, ends the walk.
constexpr std::uint64_t most_entries = 512;
constexpr std::size_t most_directories = 64;
// The most fractions of a colour entry LibRaw reads: a 4 x 4 matrix's.
constexpr std::uint64_t most_fractions = 16;

// The TIFF header of cameras' files: TIFF's own, Olympus' two, Panasonic's.
bool camera_tiff_version(std::uint64_t version)
{
    return version == 42 || version == 0x4f52 || version == 0x5352 || version == 0x55;
}

// Old-style and new-style JPEG, Leaf's lossless JPEG and DNG's lossy JPEG:
// each unit is a whole JPEG stream that ends with its end marker.
bool jpeg_coded(std::uint64_t compression)
{
    return compression == 6 || compression == 7 || compression == 99 || compression == 34892;
}

struct unit {
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
};

enum class verdict { whole, cut_short, header_damaged, strip_missing, tile_missing };

// What a directory says of its picture: its size, and how its strips or
// tiles divide it (0: not given).
struct picture_layout {
    std::uint64_t width = 0, length = 0;
    std::uint64_t rows_per_strip = 0, tile_width = 0, tile_length = 0;
    std::uint64_t samples = 1;
    std::uint64_t compression = 1;
};

// The fewest bytes a picture of that many samples takes in the coding: a
// bit a sample stored as it is or in lossless JPEG (each sample a code of a
// bit at least); a bit for 1024 in deflate (a thousand to one at most) or
// lossy JPEG (two codes an 8 x 8 block at least); none known for others.
std::uint64_t fewest_bytes(std::uint64_t samples, std::uint64_t compression)
{
    if (compression == 1 || compression == 7)
        return samples / 8;
    if (compression == 8 || compression == 34892)
        return samples / 8192;
    return 0;
}

// Judges each strip or tile as its table is read, keeping none of them but
// the JPEG-coded one that ends last, so that what the walk holds does not
// grow with what a file names.
class directory_walk {
public:
    directory_walk(const tiff_numbers& r, std::uint64_t place) : r_(r), size_(r.size), place_(place) {}

    verdict walk(std::uint64_t first)
    {
        std::vector<std::uint64_t> pending{first};
        std::set<std::uint64_t> seen;
        while (!pending.empty() && seen.size() < most_directories) {
            const std::uint64_t at = pending.back();
            pending.pop_back();
            // A link that leads outside the file, into its header or back
            // to a directory already read is not followed.
            if (at < 8 || at >= size_ || !seen.insert(at).second)
                continue;
            const verdict v = read_directory(at, pending);
            if (v != verdict::whole)
                return v;
        }
        return verdict::whole;
    }

    bool dng() const { return dng_; }
    bool has_last_jpeg() const { return has_last_jpeg_; }
    const unit& last_jpeg() const { return last_jpeg_; }
    bool names_place() const { return names_place_; }
    std::uint64_t units_read() const { return units_read_; }
    std::uint64_t fractions_read() const { return fractions_read_; }

private:
    struct entry {
        std::uint64_t type = 0;
        std::uint64_t count = 0;
        std::uint64_t values = 0; // where its values lie
    };

    // The bytes of one value of each type TIFF names.
    static std::uint64_t type_bytes(std::uint64_t type)
    {
        static const std::uint8_t bytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
        return type < sizeof bytes ? bytes[type] : 0;
    }

    static std::uint64_t value_bytes(std::uint64_t type)
    {
        return type == 3 ? 2 : type == 4 || type == 13 ? 4 : 0; // SHORT, LONG, IFD
    }

    // The colour matrices and white balance LibRaw builds the picture's
    // colours from: a fraction over zero there is the zeros of a directory
    // still being written, which LibRaw would take for other colours.
    static bool colour_tag(std::uint32_t tag)
    {
        return (tag >= 50721 && tag <= 50724) || tag == 50727 || tag == 50728 || tag == 50964 || tag == 50965;
    }

    bool denominators_whole(const entry& e, std::uint64_t all)
    {
        if (e.type != 5 && e.type != 10)
            return true;
        const std::uint64_t place = all > 4 ? r_.get(std::size_t(e.values), 4) : e.values;
        if (!fits(place, all))
            return true; // left to LibRaw, as values placed far past the end
        for (std::uint64_t i = 0; i < e.count && i < most_fractions; ++i) {
            ++fractions_read_;
            if (r_.get(std::size_t(place + 8 * i + 4), 4) == 0)
                return false;
        }
        return true;
    }

    bool fits(std::uint64_t offset, std::uint64_t bytes) const { return offset <= size_ && bytes <= size_ - offset; }

    std::uint64_t value(const entry& e, std::uint64_t i) const
    {
        const std::uint64_t bytes = value_bytes(e.type);
        return r_.get(std::size_t(e.values + i * bytes), int(bytes));
    }

    verdict read_directory(std::uint64_t at, std::vector<std::uint64_t>& pending)
    {
        if (!fits(at, 2))
            return verdict::cut_short;
        const std::uint64_t entries = r_.get(std::size_t(at), 2);
        if (entries == 0 || entries > most_entries)
            return verdict::whole; // no directory LibRaw reads
        if (!fits(at + 2, entries * 12 + 4))
            return verdict::cut_short;
        // Known before any entry can end the walk: a DNG cut or still zeros
        // in its values is told as such.
        for (std::uint64_t i = 0; i < entries && !dng_; ++i)
            dng_ = r_.get(std::size_t(at + 2 + i * 12), 2) == tag_dng_version;
        entry offsets, counts, subs;
        bool tiled = false;
        picture_layout picture;
        for (std::uint64_t i = 0; i < entries; ++i) {
            const std::uint64_t e = at + 2 + i * 12;
            const auto tag = std::uint32_t(r_.get(std::size_t(e), 2));
            entry read{r_.get(std::size_t(e + 2), 2), r_.get(std::size_t(e + 4), 4), e + 8};
            // No writer stores a field of type 0: the zeros of a directory
            // written last, still being written, took the entry.
            if (read.type == 0)
                return verdict::header_damaged;
            // Values that begin in the file and run past its end: a
            // directory written last, cut inside its values. (Values placed
            // far past the end are a writer's slip, left to LibRaw.)
            const std::uint64_t all = type_bytes(read.type) * read.count;
            if (all > 4) {
                const std::uint64_t place = r_.get(std::size_t(e + 8), 4);
                if (place < 8) // the place zeros took: the file's header
                    return verdict::header_damaged;
                if (place <= size_ && all > size_ - place)
                    return verdict::cut_short;
            }
            if (colour_tag(tag) && !denominators_whole(read, all))
                return verdict::header_damaged;
            const std::uint64_t bytes = value_bytes(read.type);
            if (bytes == 0 || read.count == 0 || read.count > size_)
                continue; // of a type no strip table or link has
            if (read.count * bytes > 4) {
                read.values = r_.get(std::size_t(e + 8), 4);
                if (!fits(read.values, read.count * bytes))
                    return verdict::cut_short;
            }
            // An active area of no rows or columns: zeros where its edges were.
            if (tag == tag_active_area && read.count == 4 && type_bytes(read.type) == bytes &&
                (value(read, 2) <= value(read, 0) || value(read, 3) <= value(read, 1)))
                return verdict::header_damaged;
            if (tag == tag_compression)
                picture.compression = value(read, 0);
            else if (tag == tag_image_width)
                picture.width = value(read, 0);
            else if (tag == tag_image_length)
                picture.length = value(read, 0);
            else if (tag == tag_samples_per_pixel)
                picture.samples = value(read, 0);
            else if (tag == tag_rows_per_strip)
                picture.rows_per_strip = value(read, 0);
            else if (tag == tag_tile_width)
                picture.tile_width = value(read, 0);
            else if (tag == tag_tile_length)
                picture.tile_length = value(read, 0);
            else if (tag == tag_strip_offsets && !tiled)
                offsets = read;
            else if (tag == tag_strip_byte_counts && !tiled)
                counts = read;
            else if (tag == tag_tile_offsets || tag == tag_tile_byte_counts) {
                (tag == tag_tile_offsets ? offsets : counts) = read;
                tiled = true;
            } else if (tag == tag_sub_directories)
                subs = read;
        }
        for (std::uint64_t i = 0; i < subs.count && i < most_directories; ++i)
            pending.push_back(value(subs, i));
        pending.push_back(r_.get(std::size_t(at + 2 + entries * 12), 4));
        return read_units(offsets, counts, tiled, picture);
    }

    verdict read_units(const entry& offsets, const entry& counts, bool tiled, const picture_layout& picture)
    {
        const bool jpeg = jpeg_coded(picture.compression);
        const std::uint64_t n = std::min(offsets.count, counts.count);
        if (n == 0)
            return verdict::whole;
        // Directories that share their tables (a writer's copies of one
        // directory) name the same units: read once.
        if (!tables_read_.insert(std::make_tuple(offsets.values, offsets.type, counts.values, counts.type, n)).second)
            return verdict::whole;
        // Each unit takes two bytes of a table at least: a file that names
        // more names them in tables laid over each other.
        if (n > size_ / 2 - units_read_)
            return verdict::header_damaged;
        units_read_ += n;
        bool all_sized = true, names_place = false;
        std::uint64_t bytes = 0;
        for (std::uint64_t i = 0; i < n; ++i) {
            const unit u{value(offsets, i), value(counts, i)};
            if (u.bytes == 0) { // of no stated size: its reader takes what it needs
                all_sized = false;
                continue;
            }
            if (!fits(u.offset, u.bytes))
                return verdict::cut_short;
            // Places that zeros took: the unit read from the file's header.
            if (u.offset < 8)
                return verdict::header_damaged;
            bytes += u.bytes;
            if (place_ >= u.offset && place_ - u.offset < u.bytes)
                names_place = true;
            if (jpeg && (!has_last_jpeg_ || u.offset + u.bytes > last_jpeg_.offset + last_jpeg_.bytes)) {
                last_jpeg_ = u;
                has_last_jpeg_ = true;
            }
        }
        // LibRaw takes a tiled picture's place to be its table's.
        if (all_sized && place_ == offsets.values)
            names_place = true;
        names_place_ = names_place_ || names_place;
        // A DNG whose picture was stripped from it (its tables cut to their
        // first unit, or a unit of a few bytes named for the whole picture):
        // LibRaw decodes what is named and leaves the rest black.
        const bool all_counted = all_sized && n == offsets.count;
        if (names_place && dng_ && !holds_picture(offsets.count, all_counted ? bytes : 0, tiled, picture))
            return tiled ? verdict::tile_missing : verdict::strip_missing;
        return verdict::whole;
    }

    // Whether `named` units of `bytes` in all (0: not all sized) can hold
    // the picture: as many as divide it, and no fewer bytes than its coding
    // takes. A directory that does not say how it divides its picture
    // holds it.
    static bool holds_picture(std::uint64_t named, std::uint64_t bytes, bool tiled, const picture_layout& picture)
    {
        if (picture.width == 0 || picture.length == 0)
            return true;
        std::uint64_t needed = 1;
        if (tiled) {
            if (picture.tile_width == 0 || picture.tile_length == 0)
                return true;
            needed = ((picture.width - 1) / picture.tile_width + 1) * ((picture.length - 1) / picture.tile_length + 1);
        } else if (picture.rows_per_strip > 0) {
            needed = (picture.length - 1) / picture.rows_per_strip + 1;
        }
        if (named < needed)
            return false;
        // (Each number of 32 bits: the pixels fit in 64 bits, their samples too.)
        const std::uint64_t pixels = picture.width * picture.length;
        const std::uint64_t per_pixel = std::min<std::uint64_t>(16, std::max<std::uint64_t>(1, picture.samples));
        const std::uint64_t samples = pixels >> 59 ? pixels : pixels * per_pixel;
        return bytes == 0 || bytes >= fewest_bytes(samples, picture.compression);
    }

    tiff_numbers r_;
    std::size_t size_;
    std::uint64_t place_;
    std::set<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t>> tables_read_;
    std::uint64_t units_read_ = 0;
    std::uint64_t fractions_read_ = 0;
    bool dng_ = false;
    bool names_place_ = false;
    bool has_last_jpeg_ = false;
    unit last_jpeg_;
};

// A copy into space taken beforehand that is still being written: zeros from
// inside the unit on to the file's end, where its end marker should be. Two
// zeros at least, as with a JPEG file of its own (a zero after 0xff is the
// byte stuffed after a code's 0xff, not a code's); a unit padded with zeros
// after its end marker is whole.
bool ends_in_unwritten_zeros(const unsigned char* p, std::size_t size, const unit& u)
{
    const std::uint64_t end = u.offset + u.bytes;
    if (std::any_of(p + end, p + size, [](unsigned char b) { return b != 0; }))
        return false;
    std::uint64_t start = end;
    while (start > u.offset && p[start - 1] == 0)
        --start;
    if (start < end && start > u.offset && p[start - 1] == 0xff)
        ++start;
    const bool marker_before = start - u.offset >= 2 && p[start - 2] == 0xff && p[start - 1] == 0xd9;
    return end - start >= 2 && !marker_before;
}

} // namespace

camera_raw_units read_camera_raw_units(const unsigned char* data, std::size_t size, std::uint64_t place)
{
    camera_raw_units found;
    if (!data || size < 8 || !((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M')))
        return found;
    // Read only: the numbers' writer is never called.
    const tiff_numbers r{const_cast<unsigned char*>(data), size, data[0] == 'M'};
    if (!camera_tiff_version(r.get(2, 2)))
        return found;
    found.tiff = true;
    directory_walk walk(r, place);
    const verdict v = walk.walk(r.get(4, 4));
    found.names_place = walk.names_place();
    found.units_read = walk.units_read();
    found.fractions_read = walk.fractions_read();
    found.dng = walk.dng();
    if (v == verdict::header_damaged || v == verdict::strip_missing || v == verdict::tile_missing) {
        found.whole = false;
        found.why = load_reason_text(v == verdict::header_damaged  ? load_reason::header_damaged
                                     : v == verdict::strip_missing ? load_reason::strip_without_data
                                                                   : load_reason::tile_without_data);
    } else if (v == verdict::cut_short || (walk.has_last_jpeg() && ends_in_unwritten_zeros(data, size, walk.last_jpeg()))) {
        found.whole = false;
        found.why = load_reason_text(load_reason::picture_cut_short);
    }
    if (!found.whole)
        found.names_place = false;
    return found;
}

bool camera_raw_units_whole(const unsigned char* data, std::size_t size, std::string& why)
{
    camera_raw_units found = read_camera_raw_units(data, size);
    why = std::move(found.why);
    return found.whole;
}

} // namespace kiv
