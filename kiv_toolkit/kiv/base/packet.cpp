/*
 * Turns eleven typed lists into a byte string of tagged records and back. A record is a tag byte
 * followed by one value, by a count byte and that many values, or by a length and a string's
 * bytes. Writing goes list by list in a fixed order of types; reading walks the tags with a reader
 * and appends to, or replaces, the list the tag selects. The hex form shows the bytes of
 * serialize(false), and the text form prints the lists themselves.
 */
#include "kiv/base/packet.h"
#include "kiv/base/exception.h"
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>

// put and reader::number copy values with memcpy and swap no bytes, so a big-endian machine would
// write and expect another byte order.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "packet records store values as their in-memory little-endian bytes");

namespace kiv {

namespace {

// Numbers use tags 1 to 10, one per element type; adding block_offset gives the block form, so
// int16_t is 3 for one value and 19 for a block. Strings are read under 11, 12 and 27 but written
// only under 12.
enum : uint8_t {
    tag_string64 = 11,
    tag_string32 = 12,
    block_offset = 16,
    tag_block_string64 = 27,
};

// Reads records from a byte string; every read is checked against the bytes
// that remain, so a damaged record can neither read past the input nor make
// the packet allocate more than the input holds.
class reader {
public:
    // Keeps a reference, so the string must outlive the reader.
    explicit reader(const std::string& bytes) : data(bytes) {}

    bool at_end() const { return pos >= data.size(); }
    size_t position() const { return pos; }
    size_t remaining() const { return data.size() - pos; }

    // Does not check for the end itself: callers first test at_end or call need.
    uint8_t byte() { return static_cast<uint8_t>(data[pos++]); }

    // The count has 64 bits so that a string length from a 64-bit field is compared whole. It is
    // compared with what remains rather than added to pos, because that sum could wrap around.
    void need(uint64_t count, unsigned tag, size_t record_start) const
    {
        if (count > remaining()) {
            throw kiv::exception("packet: damaged record with tag " + std::to_string(tag) +
                                 " at byte " + std::to_string(record_start) + ": it needs " +
                                 std::to_string(count) + " more bytes but only " +
                                 std::to_string(remaining()) + " remain");
        }
    }

    // Copied with memcpy because a value can start at any byte offset, where access through a T
    // pointer could be misaligned. Call need for sizeof(T) first.
    template <typename T>
    T number()
    {
        T v;
        std::memcpy(&v, data.data() + pos, sizeof v);
        pos += sizeof v;
        return v;
    }

