#pragma once
// Cuts text at a separator (style sheets, lookup-table text files).
#include <string>
#include <vector>

namespace kiv {

// Splits `text` at every `separator`; with max_splits > 0 at most that many
// cuts are made and the rest stays whole ("k:v:w" at ':' with 1 gives "k",
// "v:w"). The part after the last cut is always kept, so "a;b;" gives "a",
// "b", "" and an empty text gives one empty string.
std::vector<std::string> split(const std::string& text, char separator, int max_splits = 0);

} // namespace kiv
