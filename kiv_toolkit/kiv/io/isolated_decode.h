#pragma once
// Decoding of every file that is not a JPEG or PNG (TIFF, the rarer FreeImage
// formats, camera RAW through LibRaw) in a short-lived child process: FreeImage's
// readers crash, loop or allocate gigabytes on damaged files, and in a child
// that costs a "Can't load" instead of the application.
//
// The child is the program "moravel-decoder" (see run_isolated_decoder). It is
// looked for in the KIV_DECODER environment variable, next to the running
// program, then where the build put it. It runs with a limit on its processor
// time, a far longer one on the clock, an address-space limit and no right to
// write files, reads the file's bytes from its standard input (the file
// itself, or a memory file of the bytes) and writes the decoded bitmap (pixels
// as FreeImage holds them, depth, palette, transparency, resolution and ICC
// block) to its output; the pixels of a TIFF it reads directly
// (tiff_direct_decode.h) it leaves in a memory file of ours instead, which
// costs no copy on either side.
#include "kiv/io/photo_decode.h"
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>

struct FIBITMAP;

namespace kiv {

// The bitmap as FreeImage decoded it: scan line 0 is the bottom row; freed
// with unload_bitmap. path is for the format from the name and for messages. A file of no known format is
// not_handled, without a message; a refusal the child explained itself has an
// empty error.
photo_decode_status decode_isolated(const QByteArray& bytes, const QString& path, FIBITMAP*& bitmap,
                                    std::string& error);

// The same for a file open for reading of size bytes (a regular file): it is
// handed to the child as it is, not copied.
photo_decode_status decode_isolated_file(int fd, qint64 size, const QString& path, FIBITMAP*& bitmap,
                                         std::string& error);

// Whether the last decode_isolated on this thread decoded a camera RAW file
// (LibRaw turns those upright by their orientation while it decodes them).
bool last_isolated_decode_was_camera_raw();

// The decoder program in use (empty when none was found).
QString isolated_decoder_program();

// The processor time one thread of a decode may have, in milliseconds; 0 (the
// default) gives 5 s plus 1 s for every 2 MB of file. A decode that waits
// rather than computes is stopped on the clock, by default at twelve times
// that limit; set_isolated_decode_wall_limit sets that time instead (0: the default).
void set_isolated_decode_time_limit(int ms);
void set_isolated_decode_wall_limit(int ms);

// Whether the TIFFs of the layouts tiff_direct_decode.h names are read with
// libtiff directly (the default) or through FreeImage as every other TIFF is
// (which gets some of them wrong).
void set_isolated_decode_direct_tiff(bool direct);

// The child's side: the main of moravel-decoder.
int run_isolated_decoder(int argc, char** argv);

namespace detail {
// What travels from the child to the parent ahead of the palette, the
// transparency table, the ICC block and the pixel block (height rows of
// pitch bytes, bottom row first, as FreeImage keeps them). The pixel block
// follows in the stream, or with pixels_shared it is already in the memory
// file the parent gave the child as its descriptor 3.
struct isolated_header {
    char magic[8];
    std::int64_t format, type, bpp, width, height, red_mask, green_mask, blue_mask;
    std::int64_t palette_colours, transparency_count, dpm_x, dpm_y, icc_bytes, line_bytes, pitch;
    std::int64_t pixels_shared;
};
constexpr char isolated_magic[8] = {'K', 'I', 'V', 'D', 'E', 'C', '3', 0};
constexpr int isolated_pixels_fd = 3;
// The child reads its input once a byte has come on this descriptor.
constexpr int isolated_go_fd = 4;
} // namespace detail

} // namespace kiv
