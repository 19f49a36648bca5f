#include "kiv/metadata/picture_fingerprint.h"

#include <QFile>
#include <libdeflate.h>

#include <cstring>
#include <vector>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv {

namespace {

using bytes_t = const unsigned char*;

// The picture's parts run through one checksum, with their length beside it.
struct digest {
    std::uint32_t crc = 0;
    std::uint64_t length = 0;
    void add(const void* p, std::size_t n)
    {
        crc = libdeflate_crc32(crc, p, n);
        length += n;
    }
    void add_number(std::uint64_t v)
    {
        unsigned char b[8];
        for (int i = 0; i < 8; ++i)
            b[i] = static_cast<unsigned char>(v >> (8 * i));
        add(b, 8);
    }
    std::uint64_t value() const { return length << 32 ^ crc; }
};

std::uint32_t be32(bytes_t p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::uint32_t be16(bytes_t p) { return std::uint32_t(p[0]) << 8 | p[1]; }

// ------------------------------------------------------------------ PNG

bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Critical chunks, the transparency, the colour profile (whose tags the tool
// is never asked to write) and private chunks (which it copies as it finds
// them). The tool rewrites text, times and the other colour chunks as tags.
bool png_picture_chunk(bytes_t type)
{
    const bool critical = type[0] >= 'A' && type[0] <= 'Z';
    const bool private_chunk = type[1] >= 'a' && type[1] <= 'z';
    return critical || private_chunk || std::memcmp(type, "tRNS", 4) == 0 || std::memcmp(type, "iCCP", 4) == 0;
}

std::optional<std::uint64_t> png_fingerprint(bytes_t p, std::size_t size)
{
    digest d;
    std::size_t at = 8;
    for (bool first = true;; first = false) {
        if (size - at < 12)
            return std::nullopt;
        const std::uint32_t length = be32(p + at);
        bytes_t type = p + at + 4;
        if (length > 0x7fffffffu || length > size - at - 12 || !is_letter(type[0]) || !is_letter(type[1]) ||
            !is_letter(type[2]) || !is_letter(type[3]) || (first && std::memcmp(type, "IHDR", 4) != 0))
            return std::nullopt;
        // Every chunk's checksum right: a reader refuses the file otherwise.
        const std::uint32_t stored = be32(type + 4 + length);
        if (libdeflate_crc32(0, type, 4 + std::size_t(length)) != stored)
            return std::nullopt;
        // The checked checksum stands for the chunk's bytes.
        if (png_picture_chunk(type))
            d.add(type - 4, 8), d.add(type + 4 + length, 4);
        at += 12 + std::size_t(length);
        if (std::memcmp(type, "IEND", 4) == 0)
            return d.value();
    }
}

// ------------------------------------------------------------------ JPEG

// From a scan's header to the end marker: the entropy-coded data and the
// segments between scans, all as they are. The end past the end marker, or
// nothing when there is none.
std::size_t jpeg_scans_end(bytes_t p, std::size_t size, std::size_t at)
{
    while (at < size) {
        const void* ff = std::memchr(p + at, 0xff, size - at);
        if (!ff)
            return 0;
        std::size_t q = std::size_t(static_cast<bytes_t>(ff) - p);
        while (q + 1 < size && p[q + 1] == 0xff)
            ++q;
        if (q + 1 >= size)
            return 0;
        const unsigned char m = p[q + 1];
        if (m == 0x00 || (m >= 0xd0 && m <= 0xd7)) { // a stuffed byte, a restart marker
            at = q + 2;
            continue;
        }
        if (m == 0xd9)
            return q + 2;
        if (q + 4 > size)
            return 0;
        const std::uint32_t length = be16(p + q + 2);
        if (length < 2 || length > size - q - 2)
            return 0;
        at = q + 2 + length;
    }
    return 0;
}

std::optional<std::uint64_t> jpeg_fingerprint(bytes_t p, std::size_t size)
{
    digest d;
    std::size_t at = 2;
    for (;;) {
        if (at >= size || p[at] != 0xff)
            return std::nullopt;
        while (at < size && p[at] == 0xff)
            ++at;
        if (at >= size)
            return std::nullopt;
        const unsigned char m = p[at];
        const std::size_t marker = at - 1;
        ++at;
        // No picture before a scan, and no marker of its own.
        if (m == 0xd9 || m == 0x01 || m == 0x00 || (m >= 0xd0 && m <= 0xd8))
            return std::nullopt;
        if (size - at < 2)
            return std::nullopt;
        const std::uint32_t length = be16(p + at);
        if (length < 2 || length > size - at)
            return std::nullopt;
        bytes_t body = p + at + 2;
        const std::size_t body_size = length - 2;
        if (m == 0xda) {
            const std::size_t end = jpeg_scans_end(p, size, at + length);
            if (end == 0)
                return std::nullopt;
            d.add(p + marker, end - marker);
            return d.value();
        }
        const bool tag_block = (m >= 0xe0 && m <= 0xef) || m == 0xfe;
        const bool colour = (m == 0xe2 && body_size >= 12 && std::memcmp(body, "ICC_PROFILE\0", 12) == 0) ||
                            (m == 0xee && body_size >= 5 && std::memcmp(body, "Adobe", 5) == 0);
        if (!tag_block || colour) {
            d.add(&m, 1);
            d.add(p + at, length);
        }
        at += length;
    }
}

// ------------------------------------------------------------------ TIFF

struct tiff_reader {
    bytes_t p;
    std::size_t size;
    bool big_endian;
    std::uint32_t u16(std::size_t at) const
    {
        return big_endian ? std::uint32_t(p[at]) << 8 | p[at + 1] : std::uint32_t(p[at + 1]) << 8 | p[at];
    }
    std::uint32_t u32(std::size_t at) const
    {
        return big_endian ? be32(p + at)
                          : std::uint32_t(p[at + 3]) << 24 | std::uint32_t(p[at + 2]) << 16 |
                                std::uint32_t(p[at + 1]) << 8 | p[at];
    }
};

// Bytes of one value of a classic TIFF entry type; 0 for a type no writer stores.
unsigned tiff_type_size(std::uint32_t type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
    }
}

bool tiff_whole_number(std::uint32_t type) { return type == 1 || type == 3 || type == 4 || type == 13; }

// The entries that say how the pixels are stored (the strips' and tiles'
// places aside, which the tool may move). The YCbCr entries, which the tool
// copies from a photo's tags, say nothing of RGB or grey pixels: left out.
bool tiff_picture_entry(std::uint32_t tag)
{
    static const std::uint32_t tags[] = {256, 257, 258, 259, 262, 266, 277, 278, 279,
                                         284, 317, 320, 322, 323, 325, 338, 339, 347, 34675};
    for (std::uint32_t t : tags)
        if (t == tag)
            return true;
    return false;
}

std::optional<std::uint64_t> tiff_fingerprint(bytes_t p, std::size_t size)
{
    if (size < 8)
        return std::nullopt;
    const tiff_reader r{p, size, p[0] == 'M'};
    if (r.u16(2) != 42)
        return std::nullopt;
    const std::size_t directory = r.u32(4);
    if (directory < 8 || directory > size || size - directory < 2)
        return std::nullopt;
    const std::size_t entries = r.u16(directory);
    if (entries == 0 || (size - directory - 2) / 12 < entries)
        return std::nullopt;
    digest d;
    // The places and byte counts of the strips, then of the tiles.
    std::vector<std::uint64_t> places[2], counts[2];
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t e = directory + 2 + 12 * i;
        const std::uint32_t tag = r.u16(e), type = r.u16(e + 2), count = r.u32(e + 4);
        const unsigned unit = tiff_type_size(type);
        if (unit == 0 || count > size)
            return std::nullopt;
        const std::uint64_t bytes = std::uint64_t(count) * unit;
        std::size_t at = e + 8;
        if (bytes > 4) {
            at = r.u32(e + 8);
            if (at > size || bytes > size - at)
                return std::nullopt;
        }
        const bool place = tag == 273 || tag == 324;
        if (!place && !tiff_picture_entry(tag))
            continue;
        std::vector<std::uint64_t> numbers;
        if (tiff_whole_number(type))
            for (std::uint32_t k = 0; k < count; ++k)
                numbers.push_back(unit == 1 ? p[at + k] : unit == 2 ? r.u16(at + 2 * k) : r.u32(at + 4 * k));
        if (place || tag == 279 || tag == 325) {
            if (!tiff_whole_number(type))
                return std::nullopt;
            const int kind = tag == 273 || tag == 279 ? 0 : 1;
            (place ? places : counts)[kind] = numbers;
        }
        if (place)
            continue;
        // Numbers as numbers (the tool may store them in a wider type), other values as bytes.
        d.add_number(tag);
        d.add_number(count);
        if (tiff_whole_number(type))
            for (std::uint64_t v : numbers)
                d.add_number(v);
        else
            d.add(&type, sizeof type), d.add(p + at, std::size_t(bytes));
    }
    bool pixels = false;
    for (int kind = 0; kind < 2; ++kind) {
        if (places[kind].size() != counts[kind].size())
            return std::nullopt;
        for (std::size_t k = 0; k < places[kind].size(); ++k) {
            const std::uint64_t at = places[kind][k], n = counts[kind][k];
            if (at > size || n > size - at)
                return std::nullopt;
            d.add(p + at, std::size_t(n));
            pixels = true;
        }
    }
    if (!pixels)
        return std::nullopt;
    return d.value();
}

} // namespace

std::optional<std::uint64_t> picture_fingerprint(const char* bytes, std::size_t size)
{
    const auto p = reinterpret_cast<bytes_t>(bytes);
    if (!p || size < 8)
        return std::nullopt;
    if (std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0)
        return png_fingerprint(p, size);
    if (p[0] == 0xff && p[1] == 0xd8)
        return jpeg_fingerprint(p, size);
    if ((p[0] == 'I' && p[1] == 'I') || (p[0] == 'M' && p[1] == 'M'))
        return tiff_fingerprint(p, size);
    return std::nullopt;
}

std::optional<std::uint64_t> picture_fingerprint(const QString& path)
{
    // Opened without waiting (a named pipe is no picture) and mapped, not copied.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<std::uint64_t> result;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const std::size_t size = std::size_t(st.st_size);
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped != MAP_FAILED) {
            result = picture_fingerprint(static_cast<const char*>(mapped), size);
            ::munmap(mapped, size);
        }
    }
    ::close(fd);
    return result;
}

} // namespace kiv
