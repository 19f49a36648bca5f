#pragma once
// The file-name patterns of the picture formats: the ones a folder listing and
// the open dialogs offer, and the camera RAW ones that only mark a decoded
// picture as RAW.
#include <QStringList>

namespace kiv {
namespace freeimage_file_extensions {

// "*.png", "*.jpg", ... the 48 patterns of every non-RAW format the loaders
// read, in a fixed order; matched case-insensitively by QDir name filters.
const QStringList& filter_normal();

// The camera RAW patterns (kiv::raw_file_patterns); never used for listings.
const QStringList& filter_raw();

} // namespace freeimage_file_extensions
} // namespace kiv
