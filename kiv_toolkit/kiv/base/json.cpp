#include "kiv/base/json.h"
#include "kiv/base/misc.h"
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace kiv {
namespace json {

namespace {

const size_t npos = static_cast<size_t>(-1);

// Numbers are always read and written with a '.' whatever the user's locale.
// The C locale is applied to the calling thread only, so other threads and the
// process-wide setting stay untouched.
locale_t c_locale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

class c_numeric_scope {
public:
    c_numeric_scope() : previous(c_locale() ? uselocale(c_locale()) : nullptr) {}
    ~c_numeric_scope()
    {
        if (previous)
            uselocale(previous);
    }
    c_numeric_scope(const c_numeric_scope&) = delete;
    c_numeric_scope& operator=(const c_numeric_scope&) = delete;

private:
    locale_t previous;
};

thread_local int nesting = 0;

class nesting_scope {
public:
    nesting_scope() { ++nesting; }
    ~nesting_scope() { --nesting; }
    nesting_scope(const nesting_scope&) = delete;
    nesting_scope& operator=(const nesting_scope&) = delete;
    bool too_deep() const { return nesting > max_depth; }
};

bool is_blank(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Removes blanks outside quoted stretches. A backslash protects the character
// after it; single and double quotes both open a quoted stretch. Removing
// characters that are neither quotes nor backslashes never changes the quote
// state of what follows, so one pass covers all four blank characters.
std::string strip_blanks(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            out.push_back(c);
            if (i + 1 < text.size())
                out.push_back(text[++i]);
            continue;
        }
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (is_blank(c)) {
            continue;
        }
        out.push_back(c);
    }
    return out;
}

// Index of the double quote that closes the string opened at `open`, or npos.
// A quote preceded by an odd number of backslashes is part of the string.
size_t string_close(kiv::view<char> text, size_t open)
{
    size_t i = open + 1;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\\')
            i += 2;
        else if (c == '"')
            return i;
        else
            ++i;
    }
    return npos;
}

// Index of the bracket that closes the one at pos, counting only this kind of
// bracket and skipping double-quoted strings; npos when there is none.
size_t find_end(kiv::view<char> text, size_t pos, char open, char close)
{
    long long depth = 0;
    size_t i = pos + 1;
    while (i < text.size()) {
        char c = text[i];
        if (c == '"') {
            size_t q = string_close(text, i);
            if (q == npos)
                return npos;
            i = q + 1;
            continue;
        }
        if (c == open) {
            ++depth;
        } else if (c == close) {
            if (--depth < 0)
                return i;
        }
        ++i;
    }
    return npos;
}

value too_deep(size_t& pos, size_t end)
{
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true)) {
        qWarning("kiv::json: values nested deeper than %d levels are read as null", max_depth);
    }
    pos = end + 1;
    return value();
}

std::string unescape(const char* p, size_t n)
{
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (p[i] == '\\' && i + 1 < n) {
            bool replaced = false;
            for (const auto& e : escape_characters) {
                if (e.second[1] == p[i + 1]) {
                    out.push_back(e.first);
                    replaced = true;
                    break;
                }
            }
            if (!replaced) {
                out.push_back(p[i]);
                out.push_back(p[i + 1]);
            }
            ++i;
        } else {
            out.push_back(p[i]);
        }
    }
    return out;
}

bool is_number_char(char c)
{
    return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9');
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

void write_blanks(std::string& out, int count)
{
    if (count > 0)
        out.append(static_cast<size_t>(count), ' ');
}

void write_real(std::string& out, double v, const char* format)
{
    // "inf" and "nan" are no JSON: reading them back would swallow the
    // following separator and lose the next value.
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    if (!format)
        format = "%f";
    c_numeric_scope c_numbers;
    // Very large magnitudes do not fit the 100 bytes; kiv::snprintf then
    // returns every digit rather than a cut-off number.
    const size_t start = out.size();
    out += kiv::snprintf(100, format, v);
    std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), ',', '.');
}

void write_string(std::string& out, const std::string& s)
{
    out.push_back('"');
    for (char c : s) {
        bool escaped = false;
        for (const auto& e : escape_characters) {
            if (e.first == c) {
                out.append(e.second.data(), e.second.size());
                escaped = true;
                break;
            }
        }
        if (!escaped)
            out.push_back(c);
    }
    out.push_back('"');
}

} // namespace

