#pragma once
// A FreeImage format number for a file name.
#include <FreeImage.h>
#include <QString>

namespace kiv {

// FreeImage's answer from the file when it has one, else the format of the
// name's extension (compared in lower case), else -1. Prints the extension
// it looked at.
FREE_IMAGE_FORMAT FreeImage_get_file_type(const QString& path);

} // namespace kiv
