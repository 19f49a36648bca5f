#pragma once
#include "kiv/base/view.h"
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiv {

using string = std::string;

namespace json {

// Type tags of a value; the numbers are part of the toolkit's interface.
enum : uint8_t {
    type_null = 0,
    type_integer = 1,
    type_real = 2,
    type_object = 3,
    type_boolean = 4,
    type_string = 5,
    type_array = 6,
};

class value;
using member = std::pair<std::string, value>;

// A JSON value: a type tag and the payload field that belongs to it. Objects
// keep their members in order and may hold a key more than once.
class value {
public:
    uint8_t type = type_null;
    int64_t integer = 0;
    double real = 0.0;
    bool boolean = false;
    std::string string;
    std::vector<member> members;
    std::vector<value> elements;

    value() = default;
    value(const value&) = default;
    value& operator=(const value&) = default;
    // A moved-from value is left as null without payload.
    value(value&& other) noexcept;
    value& operator=(value&& other) noexcept;
    ~value() = default;

    static value of_integer(int64_t v);
    static value of_real(double v);
    static value of_boolean(bool v);
    static value of_string(std::string v);
    static value object();
    static value array();

    std::string to_json(bool pretty, int indent, const char* real_format) const;

private:
    void write(std::string& out, bool pretty, int indent, const char* real_format) const;
};

// A character and the two-character text that stands for it inside a string,
// in the order the writer tests them.
inline constexpr std::array<std::pair<char, std::string_view>, 8> escape_characters{{
    {'\\', "\\\\"},
    {'\'', "\\'"},
    {'"', "\\\""},
    {'\n', "\\n"},
    {'\r', "\\r"},
    {'\v', "\\v"},
    {'\b', "\\b"},
    {'\f', "\\f"},
}};

// Deeper nesting than this reads as null: hostile input must not exhaust the stack.
constexpr int max_depth = 256;

// Reads the first value of a whole text. Lenient: every text yields a value.
value interpret(kiv::string text);

// The readers below expect text from which blanks were already removed.
value interpret_value(kiv::view<char> text, size_t& pos);
value interpret_object(kiv::view<char> text, size_t& pos, size_t end);
value interpret_object(kiv::view<char> text, size_t& pos);
value interpret_array(kiv::view<char> text, size_t& pos, size_t end);
value interpret_array(kiv::view<char> text, size_t& pos);
value interpret_string(kiv::view<char> text, size_t& pos);
value interpret_number(kiv::view<char> text, size_t& pos);
value interpret_boolean(kiv::view<char> text, size_t& pos);

// The type tag that a text of up to five characters starts with (never real).
uint8_t get_type(std::string text);

} // namespace json
} // namespace kiv
