/*
 * Pins down the byte format of kiv::packet in both directions: lists are filled, serialized and
 * compared with literal bytes, or bytes are parsed and the lists compared. A record is a tag byte
 * followed by its payload, least significant byte first. Adding 0x10 to a number's tag marks a
 * block, where a count byte precedes the values. The helpers at the top build byte strings, a
 * small sample packet and a list-by-list comparison, which the writing, round-trip and damage
 * tests share.
 */
#include "kiv/base/exception.h"
#include "kiv/base/packet.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// Takes ints because a value such as 0xFF in a braced list of char would be a narrowing error
// where char is signed. Appending one at a time also keeps zero bytes, at which a C string literal
// would be cut.
std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s.push_back(static_cast<char>(b));
    return s;
}

// Two ints are enough for a block record and the string adds a length-prefixed one, so this small
// packet covers both layouts. The expected bytes in WritesTheRecordFormat spell out exactly these
// values, so change them together.
kiv::packet example()
{
    kiv::packet p;
    p.int32_values = {1, 2};
    p.string_values = {"ab"};
    return p;
}

// Compares each list on its own so that a failure names the list that differs. The checks are
// EXPECT, so one mismatch does not hide the others. A list added to the packet needs a line here,
// or the round-trip tests will not notice its loss.
void expect_same(const kiv::packet& a, const kiv::packet& b)
{
    EXPECT_EQ(a.int8_values, b.int8_values);
    EXPECT_EQ(a.uint8_values, b.uint8_values);
    EXPECT_EQ(a.int16_values, b.int16_values);
    EXPECT_EQ(a.uint16_values, b.uint16_values);
    EXPECT_EQ(a.int32_values, b.int32_values);
    EXPECT_EQ(a.uint32_values, b.uint32_values);
    EXPECT_EQ(a.int64_values, b.int64_values);
    EXPECT_EQ(a.uint64_values, b.uint64_values);
    EXPECT_EQ(a.float_values, b.float_values);
    EXPECT_EQ(a.double_values, b.double_values);
    EXPECT_EQ(a.string_values, b.string_values);
}

TEST(Packet, WritesTheRecordFormat)
{
    const kiv::packet p = example();
    // 0x15 is the int32 tag 0x05 plus 0x10, then count 2 and two four-byte values. The string
    // follows as 0x0C, a four-byte length of 2 and its characters. With per-element output the
    // ints become two 0x05 records, while the string record stays the same.
    const std::string compact = bytes({0x15, 0x02, 0x01, 0, 0, 0, 0x02, 0, 0, 0, 0x0C, 0x02, 0, 0, 0, 'a', 'b'});
    const std::string per_element =
        bytes({0x05, 0x01, 0, 0, 0, 0x05, 0x02, 0, 0, 0, 0x0C, 0x02, 0, 0, 0, 'a', 'b'});
    EXPECT_EQ(p.serialize(false), compact);
    EXPECT_EQ(p.serialize(true), per_element);
    // The hex text shows the block layout, with upper-case digits and a space after each byte, the
    // last one included.
    EXPECT_EQ(p.to_hex(), "15 02 01 00 00 00 02 00 00 00 0C 02 00 00 00 61 62 ");
    EXPECT_EQ(kiv::packet().to_hex(), "");
    expect_same(kiv::packet(compact), p);
    expect_same(kiv::packet(per_element), p);
}

TEST(Packet, BlocksOnlyForTwoTo255Elements)
{
    struct size_case {
        size_t count;
        bool per_element;
        bool block;
    };
    // The count of a block is one byte, so 255 is the largest block and 256 elements fall back to
    // single records. One element is also written singly: a block would cost 4 bytes instead of 3.
    const size_case cases[] = {
        {1, false, false}, {1, true, false},   {2, false, true},   {2, true, false},
        {255, false, true}, {256, false, false}, {256, true, false},
    };
    for (const size_case& c : cases) {
        kiv::packet p;
        for (size_t i = 0; i < c.count; ++i)
            p.int16_values.push_back(static_cast<int16_t>(i * 257 - 30000));
        const std::string out = p.serialize(c.per_element);
        SCOPED_TRACE(testing::Message() << c.count << " elements, per_element " << c.per_element);
        if (c.block) {
            // 255 values give 2 + 510 = 512 bytes as a block; 256 values give 768 bytes as single
            // records. The size is asserted first because the checks below index into the output.
            ASSERT_EQ(out.size(), 2 + 2 * c.count);
            EXPECT_EQ(out[0], 19);
            // Without the cast a count of 255 would read as -1 where char is signed.
            EXPECT_EQ(static_cast<unsigned char>(out[1]), c.count);
        } else {
            ASSERT_EQ(out.size(), 3 * c.count);
            for (size_t i = 0; i < c.count; ++i)
                ASSERT_EQ(out[3 * i], 3);
        }
        expect_same(kiv::packet(out), p);
    }
}

