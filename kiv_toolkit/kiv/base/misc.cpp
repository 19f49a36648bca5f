/*
 * Separate helpers for waiting, dates, number parsing, Unicode conversion, folders, formatting,
 * hashing and natural sorting. The public functions share no state, and only the date reader leans
 * on another of them, parse_int, for its fields. Malformed numbers, truncated characters and
 * folders that cannot be opened give a default, zero or empty result, so a caller who must tell
 * these from real values has to check for itself.
 */
#include "kiv/base/misc.h"
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kiv {

void sleep_double(double seconds)
{
    const double whole = std::trunc(seconds);
    // Fractions are dropped, so 2.9 waits two seconds and 0.9 returns at once. Written as a
    // negation so that NaN returns here too.
    if (!(whole >= 1))
        return;
    using ns = std::chrono::nanoseconds;
    // About 9.2e9 seconds. Longer waits are capped, since converting them to nanoseconds would
    // overflow.
    const double longest = static_cast<double>(ns::max().count()) / 1e9;
    if (whole >= longest)
        std::this_thread::sleep_for(ns::max());
    else
        std::this_thread::sleep_for(std::chrono::seconds(static_cast<int64_t>(whole)));
}

namespace {

int field(const std::string& text, size_t first, size_t length)
{
    return parse_int(text.substr(first, length), 0);
}

// The window runs from 1970 to 2069: 69 gives 2069 and 70 gives 1970.
int two_digit_year(int yy)
{
    return yy < 70 ? 2000 + yy : 1900 + yy;
}

} // namespace

// The length and the separators at the third and sixth (or fifth and eighth) character choose the
// field order: '-' is year first, '.' day first, '/' month first. So "24.12.99" is 24 December
// 1999. The result is 01:00 local standard time of that day, and fields out of range are
// normalised by mktime, not refused.
long timestamp_conversion(std::string date)
{
    int year = 0, month = 0, day = 0;
    const size_t n = date.size();
    auto at = [&date](size_t i) { return date[i - 1]; }; // counted from 1
    if (n == 8 && at(3) == '-' && at(6) == '-') {
        year = two_digit_year(field(date, 0, 2));
        month = field(date, 3, 2);
        day = field(date, 6, 2);
    } else if (n == 8 && at(3) == '.' && at(6) == '.') {
        day = field(date, 0, 2);
        month = field(date, 3, 2);
        year = two_digit_year(field(date, 6, 2));
    } else if (n == 8 && at(3) == '/' && at(6) == '/') {
        month = field(date, 0, 2);
        day = field(date, 3, 2);
        year = two_digit_year(field(date, 6, 2));
    } else if (n == 10 && at(5) == '-' && at(8) == '-') {
        year = field(date, 0, 4);
        month = field(date, 5, 2);
        day = field(date, 8, 2);
    } else if (n == 10 && at(3) == '.' && at(6) == '.') {
        day = field(date, 0, 2);
        month = field(date, 3, 2);
        year = field(date, 6, 4);
    } else if (n == 10 && at(3) == '/' && at(6) == '/') {
        month = field(date, 0, 2);
        day = field(date, 3, 2);
        year = field(date, 6, 4);
    } else {
        year = n == 8 ? 2000 : 0;
    }

    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 1;
    t.tm_isdst = 0;
    return static_cast<long>(std::mktime(&t));
}

// Time 0 stands for now, so the epoch itself cannot be formatted. A result that does not fit in
// the buffer with its terminator makes strftime return 0, which gives an empty string.
std::string timestamp_conversion(const long& time, std::string format)
{
    const std::time_t when = time == 0 ? std::time(nullptr) : static_cast<std::time_t>(time);
    std::tm local{};
    if (!localtime_r(&when, &local))
        return {};
    char buffer[100] = {};
    const size_t written = std::strftime(buffer, sizeof(buffer), format.c_str(), &local);
    return std::string(buffer, written);
}

// Blanks out everything but digits and '-', then reads the first number left: "f/28 mm" gives 28
// and "3.5" gives 3. The text is a copy, so the caller's string stays as it was.
int parse_int(std::string text, int default_value)
{
    bool any = false;
    for (char& c : text) {
        if ((c >= '0' && c <= '9') || c == '-')
            any = true;
        else
            c = ' ';
    }
    if (!any)
        return default_value;
    // Malformed numbers ("--", "-") and numbers beyond an int are the caller's
    // bad input, not a reason to end the program.
    try {
        return std::stoi(text, nullptr, 10);
    } catch (const std::invalid_argument&) {
        return default_value;
    } catch (const std::out_of_range&) {
        return default_value;
    }
}

// Unused bytes stay 0, and a value above 0x10FFFF gives four zeros, just as character 0 does.
// Example: 0x20AC becomes E2 82 AC.
std::array<unsigned char, 4> unicode_character_to_utf8(unsigned int c)
{
    std::array<unsigned char, 4> out{};
    if (c < 0x80) {
        out[0] = static_cast<unsigned char>(c);
    } else if (c < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else if (c <= 0xFFFF) {
        out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
        out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
        out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::array<uint32_t, 2> unicode_character_to_utf16(unsigned int c)
{
    std::array<uint32_t, 2> out{};
    if (c < 0xD800 || (c >= 0xE000 && c <= 0xFFFF)) {
        out[0] = c;
    } else if (c >= 0x10000 && c <= 0x10FFFF) {
        out[0] = 0xD800 + ((c - 0x10000) >> 10);
        // Subtracting 0x10000 would not change the low ten bits, so c is used directly: 0x1F600
        // gives D83D DE00.
        out[1] = 0xDC00 + (c & 0x3FF);
    }
    return out;
}

// Moves position past the character only on success. An empty, truncated or wrongly started input
// returns 0 and leaves position alone, while a real NUL returns 0 and moves it by one, so a loop
// must watch position to avoid standing still. Example: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
uint32_t utf8_to_unicode_character(char*& position, size_t available)
{
    if (available == 0)
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(position);
    const unsigned char lead = p[0];
    size_t length;
    uint32_t code;
    if (lead < 0x80) {
        length = 1;
        code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0; // a continuation byte or 11111xxx cannot start a character
    }
    if (available < length)
        return 0;
    for (size_t i = 1; i < length; ++i)
        code = (code << 6) | (p[i] & 0x7F);
    position += length;
    return code;
}

uint32_t utf16_to_unicode_character(wchar_t*& position, size_t available)
{
    if (available == 0)
        return 0;
    const uint32_t first = static_cast<uint32_t>(position[0]);
    if (first < 0xD800 || first > 0xDBFF) {
        position += 1;
        return first;
    }
    // A high surrogate at the end of the input may have its partner in the next piece, so position
    // stays on it.
    if (available < 2)
        return 0;
    const uint32_t second = static_cast<uint32_t>(position[1]);
    if (second < 0xDC00 || second > 0xDFFF) {
        // A broken pair in outside text: mark it and go on with the next unit.
        position += 1;
        return 0xFFFD;
    }
    position += 2;
    return ((first & 0x3FF) << 10) + (second & 0x3FF) + 0x10000;
}

// getcwd reports ERANGE when the buffer is too small, so it is doubled and tried again, up to 2
// MiB; other errors give an empty string at once.
std::string current_working_dir()
{
    std::vector<char> buffer(1024);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() > (size_t(1) << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// Lists in the order readdir delivers, which is not sorted. An empty result means an empty folder
// or one that could not be opened.
std::vector<dir_entry> read_dir(std::string path)
{
    // "folder/" lists like "folder"; "/" stays the root.
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    std::vector<dir_entry> entries;
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return entries;
    const std::string prefix = path == "/" ? path : path + "/";
    while (dirent* d = readdir(dir)) {
        const std::string name = d->d_name;
        if (name == "." || name == "..")
            continue;
        std::string full = prefix + name;
        for (char& c : full)
            if (c == '\\')
                c = '/';
        struct stat status;
        // stat follows links, so a link to a folder counts as a folder, and a dangling link is
        // reported and left out.
        if (stat(full.c_str(), &status) != 0) {
            perror(("The following error occurred with " + full).c_str());
            continue;
        }
        entries.push_back({name, full, S_ISDIR(status.st_mode)});
    }
    closedir(dir);
    return entries;
}

// size is only a first guess at the length, not a limit. With size 4 and a result of "hello", the
// first pass reports 5, and the second writes into 6 bytes, terminator included.
std::string snprintf(size_t size, const char* format, ...)
{
    if (!format)
        return {};
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    std::string text(size, '\0');
    const int written = std::vsnprintf(size ? &text[0] : nullptr, size, format, args);
    va_end(args);
    if (written < 0) {
        va_end(again);
        return {};
    }
    const size_t length = static_cast<size_t>(written);
    if (length >= size) {
        text.assign(length + 1, '\0');
        std::vsnprintf(&text[0], length + 1, format, again);
    }
    va_end(again);
    text.resize(length);
    return text;
}

namespace {
// r must lie between 1 and 31, as a shift by 32 is undefined.
inline uint32_t rotl32(uint32_t x, int r)
{
    return (x << r) | (x >> (32 - r));
}
} // namespace

uint32_t hash_murmur3_32(const unsigned char* data, size_t length, unsigned int seed)
{
    const uint32_t c1 = 0xcc9e2d51, c2 = 0x1b873593;
    uint32_t h = seed;
    const size_t blocks = length / 4;
    for (size_t i = 0; i < blocks; ++i) {
        const unsigned char* b = data + i * 4;
        // Assembled byte by byte, so the hash is the same on any byte order and data needs no
        // alignment.
        uint32_t k = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        k *= c1;
        k = rotl32(k, 15);
        k *= c2;
        h ^= k;
        h = rotl32(h, 13);
        h = h * 5 + 0xe6546b64;
    }
    const unsigned char* tail = data + blocks * 4;
    uint32_t k = 0;
    switch (length & 3) {
    case 3:
        k ^= uint32_t(tail[2]) << 16;
        [[fallthrough]];
    case 2:
        k ^= uint32_t(tail[1]) << 8;
        [[fallthrough]];
    case 1:
        k ^= tail[0];
        k *= c1;
        k = rotl32(k, 15);
        k *= c2;
        h ^= k;
    }
    // Tail bytes that are all zero leave h unchanged, so the length is what tells such inputs
    // apart.
    h ^= static_cast<uint32_t>(length);
    h ^= h >> 16;
    h *= 0x85ebca6b;
    h ^= h >> 13;
    h *= 0xc2b2ae35;
    h ^= h >> 16;
    return h;
}

// A strict "less than" for sorting: "a2" comes before "a10", and a text before its own extensions.
// Runs equal in value count as equal whatever their leading zeros, so "a07" and "a7" are neither
// less than the other.
bool compare_qstring_naturally(const QString& a, const QString& b)
{
    const int na = a.size(), nb = b.size();
    int i = 0, j = 0;
    while (true) {
        if (i >= na)
            return j < nb;
        if (j >= nb)
            return false;
        const QChar ca = a[i], cb = b[j];
        const bool da = ca.isDigit(), db = cb.isDigit();
        if (da && db) {
            // Compare the runs by value without an integer that could
            // overflow: skip leading zeros, then the longer run is larger,
            // then the first differing digit decides.
            int ea = i, eb = j;
            while (ea < na && a[ea].isDigit())
                ++ea;
            while (eb < nb && b[eb].isDigit())
                ++eb;
            int sa = i, sb = j;
            while (sa < ea && a[sa].digitValue() == 0)
                ++sa;
            while (sb < eb && b[sb].digitValue() == 0)
                ++sb;
            if (ea - sa != eb - sb)
                return ea - sa < eb - sb;
            for (; sa < ea; ++sa, ++sb) {
                const int va = a[sa].digitValue(), vb = b[sb].digitValue();
                if (va != vb)
                    return va < vb;
            }
            i = ea;
            j = eb;
            continue;
        }
        // A digit sorts before any other character.
        if (da != db)
            return da;
        if (ca != cb)
            return ca.unicode() < cb.unicode();
        ++i;
        ++j;
    }
}

} // namespace kiv