value::value(value&& other) noexcept
    : type(other.type), integer(other.integer), real(other.real), boolean(other.boolean),
      string(std::move(other.string)), members(std::move(other.members)),
      elements(std::move(other.elements))
{
    other.type = type_null;
    other.integer = 0;
    other.real = 0.0;
    other.boolean = false;
    other.string.clear();
    other.members.clear();
    other.elements.clear();
}

value& value::operator=(value&& other) noexcept
{
    if (this != &other) {
        // Move out first: `other` may live inside this value's own payload.
        value taken(std::move(other));
        type = taken.type;
        integer = taken.integer;
        real = taken.real;
        boolean = taken.boolean;
        string = std::move(taken.string);
        members = std::move(taken.members);
        elements = std::move(taken.elements);
    }
    return *this;
}

value value::of_integer(int64_t v)
{
    value r;
    r.type = type_integer;
    r.integer = v;
    return r;
}

value value::of_real(double v)
{
    value r;
    r.type = type_real;
    r.real = v;
    return r;
}

value value::of_boolean(bool v)
{
    value r;
    r.type = type_boolean;
    r.boolean = v;
    return r;
}

value value::of_string(std::string v)
{
    value r;
    r.type = type_string;
    r.string = std::move(v);
    return r;
}

value value::object()
{
    value r;
    r.type = type_object;
    return r;
}

value value::array()
{
    value r;
    r.type = type_array;
    return r;
}

std::string value::to_json(bool pretty, int indent, const char* real_format) const
{
    std::string out;
    write(out, pretty, indent, real_format);
    return out;
}

void value::write(std::string& out, bool pretty, int indent, const char* real_format) const
{
    switch (type) {
    case type_null:
        out += "null";
        break;
    case type_integer:
        out += std::to_string(integer);
        break;
    case type_real:
        write_real(out, real, real_format);
        break;
    case type_boolean:
        out += boolean ? "true" : "false";
        break;
    case type_string:
        write_string(out, string);
        break;
    case type_array:
        out.push_back('[');
        for (size_t i = 0; i < elements.size(); ++i) {
            if (i)
                out += pretty ? ", " : ",";
            elements[i].write(out, pretty, indent, "%f");
        }
        out.push_back(']');
        break;
    case type_object:
        if (pretty) {
            if (indent > 0) {
                out.push_back('\n');
                write_blanks(out, 4 * indent);
            }
            out += "{\n";
            for (size_t i = 0; i < members.size(); ++i) {
                write_blanks(out, 4 * (indent + 1));
                // Keys are user-named (themes, presets): escaped like any string.
                write_string(out, members[i].first);
                out += ": ";
                members[i].second.write(out, true, indent + 1, "%f");
                if (i + 1 < members.size())
                    out.push_back(',');
                out.push_back('\n');
            }
            write_blanks(out, 4 * indent);
            out.push_back('}');
        } else {
            out.push_back('{');
            for (size_t i = 0; i < members.size(); ++i) {
                if (i)
                    out.push_back(',');
                write_string(out, members[i].first);
                out.push_back(':');
                members[i].second.write(out, false, indent + 1, "%f");
            }
            out.push_back('}');
        }
        break;
    default:
        // An unknown tag has no text of its own; null keeps the document readable.
        out += "null";
        break;
    }
}

uint8_t get_type(std::string text)
{
    auto trimmed = [](char c) { return c == ' ' || c == '\n' || c == '\r'; };
    size_t b = 0, e = text.size();
    while (b < e && trimmed(text[b]))
        ++b;
    while (e > b && trimmed(text[e - 1]))
        --e;
    text = text.substr(b, e - b);
    if (text.empty())
        return type_null;
    char c = text[0];
    if (c == '"')
        return type_string;
    if (c == '-' || is_digit(c))
        return type_integer;
    if (c == '[')
        return type_array;
    if (c == '{')
        return type_object;
    if (text.size() < 4)
        return type_null;
    if (text.compare(0, 4, "true") == 0 || text.compare(0, 5, "false") == 0)
        return type_boolean;
    return type_null;
}

value interpret(kiv::string text)
{
    text = strip_blanks(text);
    size_t pos = 0;
    return interpret_value(kiv::view<char>(text), pos);
}

