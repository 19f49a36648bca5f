#pragma once
// Saving an image and then its tags into the written file.
//
// Member entry: image_unified<Impl>::save(path, format, quality, library,
// copy_tags, reset_orientation, no_tags), a const member:
//  - an image without pixels (width or height 0) writes nothing: false; so
//    does a path with a line break when tags are to be written into it (the
//    metadata tool cannot take such a path);
//  - the pixels go through FreeImage (image_freeimage: quality and library as
//    its writer takes them; format unused) or QImage::save (the other types,
//    with format and quality; 8-bit images as grey palette images), without
//    any metadata block the decoder attached to the pixels;
//  - unless no_tags: the image's tags (copy_tags) or none, the orientation set
//    to upright (reset_orientation: "Orientation#" = "1"), "ExifImageWidth"
//    and "ExifImageHeight" set to the written size, filtered to what the
//    metadata tool may write, then written into the file, where the format
//    can hold them. The result is true once the pixels are written: a failed
//    tag write leaves the picture in the file, and last_tag_failure()
//    (tag_failure.h) says why its tags are missing (none when they are in it).
//  - A backup "<path>_original" is removed only when the tool made it during
//    this save.
//  - When the pixels of an image_freeimage or of an 8-bit image could not be
//    written, last_write_error() (write_error.h) says why, as the system said
//    it; such a failure is not written to the error stream: the caller tells
//    the person, naming the file they know (the path may be a hidden file
//    that takes its name once written).
#include "kiv/image/image_unified.h"
#include <string>

namespace kiv {

template <>
bool image_unified<image_simple<1, unsigned char>>::save(const QString&, std::string, int, save_libraries, bool, bool,
                                                         bool) const;
template <>
bool image_unified<image_simple<3, unsigned char>>::save(const QString&, std::string, int, save_libraries, bool, bool,
                                                         bool) const;
template <>
bool image_unified<image_simple<4, unsigned char>>::save(const QString&, std::string, int, save_libraries, bool, bool,
                                                         bool) const;
template <>
bool image_unified<image_freeimage>::save(const QString&, std::string, int, save_libraries, bool, bool, bool) const;
template <>
bool image_unified<image_crossbreed>::save(const QString&, std::string, int, save_libraries, bool, bool, bool) const;

} // namespace kiv
