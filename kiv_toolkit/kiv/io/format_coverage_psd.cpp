#include "kiv/io/format_coverage_detail.h"
#include <algorithm>
#include <cstring>

namespace kiv::coverage {

namespace {

std::uint64_t be_number(const unsigned char* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | p[i];
    return v;
}

// Whether a row's PackBits packets (a byte n below 128: the next n + 1 bytes
// as they are; above 128: the next byte 257 - n times; 128: nothing) give
// exactly the row's bytes within its own. Writers may end a row with
// packets of nothing; anything else after the row is whole would be
// written past it.
bool packbits_row_whole(const unsigned char* p, std::uint64_t bytes, std::uint64_t row_bytes)
{
    std::uint64_t at = 0, given = 0;
    while (at < bytes) {
        const unsigned n = p[at++];
        if (n == 128)
            continue;
        const std::uint64_t run = n < 128 ? n + 1u : 257u - n;
        const std::uint64_t taken = n < 128 ? run : 1;
        if (given + run > row_bytes || taken > bytes - at)
            return false;
        given += run;
        at += taken;
    }
    return given == row_bytes;
}

} // namespace

// A 26-byte header ("8BPS", the version: 1, or 2 for the large form), then
// three sections led by their lengths (colour mode data, image resources,
// layers and masks: 8 bytes in the large form), then the picture: its
// compression (0 raw, 1 PackBits) and its rows, channel after channel; for
// PackBits, first the byte count of every row (4 bytes each in the large
// form). The readers take the lengths and counts as they are and read on
// past the data, or past their buffers.
bool psd_covers(const unsigned char* p, std::size_t size, std::string& why)
{
    if (size < 4 || std::memcmp(p, "8BPS", 4) != 0)
        return true;
    if (size < 26)
        return refuse(why, load_reason::header_cut_short);
    const std::uint32_t version = be16(p + 4);
    const std::uint64_t channels = be16(p + 12), height = be32(p + 14), width = be32(p + 18), depth = be16(p + 22);
    if ((version != 1 && version != 2) || channels == 0 || height == 0 || width == 0 || depth == 0 ||
        height > (1u << 20) || width > (1u << 20) || depth > 32)
        return true; // its reader says what is wrong with it
    const bool large = version == 2;
    std::uint64_t at = 26, layers_at = 0;
    bool layered = false;
    for (int section = 0; section < 3; ++section) {
        const int length_bytes = section == 2 && large ? 8 : 4;
        if (section == 2)
            layers_at = at;
        if (size - at < std::uint64_t(length_bytes))
            return refuse(why, load_reason::picture_cut_short);
        const std::uint64_t length = be_number(p + at, length_bytes);
        at += std::uint64_t(length_bytes);
        if (length > size - at)
            return refuse(why, load_reason::picture_cut_short);
        // The layers section opens with the length of its layers' part and
        // their count (negative when the first holds the merged alpha).
        if (section == 2 && length >= std::uint64_t(length_bytes) + 2)
            layered = be_number(p + at, length_bytes) >= 2 && be16(p + at + length_bytes) != 0;
        at += length;
    }
    if (size - at < 2)
        return refuse(why, load_reason::picture_cut_short);
    const std::uint32_t compression = be16(p + at);
    const std::uint64_t field = at;
    at += 2;
    const std::uint64_t rows = channels * height, row_bytes = (width * depth + 7) / 8;
    const std::uint64_t raw_bytes = rows * row_bytes;
    // A layered file whose merged picture is zeros from its compression
    // field to the file's end, running past what raw rows fill, is a copy
    // into space taken beforehand, still being written: the zeros took the
    // field's run-length (1) too. So is one whose zeros begin before its
    // layers section (inside its image resources, say): they took that
    // section's length, and nothing tells it layered. A merged picture
    // stored raw that is all black and clear fills its rows exactly.
    // Where the zeros that end the file begin (looked for no further back
    // than the byte before the layers section).
    std::uint64_t zeros_from = size;
    while (zeros_from + 1 > layers_at && p[zeros_from - 1] == 0)
        --zeros_from;
    if (compression == 0 && size - at > raw_bytes && (zeros_from < layers_at || (layered && zeros_from <= field)))
        return refuse(why, load_reason::picture_cut_short);
    if (compression == 0)
        return raw_bytes <= size - at ? true : refuse(why, load_reason::picture_cut_short);
    if (compression != 1)
        return true;
    const int count_bytes = large ? 4 : 2;
    if (rows > (size - at) / std::uint64_t(count_bytes))
        return refuse(why, load_reason::picture_cut_short);
    const unsigned char* counts = p + at;
    at += rows * std::uint64_t(count_bytes);
    for (std::uint64_t row = 0; row < rows; ++row) {
        const std::uint64_t bytes = be_number(counts + row * std::uint64_t(count_bytes), count_bytes);
        if (bytes > size - at)
            return refuse(why, load_reason::picture_cut_short);
        // Zeros at the file's end are a copy into space taken beforehand,
        // still being written; elsewhere the data is damaged.
        if (!packbits_row_whole(p + at, bytes, row_bytes))
            return refuse(why, p[size - 1] == 0 ? load_reason::picture_cut_short : load_reason::data_damaged);
        at += bytes;
    }
    return true;
}

} // namespace kiv::coverage
