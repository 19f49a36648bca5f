#pragma once
// The writer of 8-bit layers: a grey palette picture (value v is palette entry
// v, grey v) through Qt's image writer, format and quality as Qt takes them.
//
// A layer of one value everywhere (the untouched brush layer of every photo a
// folder batch passes) gives the same file each time, so the last such file's
// bytes are kept and written again instead of compressing the same picture
// anew; any other layer is encoded as it comes.
#include <QString>

namespace kiv {

// False when the picture cannot be made or the file cannot be written.
bool write_grey_palette(const unsigned char* bytes, int width, int height, const QString& path, const char* format,
                        int quality);

// How many times write_grey_palette gave a file the kept bytes (for tests).
long grey_palette_reuses();

} // namespace kiv
