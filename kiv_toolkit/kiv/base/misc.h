#pragma once
// Small free functions of the toolkit: dates, numbers in text, UTF-8/UTF-16,
// folders, formatting, hashing and the natural order of file names.
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kiv {

// Sleeps the whole seconds of the argument; below one second it returns at once.
void sleep_double(double seconds);

// A date as yy-mm-dd, dd.mm.yy, mm/dd/yy, yyyy-mm-dd, dd.mm.yyyy or
// mm/dd/yyyy, as local standard time at 01:00 (two-digit years below 70 are
// 20yy). Other texts give a day that mktime normalises from year 2000
// (eight characters) or year 0.
long timestamp_conversion(std::string date);

// The local time (0: now) formatted by strftime; empty when the text does not
// fit in 100 bytes.
std::string timestamp_conversion(const long& time, std::string format);

// The first integer in the text once every character other than a digit or
// "-" is read as a blank: "x=-5;" gives -5, "12-34" gives 12. A text without
// such a number ("abc", "--", "") or whose number does not fit an int gives
// the default.
int parse_int(std::string text, int default_value);

// The bytes first to last, unused bytes 0; nothing above U+10FFFF.
std::array<unsigned char, 4> unicode_character_to_utf8(unsigned int code_point);
// One unit, or a surrogate pair from U+10000; nothing for U+D800..U+DFFF or
// above U+10FFFF. Unused units are 0.
std::array<uint32_t, 2> unicode_character_to_utf16(unsigned int code_point);

// Reads one character and moves past it. With too few bytes for the sequence,
// or a byte that cannot start one, it returns 0 and does not move.
uint32_t utf8_to_unicode_character(char*& position, size_t available);
// Reads one character of 32-bit UTF-16 units and moves past it. A high
// surrogate at the last available unit returns 0 without moving; a high
// surrogate followed by anything but a low one returns U+FFFD and moves by one.
uint32_t utf16_to_unicode_character(wchar_t*& position, size_t available);

// The process's working folder; empty when it cannot be read.
std::string current_working_dir();

struct dir_entry {
    std::string name;
    std::string path; // folder, "/" and name, backslashes turned into "/"
    bool is_dir = false;
};

// The entries of a folder except "." and "..", unsorted; empty when the folder
// cannot be opened. An entry whose status cannot be read is reported on
// standard error and left out.
std::vector<dir_entry> read_dir(std::string path);

// printf formatting into a std::string. The size is the buffer tried first;
// a longer result is formatted whole rather than cut, so a number is never
// silently shortened. A formatting error gives an empty text.
std::string snprintf(size_t size, const char* format, ...) __attribute__((format(printf, 2, 3)));

// MurmurHash3, x86 32-bit form.
uint32_t hash_murmur3_32(const unsigned char* data, size_t length, unsigned int seed);

// True when a sorts before b with runs of digits compared by their value:
// img2 < img10, a < a1, File < file; x007 and x7 are equal.
bool compare_qstring_naturally(const QString& a, const QString& b);

} // namespace kiv
