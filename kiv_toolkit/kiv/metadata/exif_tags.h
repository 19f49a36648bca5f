#pragma once
#include "kiv/base/exif_tag_map.h"
#include "kiv/metadata/exiftool.h"

#include <set>
#include <string_view>
#include <vector>

namespace kiv {
namespace exiftool_data {

// Tag names exiftool reports but will not write, ascending byte order.
extern const std::vector<std::string_view> forbidden_tags;
// Lower-case file extensions of the formats exiftool can write into.
extern const std::set<std::string_view> writable_file_extensions;
// "FileAccessDate", "FileCreateDate", "FileModifyDate".
extern const std::vector<std::string_view> filesystem_tags;

} // namespace exiftool_data
} // namespace kiv
