#include "kiv/io/format_coverage_detail.h"
#include "kiv/io/jpeg2000_layout.h"

namespace kiv::coverage {

// WebP: "RIFF", the size of what follows, "WEBP".
bool webp_covers(const unsigned char* p, std::size_t size, std::string& why)
{
    if (size < 12)
        return refuse(why, load_reason::header_cut_short);
    if (8 + std::uint64_t(le32(p + 4)) > size)
        return refuse(why, load_reason::picture_cut_short);
    return true;
}

// JPEG 2000: the codestream ends with its end marker (FF D9). Zeros in its
// place are a copy into space taken beforehand, still being written, whose
// end its decoder would take for codes; zeros after the marker are a
// writer's padding. A codestream cut without zeros is its decoder's to judge.
bool jpeg2000_covers(const unsigned char* p, std::size_t size, std::string& why)
{
    std::size_t at = 0, end = 0;
    if (!find_jpeg2000_codestream(p, size, at, end) || end == at || p[end - 1] != 0)
        return true;
    std::size_t last = end;
    while (last > at && p[last - 1] == 0)
        --last;
    if (last - at >= 2 && p[last - 2] == 0xff && p[last - 1] == 0xd9)
        return true;
    return refuse(why, load_reason::picture_cut_short);
}

namespace {

bool blank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Netpbm text: numbers between blanks and comments ("#" to the line's end).
struct netpbm_text {
    const unsigned char* p;
    std::size_t size;
    std::size_t at;

    void skip()
    {
        while (at < size && (blank(p[at]) || p[at] == '#')) {
            if (p[at] == '#')
                while (at < size && p[at] != '\n')
                    ++at;
            else
                ++at;
        }
    }
    // The next number; false when the text ends first or holds something else.
    bool number(std::uint64_t& value)
    {
        skip();
        if (at >= size || p[at] < '0' || p[at] > '9')
            return false;
        value = 0;
        while (at < size && p[at] >= '0' && p[at] <= '9') {
            value = value * 10 + (p[at] - '0');
            if (value > (std::uint64_t(1) << 40))
                return false;
            ++at;
        }
        return true;
    }
};

} // namespace

// Netpbm: "P1" to "P6", the width, the height and (but for bitmaps) the
// largest sample; then samples as text (P1 to P3) or, after one blank, as
// bytes (P4 to P6).
bool netpbm_covers(const unsigned char* p, std::size_t size, std::string& why)
{
    if (size < 2 || p[0] != 'P' || p[1] < '1' || p[1] > '6')
        return true;
    const int kind = p[1] - '0';
    netpbm_text text{p, size, 2};
    std::uint64_t width = 0, height = 0, largest = 1;
    if (!text.number(width) || !text.number(height) || (kind != 1 && kind != 4 && !text.number(largest)))
        return text.at >= size ? refuse(why, load_reason::header_cut_short) : true;
    const std::uint64_t channels = kind == 3 || kind == 6 ? 3 : 1;
    const std::uint64_t samples = width * height * channels;
    if (kind >= 4) {
        const std::uint64_t bytes = kind == 4 ? (width + 7) / 8 * height : samples * (largest > 255 ? 2 : 1);
        const std::uint64_t start = text.at + 1; // the one blank after the header
        return start <= size && bytes <= size - start ? true : refuse(why, load_reason::picture_cut_short);
    }
    std::uint64_t found = 0, value = 0;
    if (kind == 1) { // a bitmap's digits need no blanks between them
        for (std::size_t i = text.at; i < size && found < samples; ++i)
            found += p[i] == '0' || p[i] == '1';
    } else {
        while (found < samples && text.number(value))
            ++found;
        // A last number that runs into the end of the file may have lost
        // its last digits (and its reader refuses it, unended, anyway).
        if (found >= samples && text.at >= size)
            return refuse(why, load_reason::picture_cut_short);
    }
    if (found >= samples)
        return true;
    // Text that goes on with something else is its reader's to judge.
    text.skip();
    return text.at < size && kind != 1 ? true : refuse(why, load_reason::picture_cut_short);
}

} // namespace kiv::coverage
