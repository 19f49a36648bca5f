/*
 * Decodes a JPEG in memory into a 32-bit bitmap. The header is read first, then the size is
 * checked, the bitmap allocated and the pixels decoded straight into it by jpeg_reader. A separate
 * walk over the file's markers then supplies the colour profile and resolution. The caller
 * receives the bitmap only when all of this succeeded; otherwise it gets null and a sentence in
 * error.
 */
#include "kiv/io/photo_decode.h"
#include "kiv/io/jpeg_reader.h"
#include "kiv/io/picture_limits.h"
#include "kiv/image/pixel_buffers.h"
#include "kiv/base/load_reasons.h"
#include <FreeImage.h>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace kiv {

namespace {

// An empty icc or a density of 0 means that the file gave none that can be used.
struct markers {
    std::vector<unsigned char> icc;
    int density_unit = 0;
    unsigned x_density = 0;
    unsigned y_density = 0;
};

// The ICC profile (APP2 "ICC_PROFILE" chunks, joined in their order) and the
// JFIF resolution, from the markers before the first scan. Reads nothing past
// the data; a damaged marker ends the search.
markers read_markers(const unsigned char* p, std::size_t size)
{
    markers found;
    // Keyed by chunk number, so chunks stored out of order are joined in the right one, and a
    // repeated number replaces the earlier chunk. The pointers lead into the caller's data.
    std::map<int, std::pair<const unsigned char*, std::size_t>> chunks;
    int chunk_count = 0;
    std::size_t at = 2;
    while (at + 4 <= size) {
        if (p[at] != 0xff)
            break;
        const unsigned char marker = p[at + 1];
        if (marker == 0xff) {
            ++at; // fill byte
            continue;
        }
        if (marker == 0xda || marker == 0xd9) // start of scan, end of image
            break;
        // The length is big-endian and counts its own two bytes but not the marker's: 16 means a
        // body of 14 bytes and the next marker 18 bytes on.
        const std::size_t length = std::size_t(p[at + 2]) << 8 | p[at + 3];
        // A length below 2 would wrap body_size round to a huge number.
        if (length < 2 || at + 2 + length > size)
            break;
        const unsigned char* body = p + at + 4;
        const std::size_t body_size = length - 2;
        // The 12 bytes compared include the zero that ends the name; the chunk's number, the count
        // and the profile data follow.
        if (marker == 0xe2 && body_size > 14 && std::memcmp(body, "ICC_PROFILE\0", 12) == 0) {
            chunks[body[12]] = {body + 14, body_size - 14};
            // The last chunk read sets the count. Chunks 1 and 3 with a count of 2 pass the size
            // test below but fail on the last number, so no profile is kept.
            chunk_count = body[13];
        } else if (marker == 0xe0 && body_size >= 12 && std::memcmp(body, "JFIF\0", 5) == 0) {
            found.density_unit = body[7];
            found.x_density = unsigned(body[8]) << 8 | body[9];
            found.y_density = unsigned(body[10]) << 8 | body[11];
        }
        at += 2 + length;
    }
    // Only a whole profile: numbered 1..count without a gap.
    if (chunk_count > 0 && int(chunks.size()) == chunk_count && chunks.begin()->first == 1 &&
        chunks.rbegin()->first == chunk_count)
        for (const auto& c : chunks)
            found.icc.insert(found.icc.end(), c.second.first, c.second.first + c.second.second);
    return found;
}

unsigned dots_per_meter(int unit, unsigned density)
{
    // Dots per inch, rounded to nearest: 300 gives 11811.
    if (unit == 1)
        return unsigned(density / 0.0254 + 0.5);
    // Dots per centimetre: 118 gives 11800.
    if (unit == 2)
        return density * 100;
    // Other units, such as JFIF's 0 for a bare aspect ratio, give no real resolution, and the
    // caller then leaves the bitmap's own.
    return 0;
}

} // namespace

bool is_jpeg_data(const void* data, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    // The size is tested first, so shorter data is not read.
    return size >= 3 && p[0] == 0xff && p[1] == 0xd8 && p[2] == 0xff;
}

photo_decode_status decode_jpeg(const void* data, std::size_t size, FIBITMAP*& bitmap, std::string& error,
                                bool* stray_bytes)
{
    bitmap = nullptr;
    if (stray_bytes)
        *stray_bytes = false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    jpeg_reader reader(bytes, size);
    if (!reader.read_header()) {
        error = reader.why();
        return photo_decode_status::failed;
    }
    const int width = int(reader.width()), height = int(reader.height());
    if (!picture_fits(width, height, 4, error))
        return photo_decode_status::failed;

    FIBITMAP* result = kiv::allocate_bitmap_32(width, height); // every row is decoded into it
    if (!result) {
        error = load_reason_text(load_reason::pixels_do_not_fit);
        return photo_decode_status::failed;
    }
    if (!reader.read_pixels(FreeImage_GetBits(result), FreeImage_GetPitch(result))) {
        error = reader.why();
        // The bitmap has not been handed out yet, so it must be freed here.
        kiv::unload_bitmap(result);
        return photo_decode_status::failed;
    }
    const markers found = read_markers(bytes, size);
    // FreeImage copies the profile, so found may go out of scope afterwards.
    if (!found.icc.empty())
        FreeImage_CreateICCProfile(result, const_cast<unsigned char*>(found.icc.data()), long(found.icc.size()));
    if (const unsigned x = dots_per_meter(found.density_unit, found.x_density))
        FreeImage_SetDotsPerMeterX(result, x);
    if (const unsigned y = dots_per_meter(found.density_unit, found.y_density))
        FreeImage_SetDotsPerMeterY(result, y);
    // Reached only on success; the failures above leave the flag false.
    if (stray_bytes)
        *stray_bytes = reader.stray_bytes_after_data();
    bitmap = result;
    return photo_decode_status::decoded;
}

} // namespace kiv