value interpret_value(kiv::view<char> text, size_t& pos)
{
    const size_t n = text.size();
    std::string head;
    if (pos < n)
        head.assign(text.ptr + pos, std::min<size_t>(5, n - pos));
    switch (get_type(head)) {
    case type_null:
        pos += 4;
        return value();
    case type_integer:
        return interpret_number(text, pos);
    case type_object: {
        size_t end = find_end(text, pos, '{', '}');
        if (end == npos) {
            pos = n;
            return value::object();
        }
        return interpret_object(text, pos, end);
    }
    case type_boolean:
        return interpret_boolean(text, pos);
    case type_string:
        return interpret_string(text, pos);
    case type_array: {
        size_t end = find_end(text, pos, '[', ']');
        if (end == npos)
            end = n;
        return interpret_array(text, pos, end);
    }
    default:
        pos += 1;
        return value();
    }
}

value interpret_object(kiv::view<char> text, size_t& pos, size_t end)
{
    nesting_scope level;
    if (level.too_deep())
        return too_deep(pos, end);
    const size_t n = text.size();
    value object = value::object();
    size_t key_open = pos + 1;
    size_t last = pos;
    for (;;) {
        if (key_open >= n || text[key_open] != '"')
            break;
        size_t key_close = string_close(text, key_open);
        if (key_close == npos || key_close + 1 >= n || text[key_close + 1] != ':')
            break;
        size_t at = key_close + 2;
        value v = interpret_value(text, at);
        last = at;
        object.members.emplace_back(unescape(text.ptr + key_open + 1, key_close - key_open - 1), std::move(v));
        // `at` is on the separator after the value; the next key follows it.
        if (at >= end)
            break;
        key_open = text[at] == '"' ? at : at + 1;
    }
    // Never back over text a value already took (brackets and braces out of
    // step): reading it again at every level took time exponential in the
    // nesting.
    pos = std::max(end + 1, last);
    return object;
}

value interpret_object(kiv::view<char> text, size_t& pos)
{
    return interpret_object(text, pos, text.size() ? text.size() - 1 : 0);
}

value interpret_array(kiv::view<char> text, size_t& pos, size_t end)
{
    nesting_scope level;
    if (level.too_deep())
        return too_deep(pos, end);
    value array = value::array();
    while (pos + 1 < end) {
        ++pos;
        array.elements.push_back(interpret_value(text, pos));
    }
    // As for objects: an element that ran past the end is not read again.
    pos = std::max(end + 1, pos);
    return array;
}

value interpret_array(kiv::view<char> text, size_t& pos)
{
    return interpret_array(text, pos, text.size() ? text.size() - 1 : 0);
}

value interpret_string(kiv::view<char> text, size_t& pos)
{
    size_t close = pos < text.size() ? string_close(text, pos) : npos;
    if (close == npos) {
        pos = text.size();
        return value::of_string(std::string());
    }
    value v = value::of_string(unescape(text.ptr + pos + 1, close - pos - 1));
    pos = close + 1;
    return v;
}

value interpret_number(kiv::view<char> text, size_t& pos)
{
    const size_t n = text.size();
    const size_t start = pos;
    size_t i = pos;
    bool point = false;
    while (i < n && is_number_char(text[i])) {
        point = point || text[i] == '.';
        ++i;
    }
    // An exponent belongs to the number; without it the reading would resume
    // at the 'e' and turn the exponent into a value of its own.
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < n && is_digit(text[j])) {
            while (j < n && is_digit(text[j]))
                ++j;
            i = j;
        }
    }
    pos = i;
    // A copy ends the number with a terminator, so the conversions below
    // cannot read past the input.
    const std::string stretch(text.ptr + start, i - start);
    if (point)
        return value::of_real(strtod_l(stretch.c_str(), nullptr, c_locale()));
    // Integers keep the 64-bit range and saturate beyond it instead of
    // overflowing; digits after an 'e' are not part of an integer.
    return value::of_integer(strtoll_l(stretch.c_str(), nullptr, 10, c_locale()));
}

value interpret_boolean(kiv::view<char> text, size_t& pos)
{
    if (pos < text.size() && text[pos] == 't') {
        pos += 4;
        return value::of_boolean(true);
    }
    pos += 5;
    return value::of_boolean(false);
}

} // namespace json
} // namespace kiv
