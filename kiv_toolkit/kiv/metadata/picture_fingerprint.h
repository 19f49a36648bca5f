#pragma once
// What the metadata tool must leave as it was when it writes tags into a PNG,
// JPEG or TIFF file: the parts that make the picture. The tool rewrites the
// blocks that hold tags and may move the picture's data within the file, but
// copies its bytes; a fingerprint taken before its write and after tells a
// tool that wrote garbage into the picture from one that wrote tags.
//
// The parts: a PNG's critical chunks (header, palette, image data, end), its
// transparency and colour profile, and the private chunks of the program that
// wrote it, with every chunk's checksum right; a JPEG's segments other than
// application blocks and comments (its colour profile and Adobe block
// included) and its scans to the end marker, all well framed; a TIFF's first
// directory, whole and of known entry types, its entries that say how RGB,
// grey or palette pixels are stored (size, samples, coding, colour map and
// profile) and the bytes of every strip or tile they name.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kiv {

// None when the bytes are not a well-formed PNG, JPEG or TIFF as above.
std::optional<std::uint64_t> picture_fingerprint(const char* bytes, std::size_t size);
// The same for the file at path (none when it cannot be read).
std::optional<std::uint64_t> picture_fingerprint(const QString& path);

} // namespace kiv
