#pragma once
// The writer of 8-bit layers: a grey palette picture (value v is palette entry
// v, grey v) through Qt's image writer, format and quality as Qt takes them.
//
// A layer of one value everywhere (the untouched brush layer of every photo a
// folder batch passes) gives the same file each time, so the last such file's
// bytes are kept and written again instead of compressing the same picture
// anew; any other layer is encoded as it comes. Such a file can also be made
// ahead, on another thread.
#include <QString>

namespace kiv {

// False when the picture cannot be made or the file cannot be written (then
// last_write_error(), write_error.h, says why as the system said it).
bool write_grey_palette(const unsigned char* bytes, int width, int height, const QString& path, const char* format,
                        int quality);

// Makes the file of a layer of one value on another thread, to be kept for
// the next write of such a layer (a photo's untouched brush layer is written
// when the photo is left); nothing when that file is kept already.
void prepare_uniform_grey_palette(int width, int height, unsigned char value, const char* format, int quality);
// The same for these pixels when they are of one value (else nothing).
void prepare_grey_palette(const unsigned char* bytes, int width, int height, const char* format, int quality);

// How many times write_grey_palette gave a file the kept bytes (for tests).
long grey_palette_reuses();

} // namespace kiv