    std::string bytes(size_t count)
    {
        std::string s = data.substr(pos, count);
        pos += count;
        return s;
    }

private:
    const std::string& data;
    size_t pos = 0;
};

template <typename T>
void read_single(reader& r, std::vector<T>& list, unsigned tag, size_t start)
{
    r.need(sizeof(T), tag, start);
    list.push_back(r.number<T>());
}

// A block replaces what the list held so far, while single records append: tag 1 with 5, followed
// by tag 17 with count 2 and the values 7 and 8, leaves 7 and 8. A count of 0 empties the list.
template <typename T>
void read_block(reader& r, std::vector<T>& list, unsigned tag, size_t start)
{
    r.need(1, tag, start);
    size_t count = r.byte();
    r.need(count * sizeof(T), tag, start);
    list.clear();
    for (size_t i = 0; i < count; ++i)
        list.push_back(r.number<T>());
}

// T is the type of the length field. It takes two checks, one for the field and one for the bytes
// it announces, since the length is known only after the first read.
template <typename T>
void read_string(reader& r, std::vector<std::string>& list, unsigned tag, size_t start)
{
    r.need(sizeof(T), tag, start);
    T length = r.number<T>();
    r.need(length, tag, start);
    list.push_back(r.bytes(static_cast<size_t>(length)));
}

template <typename T>
void put(std::string& out, T v)
{
    char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    out.append(b, sizeof v);
}

template <typename T>
void write_list(std::string& out, const std::vector<T>& list, uint8_t single_tag, bool per_element)
{
    // The count byte ends at 255, so longer lists fall through to single records, as does a list
    // of one value; an empty list writes nothing. The int16_t values 1, 2, 3 give 19, 3 and six
    // value bytes: 8 bytes against 9 as single records.
    if (!per_element && list.size() >= 2 && list.size() <= 255) {
        out.push_back(static_cast<char>(single_tag + block_offset));
        out.push_back(static_cast<char>(list.size()));
        for (T v : list)
            put(out, v);
        return;
    }
    for (T v : list) {
        out.push_back(static_cast<char>(single_tag));
        put(out, v);
    }
}

// The label ends with an open parenthesis, which the element count and the text after it close.
template <typename T>
void describe_list(std::ostringstream& s, const char* label, const std::vector<T>& list)
{
    s << label << list.size() << "): ";
    for (T v : list) {
        s << ' ';
        if constexpr (std::is_integral_v<T>)
            s << +v; // 8-bit values as numbers, not characters
        else
            s << v;
    }
}

} // namespace

packet::packet() = default;

packet::packet(const std::string& bytes)
{
    deserialize(bytes);
}

packet::~packet() = default;

// Fills a separate packet and moves it over this one only after the last record, so an exception
// on the way changes nothing here.
void packet::deserialize(const std::string& bytes)
{
    packet p;
    reader r(bytes);
    while (!r.at_end()) {
        const size_t start = r.position();
        const unsigned tag = r.byte();
        switch (tag) {
        case 1: read_single(r, p.int8_values, tag, start); break;
        case 2: read_single(r, p.uint8_values, tag, start); break;
        case 3: read_single(r, p.int16_values, tag, start); break;
        case 4: read_single(r, p.uint16_values, tag, start); break;
        case 5: read_single(r, p.int32_values, tag, start); break;
        case 6: read_single(r, p.uint32_values, tag, start); break;
        case 7: read_single(r, p.int64_values, tag, start); break;
        case 8: read_single(r, p.uint64_values, tag, start); break;
        case 9: read_single(r, p.float_values, tag, start); break;
        case 10: read_single(r, p.double_values, tag, start); break;
        // Both tags carry one string behind a 64-bit length; it is appended under the block tag
        // too.
        case tag_string64:
        case tag_block_string64: read_string<uint64_t>(r, p.string_values, tag, start); break;
        case tag_string32: read_string<uint32_t>(r, p.string_values, tag, start); break;
        case 17: read_block(r, p.int8_values, tag, start); break;
        case 18: read_block(r, p.uint8_values, tag, start); break;
        case 19: read_block(r, p.int16_values, tag, start); break;
        case 20: read_block(r, p.uint16_values, tag, start); break;
        case 21: read_block(r, p.int32_values, tag, start); break;
        case 22: read_block(r, p.uint32_values, tag, start); break;
        case 23: read_block(r, p.int64_values, tag, start); break;
        case 24: read_block(r, p.uint64_values, tag, start); break;
        case 25: read_block(r, p.float_values, tag, start); break;
        case 26: read_block(r, p.double_values, tag, start); break;
        default: break; // unknown tags are skipped byte by byte
        }
    }
    *this = std::move(p);
}

// Lists go out by type, and reading the bytes back restores each list in its own order. Strings
// get one record each whatever the flag says.
std::string packet::serialize(bool one_record_per_element) const
{
    std::string out;
    write_list(out, int8_values, 1, one_record_per_element);
    write_list(out, uint8_values, 2, one_record_per_element);
    write_list(out, int16_values, 3, one_record_per_element);
    write_list(out, uint16_values, 4, one_record_per_element);
    write_list(out, int32_values, 5, one_record_per_element);
    write_list(out, uint32_values, 6, one_record_per_element);
    write_list(out, int64_values, 7, one_record_per_element);
    write_list(out, uint64_values, 8, one_record_per_element);
    write_list(out, float_values, 9, one_record_per_element);
    write_list(out, double_values, 10, one_record_per_element);
    for (const std::string& s : string_values) {
        // The record's length field has 32 bits; a longer string cannot be
        // written without corrupting everything after it.
        if (s.size() > std::numeric_limits<uint32_t>::max())
            throw kiv::exception("packet: a string of " + std::to_string(s.size()) +
                                 " bytes is too long to serialise");
        // The string "ab" becomes 12, then 2 0 0 0, then its two characters: 7 bytes.
        out.push_back(static_cast<char>(tag_string32));
        put(out, static_cast<uint32_t>(s.size()));
        out += s;
    }
    return out;
}

// Each byte takes three characters, with a space after the last one too: a packet holding only the
// int8_t 5 gives "01 05 ".
std::string packet::to_hex() const
{
    static const char digits[] = "0123456789ABCDEF";
    const std::string bytes = serialize(false);
    std::string out;
    out.reserve(bytes.size() * 3);
    // Unsigned, because a negative char would give an index outside digits.
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
        out.push_back(' ');
    }
    return out;
}

std::string packet::describe(bool skip_long_strings, bool without_hex) const
{
    std::ostringstream s;
    // Keeps the output independent of the global locale, which could group digits or use a decimal
    // comma.
    s.imbue(std::locale::classic());
    if (without_hex)
        s << "packet data:\n";
    else
        s << "packet data: " << to_hex() << '\n';
    describe_list(s, "8-Bit ints (", int8_values);
    describe_list(s, "\n8-Bit unsigned ints (", uint8_values);
    describe_list(s, "\n16-Bit ints (", int16_values);
    describe_list(s, "\n16-Bit unsigned ints (", uint16_values);
    describe_list(s, "\n32-Bit ints (", int32_values);
    describe_list(s, "\n32-Bit unsigned ints (", uint32_values);
    describe_list(s, "\n64-Bit ints (", int64_values);
    describe_list(s, "\n64-Bit unsigned ints (", uint64_values);
    describe_list(s, "\nfloats (", float_values);
    describe_list(s, "\ndoubles (", double_values);
    s << "\nstrings (" << string_values.size() << "): ";
    for (const std::string& str : string_values) {
        // A string of 100 bytes is still shown; one of 101 is replaced by its size.
        if (skip_long_strings && str.size() > 100)
            s << " [string with " << str.size() << " bytes skipped]";
        else
            s << " \"" << str << '"';
    }
    return s.str();
}

// A string counts as one element whatever its length.
uint32_t packet::count_elements() const
{
    size_t n = int8_values.size() + uint8_values.size() + int16_values.size() +
               uint16_values.size() + int32_values.size() + uint32_values.size() +
               int64_values.size() + uint64_values.size() + float_values.size() +
               double_values.size() + string_values.size();
    return static_cast<uint32_t>(n);
}

} // namespace kiv
