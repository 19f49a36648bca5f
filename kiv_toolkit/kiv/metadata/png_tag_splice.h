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
// tool whole. A stub the tool answers damaged (picture_fingerprint.h) fails
// the write: the file is not handed to that tool.
#include "kiv/base/exif_tag_map.h"
#include <QString>
#include <QByteArray>
#include <cstddef>
#include <functional>
#include <vector>

namespace kiv {

// Writes tags into the file at path: true when they are in it. Refuses what
// exiftool::write_tags refuses (path or tag with a line break, a format the
// tool cannot write). A tool that damages the picture it is handed (garbage
// where the tags go, picture_fingerprint.h) has failed: a PNG whose stub it
// damaged is not handed to it; a file it damaged sets *damaged (when given),
// for the caller to write the picture again.
bool write_file_tags(const QString& path, const exif_tag_map& tags, bool* damaged = nullptr);

namespace png_tag_splice {

enum class outcome { written, failed, unsuitable };

// The stub step alone: tool(stub path, tags) writes the tags into the stub.
// unsuitable: the file is not a plain PNG (nothing was changed). failed, with
// *damaged set (when given), when the file could not be put together again
// or the tool damaged it as it set its times or rights.
outcome write_through_stub(const QString& path, const exif_tag_map& tags,
                           const std::function<bool(const QString&, const exif_tag_map&)>& tool,
                           bool* damaged = nullptr);

// A PNG's chunks before its image data, and those around it once tagged.
struct tagged_frame {
    QByteArray head;        // as the encoder writes it
    QByteArray tagged_head; // as the tagged file begins
    QByteArray tagged_tail; // what follows the image data in the tagged file
};

// The same tags for PNG files not written yet, whose heads (the chunks before
// the image data) are known: the tool tags the stub of each head with the end
// chunk behind it, so that a file made of one of these heads, image data and
// the end chunk is tagged by putting the frame around its image data, byte
// for byte as write_through_stub would tag it once written. False (no frames)
// when some tag acts on the file itself (its times or rights, a rename), a
// head is not a plain PNG's, or the tool fails: such a file is tagged once it
// is written. for_path only names the file in messages.
bool tag_frames_ahead(const std::vector<QByteArray>& heads, const exif_tag_map& tags,
                      const std::function<bool(const QString&, const exif_tag_map&)>& tool, const QString& for_path,
                      std::vector<tagged_frame>* frames);
// Where the image data of the finished PNG png lies, when png begins with the
// frame's head and holds only image data and the end chunk after it, so that
// the frame fits around it; false otherwise.
bool image_data_of(const tagged_frame& frame, const char* png, std::size_t size, std::size_t* begin,
                   std::size_t* end);

} // namespace png_tag_splice
} // namespace kiv
