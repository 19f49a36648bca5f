#pragma once
// Whether FreeImage's TIFF reader gives the colours a TIFF's samples
// describe, for the files the direct decoder (tiff_direct_decode.h) leaves
// to it. It reads signed samples as unsigned, 16-bit floats as integers,
// keeps premultiplied colours as they are, takes any extra sample for
// alpha and reads 16-bit white-is-zero grey as black-is-zero: such files are
// refused, saying what is not read, rather than shown in wrong colours.
#include <cstddef>
#include <string>

namespace kiv {

// True when FreeImage may read the file (or it is no TIFF libtiff opens);
// else false, why saying so in a sentence.
bool freeimage_reads_tiff_samples(const unsigned char* data, std::size_t size, std::string& why);

} // namespace kiv
