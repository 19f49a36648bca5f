#include "kiv/metadata/picture_fingerprint.h"

#include <QFile>
#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv {

namespace {

using bytes_t = const unsigned char*;

// The bytes being judged, in memory or in a file. A file is read in blocks
// through one buffer: mapping a large picture costs a page fault per 4 KiB,
// more than reading it.
class source {
public:
    virtual ~source() = default;
    virtual std::uint64_t size() const = 0;
    // n bytes at `at` into `to`; false when they are not all there.
    virtual bool read(std::uint64_t at, std::size_t n, unsigned char* to) const = 0;
    // The n bytes at `at`, handed to `take` in order, a block at a time;
    // take returns false to stop early. False when they are not all there.
    virtual bool blocks(std::uint64_t at, std::uint64_t n,
                        const std::function<bool(bytes_t, std::size_t)>& take) const = 0;
};

class memory_source : public source {
public:
    memory_source(bytes_t p, std::size_t size) : p_(p), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t at, std::size_t n, unsigned char* to) const override
    {
        if (at > size_ || n > size_ - at)
            return false;
        std::memcpy(to, p_ + at, n);
        return true;
    }
    bool blocks(std::uint64_t at, std::uint64_t n, const std::function<bool(bytes_t, std::size_t)>& take) const override
    {
        if (at > size_ || n > size_ - at)
            return false;
        take(p_ + at, std::size_t(n));
        return true;
    }

private:
    bytes_t p_;
    std::size_t size_;
};

