#pragma once
// What FreeImage's readers of BMP and Sun raster files get wrong, mended in
// the decoder program. Its BMP reader gives no picture for some valid files
// of plain rows (V4 and V5 headers whose bit fields name an alpha channel),
// which Qt's reader reads right; it keeps the fourth byte
// of a plain 32-bit pixel as alpha, though there it is padding that writers
// leave 0: such a picture would show as nothing. Its Sun raster reader
// scrambles 32-bit pixels.
#include <cstddef>
#include <string>

struct FIBITMAP;

namespace kiv {

// The BMP of plain rows (whose data covers its picture) read by Qt, as
// FreeImage's 32-bit bitmap (bottom row first); null for other BMPs, when
// Qt cannot read it either, or when the picture does not fit (why then says
// so).
FIBITMAP* decode_bmp_with_qt(const unsigned char* data, std::size_t size, std::string& why);

// Makes a 32-bit bitmap opaque when its alpha is 0 in every pixel. A picture
// whose fourth byte holds anything else keeps it as alpha.
void make_padding_opaque(FIBITMAP* bitmap);

// Whether the bytes are a Sun raster file of 32 bits a pixel.
bool is_32_bit_sun_raster(const unsigned char* data, std::size_t size);

} // namespace kiv