TEST(Packet, EveryTypeRoundTrips)
{
    kiv::packet p;
    p.int8_values = {-128, 127, 0};
    p.uint8_values = {255};
    p.int16_values = {-32768, 32767};
    p.uint16_values = {65535, 0, 1};
    p.int32_values = {std::numeric_limits<int32_t>::min()};
    p.uint32_values = {4294967295u, 7};
    p.int64_values = {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
    p.uint64_values = {std::numeric_limits<uint64_t>::max()};
    p.float_values = {1.5f, -0.0f, 3.0e38f};
    p.double_values = {1e-300, -2.5};
    // The explicit length 10 keeps the text after the embedded nul. The length 300 does not fit
    // one byte, so the upper bytes of the length field are exercised too.
    p.string_values = {"", std::string("nul\0inside", 10), std::string(300, 'z')};
    for (bool per_element : {false, true})
        expect_same(kiv::packet(p.serialize(per_element)), p);
    EXPECT_EQ(p.count_elements(), 23u);
}

TEST(Packet, ReadsRecordsInOrder)
{
    struct read_case {
        const char* what;
        std::string input;
        std::vector<int32_t> ints;
        std::vector<std::string> strings;
    };
    // An unknown tag costs just its own byte, and parsing resumes at the next one. Blocks assign
    // the list while single records append, so the order of records decides the result.
    const read_case cases[] = {
        {"empty input", "", {}, {}},
        {"unknown tags are skipped", bytes({0x0D, 0x00, 0x1C, 0xFF, 0x05, 9, 0, 0, 0, 0x10}), {9}, {}},
        {"a single after a block appends",
         bytes({0x15, 0x02, 1, 0, 0, 0, 2, 0, 0, 0, 0x05, 3, 0, 0, 0}), {1, 2, 3}, {}},
        {"a block after singles replaces them",
         bytes({0x05, 7, 0, 0, 0, 0x05, 8, 0, 0, 0, 0x15, 0x02, 1, 0, 0, 0, 2, 0, 0, 0}), {1, 2}, {}},
        {"a block of count 0 empties the list", bytes({0x05, 7, 0, 0, 0, 0x15, 0x00}), {}, {}},
        {"64-bit string lengths are read",
         bytes({0x0B, 2, 0, 0, 0, 0, 0, 0, 0, 'h', 'i', 0x1B, 1, 0, 0, 0, 0, 0, 0, 0, 'x'}), {}, {"hi", "x"}},
    };
    for (const read_case& c : cases) {
        const kiv::packet p(c.input);
        EXPECT_EQ(p.int32_values, c.ints) << c.what;
        EXPECT_EQ(p.string_values, c.strings) << c.what;
        // The total also shows that nothing ended up in one of the other lists.
        EXPECT_EQ(p.count_elements(), c.ints.size() + c.strings.size()) << c.what;
    }
}

TEST(Packet, DamagedRecordsAreRejectedAndLeaveThePacketAlone)
{
    // The rows claim more than the input holds: a length of 4294967295 with no text, a cut length
    // field, a block without its count, 3 ints backed by 4 bytes. The eight 0xFF length bytes
    // would wrap around if added to a read position.
    const std::string damaged[] = {
        bytes({0x0C, 0xFF, 0xFF, 0xFF, 0xFF}),
        bytes({0x0C, 0x03, 0x00, 0x00, 0x00, 'a', 'b'}),
        bytes({0x0C, 0x02, 0x00}),
        bytes({0x0B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}),
        bytes({0x1B, 0x05, 0, 0, 0, 0, 0, 0, 0, 'a'}),
        bytes({0x05, 0x01, 0x00}),
        bytes({0x0A, 0, 0, 0, 0, 0, 0, 0}),
        bytes({0x15}),
        bytes({0x15, 0x03, 1, 0, 0, 0}),
        bytes({0x1A, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}),
        // A valid record first: nothing of it may be taken over either.
        bytes({0x05, 0x63, 0, 0, 0, 0x07, 0x01}),
    };
    for (const std::string& input : damaged) {
        SCOPED_TRACE(testing::Message() << "record starting with tag " << int(input[0]));
        // Starts from a filled packet, so both a cleared list and a partly read one would show as
        // a difference after the throw.
        kiv::packet p = example();
        EXPECT_THROW(p.deserialize(input), kiv::exception);
        expect_same(p, example());
        // The braces matter: kiv::packet(input); as a statement would declare a new, empty packet
        // named input and parse nothing.
        EXPECT_THROW(kiv::packet{input}, kiv::exception);
    }
}

TEST(Packet, Describe)
{
    kiv::packet p;
    p.int8_values = {-5};
    p.uint8_values = {200, 7};
    p.float_values = {1.5f};
    p.double_values = {0.1234567};
    p.string_values = {"ab"};
    // Each value is preceded by a space, hence two spaces after the colon of a filled list and one
    // after that of an empty list. The double is printed with six significant digits, while the
    // hex dump holds all its eight bytes.
    EXPECT_EQ(p.describe(false, false),
              "packet data: 01 FB 12 02 C8 07 09 00 00 C0 3F 0A "
              "72 DA F8 B8 DB 9A BF 3F 0C 02 00 00 00 61 62 \n"
              "8-Bit ints (1):  -5\n8-Bit unsigned ints (2):  200 7\n16-Bit ints (0): "
              "\n16-Bit unsigned ints (0): \n32-Bit ints (0): \n32-Bit unsigned ints (0): "
              "\n64-Bit ints (0): \n64-Bit unsigned ints (0): \nfloats (1):  1.5"
              "\ndoubles (1):  0.123457\nstrings (1):  \"ab\"");

    kiv::packet long_string;
    long_string.string_values = {std::string(150, 's'), "short"};
    const std::string text = long_string.describe(true, true);
    EXPECT_EQ(text.rfind("packet data:\n8-Bit ints (0): ", 0), 0u);
    EXPECT_NE(text.find("\nstrings (2):  [string with 150 bytes skipped] \"short\""), std::string::npos);
    // 0C is the tag of a string record, so its absence shows that the hex dump was left out.
    EXPECT_EQ(text.find("0C"), std::string::npos);
}

} // namespace
