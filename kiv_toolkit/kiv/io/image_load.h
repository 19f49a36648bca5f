#pragma once
// Loading an image with what the rest of the system needs to know about its
// file.
//
// Member entry: image_unified<Impl>::load(path, without_tags, ignored_flag,
// apply_orientation), true when the image holds pixels afterwards.
//  - A real file: the file-kind flags from the suffix, the tags through the
//    metadata tool (an "Orientation" entry is always left, empty when the file
//    has none), the pixels (FreeImage images through their loader, the others
//    through Qt), then the turn its orientation tag names (not for TIFF files
//    decoded by Qt, and not for camera RAW files, which LibRaw already turns).
//  - A resource (":/...") or without_tags: only the pixels; no metadata request,
//    the tag map is emptied and the JPEG and TIFF flags are cleared.
//  - Either way the RAW flag of a previous picture is cleared first, and a
//    camera RAW file gets its tone curve: gamma 1/2.2, then 0.1 % black and
//    white points.
// ignored_flag has no effect.
#include "kiv/image/image_unified.h"
#include <QString>
#include <QStringList>

namespace kiv {

// "*.3fr", "*.arw", ... the file patterns of camera RAW files (and "*.hdr").
const QStringList& raw_file_patterns();

// The correct_orientation argument for an "Orientation" tag text; 0 (no
// change) when the text names no turn or mirror.
int orientation_argument(const QString& text);

template <>
bool image_unified<image_simple<1, unsigned char>>::load(const QString&, bool, bool, bool);
template <>
bool image_unified<image_simple<3, unsigned char>>::load(const QString&, bool, bool, bool);
template <>
bool image_unified<image_simple<4, unsigned char>>::load(const QString&, bool, bool, bool);
template <>
bool image_unified<image_freeimage>::load(const QString&, bool, bool, bool);
template <>
bool image_unified<image_crossbreed>::load(const QString&, bool, bool, bool);

} // namespace kiv
