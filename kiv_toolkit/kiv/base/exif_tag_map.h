#pragma once
#include <QString>
#include <map>

namespace kiv {

// Tag name (as the metadata tool prints it, without the leading minus sign)
// to the tool's printed value.
using exif_tag_map = std::map<QString, QString>;

} // namespace kiv
