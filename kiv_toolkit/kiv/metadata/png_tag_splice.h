#pragma once
// Tags written into a picture file with the bytes the metadata tool's own
// write gives (exiftool::write_tags), without handing it a PNG's pixels.
//
// The tool reads and copies a whole PNG to add a few chunks, checking the CRC
// of every image-data chunk in Perl: a third of a second for a 24 MP picture.
// Its PNG writer puts new chunks before the first image-data (IDAT) chunk,
// moves text chunks it finds after the image data to there, and copies the
// IDAT chunks as they are. So a stub holding the file's other chunks around
// one empty IDAT chunk is tagged instead, and the file gets the tagged stub's
// chunks around its own IDAT chunks.
//
// The file's own times and rights among the tags (a copied photo's
// modification date, say) are set on the file afterwards, as the tool sets
// them after its rewrite; that takes no copy either.
//
// Only a plain PNG (".png", chunks well formed, the IHDR chunk first, one
// unbroken run of IDAT chunks, nothing after IEND) is written that way, and
// only without tags that rename or link the file, a trailer or geotags; every
// other file, and a stub the tool answers in an unexpected shape, goes to the
// tool whole.
#include "kiv/base/exif_tag_map.h"
#include <QString>
#include <functional>

namespace kiv {

// Writes tags into the file at path: true when they are in it. Refuses what
// exiftool::write_tags refuses (path or tag with a line break, a format the
// tool cannot write).
bool write_file_tags(const QString& path, const exif_tag_map& tags);

namespace png_tag_splice {

enum class outcome { written, failed, unsuitable };

// The stub step alone: tool(stub path, tags) writes the tags into the stub.
// unsuitable: the file is not a plain PNG (nothing was changed).
outcome write_through_stub(const QString& path, const exif_tag_map& tags,
                           const std::function<bool(const QString&, const exif_tag_map&)>& tool);

} // namespace png_tag_splice
} // namespace kiv