class file_source : public source {
public:
    file_source(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t at, std::size_t n, unsigned char* to) const override
    {
        if (at > size_ || n > size_ - at)
            return false;
        while (n > 0) {
            const ssize_t got = ::pread(fd_, to, n, off_t(at));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            to += got;
            at += std::uint64_t(got);
            n -= std::size_t(got);
        }
        return true;
    }
    bool blocks(std::uint64_t at, std::uint64_t n, const std::function<bool(bytes_t, std::size_t)>& take) const override
    {
        if (at > size_ || n > size_ - at)
            return false;
        if (!buffer_) {
            buffer_.reset(new (std::nothrow) unsigned char[block]);
            if (!buffer_)
                return false;
        }
        while (n > 0) {
            const std::size_t part = std::size_t(std::min<std::uint64_t>(n, block));
            if (!read(at, part, buffer_.get()))
                return false;
            if (!take(buffer_.get(), part))
                return true;
            at += part;
            n -= part;
        }
        return true;
    }

private:
    static constexpr std::size_t block = std::size_t(1) << 20;
    int fd_;
    std::uint64_t size_;
    mutable std::unique_ptr<unsigned char[]> buffer_;
};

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
    bool add_range(const source& s, std::uint64_t at, std::uint64_t n)
    {
        return s.blocks(at, n, [this](bytes_t p, std::size_t k) {
            add(p, k);
            return true;
        });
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

std::optional<std::uint64_t> png_fingerprint(const source& s)
{
    digest d;
    const std::uint64_t size = s.size();
    std::uint64_t at = 8;
    for (bool first = true;; first = false) {
        unsigned char head[8], stored[4];
        if (size - at < 12 || !s.read(at, 8, head))
            return std::nullopt;
        const std::uint32_t length = be32(head);
        bytes_t type = head + 4;
        if (length > 0x7fffffffu || length > size - at - 12 || !is_letter(type[0]) || !is_letter(type[1]) ||
            !is_letter(type[2]) || !is_letter(type[3]) || (first && std::memcmp(type, "IHDR", 4) != 0))
            return std::nullopt;
        // Every chunk's checksum right: a reader refuses the file otherwise.
        std::uint32_t crc = libdeflate_crc32(0, type, 4);
        if (!s.blocks(at + 8, length,
                      [&crc](bytes_t p, std::size_t n) {
                          crc = libdeflate_crc32(crc, p, n);
                          return true;
                      }) ||
            !s.read(at + 8 + length, 4, stored) || crc != be32(stored))
            return std::nullopt;
        // The checked checksum stands for the chunk's bytes.
        if (png_picture_chunk(type))
            d.add(head, 8), d.add(stored, 4);
        at += 12 + std::uint64_t(length);
        if (std::memcmp(type, "IEND", 4) == 0)
            return d.value();
    }
}

// ------------------------------------------------------------------ JPEG

// From the first scan's header (at its length) to the end marker: the
// entropy-coded data and the segments between scans, all as they are, into
// the digest. False when the scans do not end in an end marker.
bool jpeg_scans(const source& s, std::uint64_t at, digest& d)
{
    // Where a byte stands: in coded data, after an 0xFF, in a segment's two
    // length bytes, or inside a segment with so many bytes left.
    enum class state { data, marker, length_high, length_low, segment };
    state now = state::length_high;
    std::uint32_t length = 0;
    std::uint64_t left = 0;
    bool ended = false, broken = false;
    const bool whole = s.blocks(at, s.size() - at, [&](bytes_t p, std::size_t n) {
        std::size_t i = 0;
        while (i < n && !ended && !broken) {
            switch (now) {
            case state::data: {
                const void* ff = std::memchr(p + i, 0xff, n - i);
                i = ff ? std::size_t(static_cast<bytes_t>(ff) - p) + 1 : n;
                if (ff)
                    now = state::marker;
                break;
            }
            case state::marker: {
                const unsigned char m = p[i++];
                if (m == 0xff) // fill
                    break;
                if (m == 0x00 || (m >= 0xd0 && m <= 0xd7)) // a stuffed byte, a restart marker
                    now = state::data;
                else if (m == 0xd9)
                    ended = true;
                else
                    now = state::length_high;
                break;
            }
            case state::length_high:
                length = std::uint32_t(p[i++]) << 8;
                now = state::length_low;
                break;
            case state::length_low:
                length |= p[i++];
                if (length < 2)
                    broken = true;
                left = length - 2;
                now = left > 0 ? state::segment : state::data;
                break;
            case state::segment: {
                const std::size_t skip = std::size_t(std::min<std::uint64_t>(left, n - i));
                i += skip;
                left -= skip;
                if (left == 0)
                    now = state::data;
                break;
            }
            }
        }
        d.add(p, i);
        return !ended && !broken;
    });
    return whole && ended && !broken;
}

std::optional<std::uint64_t> jpeg_fingerprint(const source& s)
{
    digest d;
    const std::uint64_t size = s.size();
    std::uint64_t at = 2;
    std::vector<unsigned char> body;
    for (;;) {
        unsigned char b = 0;
        if (!s.read(at, 1, &b) || b != 0xff)
            return std::nullopt;
        while (b == 0xff)
            if (!s.read(++at, 1, &b))
                return std::nullopt;
        const unsigned char m = b;
        ++at;
        // No picture before a scan, and no marker of its own.
        if (m == 0xd9 || m == 0x01 || m == 0x00 || (m >= 0xd0 && m <= 0xd8))
            return std::nullopt;
        unsigned char field[2];
        if (!s.read(at, 2, field))
            return std::nullopt;
        const std::uint32_t length = be16(field);
        if (length < 2 || length > size - at)
            return std::nullopt;
        if (m == 0xda) {
            const unsigned char head[2] = {0xff, 0xda};
            d.add(head, 2);
            if (!jpeg_scans(s, at, d))
                return std::nullopt;
            return d.value();
        }
        const bool tag_block = (m >= 0xe0 && m <= 0xef) || m == 0xfe;
        bool kept = !tag_block;
        if (!kept && (m == 0xe2 || m == 0xee)) {
            // The colour profile and the Adobe block, which say how the
            // samples are to be read.
            unsigned char id[12] = {};
            const std::size_t n = std::min<std::size_t>(12, length - 2);
            if (!s.read(at + 2, n, id))
                return std::nullopt;
            kept = (m == 0xe2 && n == 12 && std::memcmp(id, "ICC_PROFILE\0", 12) == 0) ||
                   (m == 0xee && n >= 5 && std::memcmp(id, "Adobe", 5) == 0);
        }
        if (kept) {
            d.add(&m, 1);
            if (!d.add_range(s, at, length))
                return std::nullopt;
        }
        at += length;
    }
}

// ------------------------------------------------------------------ TIFF

struct tiff_numbers {
    bool big_endian;
    std::uint32_t u16(bytes_t p) const
    {
        return big_endian ? std::uint32_t(p[0]) << 8 | p[1] : std::uint32_t(p[1]) << 8 | p[0];
    }
    std::uint32_t u32(bytes_t p) const
    {
        return big_endian ? be32(p)
                          : std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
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

std::optional<std::uint64_t> tiff_fingerprint(const source& s)
{
    const std::uint64_t size = s.size();
    unsigned char header[8];
    if (!s.read(0, 8, header))
        return std::nullopt;
    const tiff_numbers r{header[0] == 'M'};
    if (r.u16(header + 2) != 42)
        return std::nullopt;
    const std::uint64_t directory = r.u32(header + 4);
    unsigned char count[2];
    if (directory < 8 || !s.read(directory, 2, count))
        return std::nullopt;
    const std::size_t entries = r.u16(count);
    std::vector<unsigned char> table(12 * entries);
    if (entries == 0 || !s.read(directory + 2, table.size(), table.data()))
        return std::nullopt;
    digest d;
    // The places and byte counts of the strips, then of the tiles.
    std::vector<std::uint64_t> places[2], counts[2];
    std::vector<unsigned char> value;
    for (std::size_t i = 0; i < entries; ++i) {
        bytes_t e = table.data() + 12 * i;
        const std::uint32_t tag = r.u16(e), type = r.u16(e + 2), n = r.u32(e + 4);
        const unsigned unit = tiff_type_size(type);
        if (unit == 0 || n > size)
            return std::nullopt;
        const std::uint64_t bytes = std::uint64_t(n) * unit;
        if (bytes > 4 && (r.u32(e + 8) > size || bytes > size - r.u32(e + 8)))
            return std::nullopt;
        const bool place = tag == 273 || tag == 324;
        if (!place && !tiff_picture_entry(tag))
            continue;
        value.resize(std::size_t(bytes));
        if (bytes <= 4)
            std::memcpy(value.data(), e + 8, std::size_t(bytes));
        else if (!s.read(r.u32(e + 8), value.size(), value.data()))
            return std::nullopt;
        std::vector<std::uint64_t> numbers;
        if (tiff_whole_number(type))
            for (std::uint32_t k = 0; k < n; ++k)
                numbers.push_back(unit == 1 ? value[k] : unit == 2 ? r.u16(&value[2 * k]) : r.u32(&value[4 * k]));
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
        d.add_number(n);
        if (tiff_whole_number(type))
            for (std::uint64_t v : numbers)
                d.add_number(v);
        else
            d.add(&type, sizeof type), d.add(value.data(), value.size());
    }
    bool pixels = false;
    for (int kind = 0; kind < 2; ++kind) {
        if (places[kind].size() != counts[kind].size())
            return std::nullopt;
        for (std::size_t k = 0; k < places[kind].size(); ++k) {
            if (!d.add_range(s, places[kind][k], counts[kind][k]))
                return std::nullopt;
            pixels = true;
        }
    }
    if (!pixels)
        return std::nullopt;
    return d.value();
}

std::optional<std::uint64_t> fingerprint(const source& s)
{
    unsigned char head[8];
    if (s.size() < 8 || !s.read(0, 8, head))
        return std::nullopt;
    if (std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0)
        return png_fingerprint(s);
    if (head[0] == 0xff && head[1] == 0xd8)
        return jpeg_fingerprint(s);
    if ((head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M'))
        return tiff_fingerprint(s);
    return std::nullopt;
}

} // namespace

std::optional<std::uint64_t> picture_fingerprint(const char* bytes, std::size_t size)
{
    if (!bytes)
        return std::nullopt;
    return fingerprint(memory_source(reinterpret_cast<bytes_t>(bytes), size));
}

std::optional<std::uint64_t> picture_fingerprint(const QString& path)
{
    // Opened without waiting: a named pipe is no picture.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<std::uint64_t> result;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        result = fingerprint(file_source(fd, std::uint64_t(st.st_size)));
    ::close(fd);
    return result;
}

} // namespace kiv
