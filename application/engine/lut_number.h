#pragma once
// The number reader of the lookup-table text files. It accepts what people and
// programs of any locale write: "0.5", "-0,25", "1,234.5", "1.234,5",
// "1,234,567", "1.5e-3"; blanks inside a word are skipped ("1 2" is 12).
#include <string>

namespace kiv {

// The word read from its last character to its first. The first "." or ","
// met is the decimal mark; a later mark of the other kind is ignored; a second
// mark of the same kind makes the marks digit-group separators. "e"/"E" ends
// an exponent. Characters other than digits, "-", ".", ",", "e", "E" are
// ignored. Returns `default_value` when the word holds no digit, no exponent
// and no repeated mark, or when the result is not a finite number.
double lut_parse_number(const std::string& word, double default_value);

} // namespace kiv
