/*
 * Collects the pieces of a text in one left-to-right scan, with cut marking where the current
 * piece begins.
 */
#include "kiv/base/split.h"

namespace kiv {

std::vector<std::string> split(const std::string& text, char separator, int max_splits)
{
    std::vector<std::string> parts;
    size_t cut = 0;
    int splits = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != separator)
            continue;
        parts.push_back(text.substr(cut, i - cut));
        cut = i + 1;
        // Cuts are counted only when a limit is set.
        if (max_splits > 0 && ++splits >= max_splits)
            break;
    }
    parts.push_back(text.substr(cut));
    return parts;
}

} // namespace kiv
