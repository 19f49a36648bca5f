#include "kiv/io/format_coverage_detail.h"

namespace kiv::coverage {

// PCX: 128 bytes of header, then each row's planes, run-length encoded
// (a byte with its two top bits set counts the next byte's repeats);
// an 8-bit picture's palette is the last 769 bytes of the file, which
// its reader takes from there whatever the rows left.
bool pcx_covers(const unsigned char* p, std::size_t size, std::string& why)
{
    if (size < 128)
        return refuse(why, load_reason::header_cut_short);
    const std::uint32_t bits = p[3], planes = p[65], row_bytes = le16(p + 66);
    const std::uint32_t top = le16(p + 6), bottom = le16(p + 10);
    if (bottom < top || row_bytes == 0 || planes == 0)
        return true; // its reader says what is wrong with it
    const std::uint64_t needed = std::uint64_t(row_bytes) * planes * (bottom - top + 1);
    std::size_t at = 128;
    if (p[2] != 1) {
        if (needed > size - at)
            return refuse(why, load_reason::picture_cut_short);
        at += std::size_t(needed);
    } else {
        std::uint64_t decoded = 0;
        while (decoded < needed) {
            if (at >= size)
                return refuse(why, load_reason::picture_cut_short);
            const unsigned char c = p[at++];
            if ((c & 0xc0) == 0xc0) {
                if (at >= size)
                    return refuse(why, load_reason::picture_cut_short);
                ++at;
                decoded += c & 0x3f;
            } else {
                ++decoded;
            }
        }
    }
    if (bits == 8 && planes == 1 && size - at < 769)
        return refuse(why, load_reason::picture_cut_short);
    return true;
}

// TGA run-length packets: a count byte (the top bit set: one pixel for
// all, else that many pixels as they are) and the pixels, until every
// pixel of the picture is given.
bool tga_runs_cover(const unsigned char* p, std::size_t size, std::uint64_t start, std::uint64_t pixels,
                    std::uint64_t pixel_bytes, std::string& why)
{
    std::uint64_t at = start, given = 0;
    while (given < pixels) {
        if (at >= size)
            return refuse(why, load_reason::picture_cut_short);
        const unsigned char c = p[at++];
        const std::uint64_t n = (c & 0x7fu) + 1u;
        const std::uint64_t bytes = c & 0x80 ? pixel_bytes : n * pixel_bytes;
        if (bytes > size - at)
            return refuse(why, load_reason::picture_cut_short);
        at += bytes;
        given += n;
    }
    return true;
}

} // namespace kiv::coverage
