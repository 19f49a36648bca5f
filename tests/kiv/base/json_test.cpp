/*
 * Exercises the JSON tree in both directions: values are built by hand or read from text, written
 * with to_json, and compared as text. Most reader cases go through the compact form, so one string
 * comparison covers types, order and nesting at once. The reader is expected to give some value
 * for broken text instead of failing, and the tables fix which value that is. Further tests cover
 * decimal commas in the process locale, very deep nesting, escaping, and copy and move of a tree.
 */
#include "kiv/base/json.h"
#include <QFile>
#include <gtest/gtest.h>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

using kiv::json::value;

// Canonical one-line form used for comparisons. Reals come out with six decimals, so 1.0 reads
// "1.000000" and stays distinguishable from the integer 1.
std::string compact(const value& v)
{
    return v.to_json(false, 0, "%f");
}

// Parses from a heap buffer of exactly the text's size, without terminator,
// so that AddressSanitizer flags any read past the end.
value parse_exact(const std::string& text)
{
    // Empty text still gets one byte, so the pointer refers to real storage while the view has
    // length 0.
    std::unique_ptr<char[]> buffer(new char[text.size() ? text.size() : 1]);
    std::copy(text.begin(), text.end(), buffer.get());
    size_t pos = 0;
    return kiv::json::interpret_value(kiv::view<char>(buffer.get(), text.size()), pos);
}

// Switches LC_NUMERIC of the process for one test and puts it back.
class numeric_locale {
public:
    explicit numeric_locale(const char* name)
    {
        // A null argument only queries. The returned text may be overwritten by the next setlocale
        // call, so it is copied into a string before the locale is changed.
        previous = std::setlocale(LC_NUMERIC, nullptr);
        // setlocale returns null and changes nothing when the locale is missing; active then stays
        // false and the test can skip that name.
        active = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    ~numeric_locale() { std::setlocale(LC_NUMERIC, previous.c_str()); }
    bool active = false;

private:
    std::string previous;
};

// One value of each container kind plus a boolean, a real, a string and an integer. Other tests
// index into it: members[1] is the array "b", its elements[1] is "x", and members[2] is the object
// "c".
value sample_object()
{
    value c = value::object();
    c.members.emplace_back("d", value::of_boolean(true));
    value b = value::array();
    b.elements.push_back(value::of_real(1.5));
    b.elements.push_back(value::of_string("x"));
    value o = value::object();
    o.members.emplace_back("a", value::of_integer(1));
    o.members.emplace_back("b", b);
    o.members.emplace_back("c", c);
    return o;
}

// Arrays stay on one line, while a nested object starts on a line of its own, which leaves a space
// at the end of the line with its key.
const char* const sample_pretty = "{\n"
                                  "    \"a\": 1,\n"
                                  "    \"b\": [1.500000, \"x\"],\n"
                                  "    \"c\": \n"
                                  "    {\n"
                                  "        \"d\": true\n"
                                  "    }\n"
                                  "}";

TEST(JsonWriter, PrettyLayoutAndCompactForm)
{
    const value o = sample_object();
    EXPECT_EQ(o.to_json(true, 0, "%f"), sample_pretty);
    EXPECT_EQ(o.to_json(false, 0, "%f"), "{\"a\":1,\"b\":[1.500000,\"x\"],\"c\":{\"d\":true}}");
    EXPECT_EQ(value::object().to_json(true, 0, "%f"), "{\n}");
    // The caller's format applies to a real at the top only; nested reals use "%f".
    value a = value::array();
    // 0.5 inside the array ignores "%.1f" and gives 0.500000; the same 0.5 at the top gives 0.5.
    a.elements.push_back(value::of_real(0.5));
    EXPECT_EQ(a.to_json(true, 0, "%.1f"), "[0.500000]");
    EXPECT_EQ(value::of_real(0.5).to_json(true, 0, "%.1f"), "0.5");
    // What the writer produces reads back as the same tree.
    EXPECT_EQ(compact(kiv::json::interpret(o.to_json(true, 0, "%f"))), compact(o));
}

TEST(JsonWriter, RealsOutsidePlainRange)
{
    // Far beyond the 100-byte formatting buffer: every digit is written.
    const double huge = 1e300;
    // 1e300 has 301 digits before the point, and the point with six decimals adds 7, making 308
    // characters.
    const std::string text = value::of_real(huge).to_json(true, 0, "%f");
    EXPECT_GT(text.size(), 300u);
    // Exact equality is intended: with all digits written, reading the text must give back the
    // same double.
    EXPECT_EQ(kiv::json::interpret(text).real, huge);
    // Non-finite numbers have no JSON text; null keeps the next element intact.
    value a = value::array();
    a.elements.push_back(value::of_real(INFINITY));
    a.elements.push_back(value::of_real(NAN));
    a.elements.push_back(value::of_integer(7));
    EXPECT_EQ(compact(a), "[null,null,7]");
    EXPECT_EQ(compact(kiv::json::interpret(compact(a))), "[null,null,7]");
}

TEST(JsonLocale, CommaLocalesNeitherWriteNorReadCommas)
{
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8"}) {
        // Constructed inside the loop so that each locale is undone before the next one is tried,
        // also when a failed ASSERT leaves the test early.
        numeric_locale locale(name);
        if (!locale.active) {
            std::printf("locale %s not installed; skipped\n", name);
            continue;
        }
        char check[32];
        // Proves that plain printf formatting really uses a comma here; otherwise the checks below
        // would pass without testing anything.
        std::snprintf(check, sizeof check, "%f", 0.5);
        ASSERT_STREQ(check, "0,500000") << "the locale under test must use a decimal comma";

        EXPECT_EQ(sample_object().to_json(true, 0, "%f"), sample_pretty);
        // A real two objects deep shows that nested writing keeps the decimal point too, not just
        // the outermost call.
        value o = value::object();
        value inner = value::object();
        inner.members.emplace_back("r", value::of_real(0.5));
        o.members.emplace_back("deep", inner);
        EXPECT_EQ(compact(o), "{\"deep\":{\"r\":0.500000}}");
        EXPECT_EQ(value::of_real(-2.25).to_json(true, 0, "%.3f"), "-2.250");

        const value read = kiv::json::interpret("[1.5,2.5e2,-0.125]");
        ASSERT_EQ(read.elements.size(), 3u);
        EXPECT_EQ(read.elements[0].real, 1.5);
        EXPECT_EQ(read.elements[1].real, 250.0);
        EXPECT_EQ(read.elements[2].real, -0.125);
        // The process-wide setting is left as the application set it.
        EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), name);
    }
}

struct read_case {
    const char* text;
    const char* expected; // the value written back compactly
};

TEST(JsonReader, ReadsValuesLeniently)
{
    // A number without a decimal point ends at the "e", so 1e5 reads as 1 and the rest is skipped
    // up to the comma, while 2.5e2 gives 250. Integers beyond 64 bits stop at the nearest limit.
    // Unknown words become null, duplicate keys are both kept in order, and a missing comma
    // between members is tolerated. A key without quotes or without its colon leaves the object
    // empty.
    const read_case cases[] = {
        {"1", "1"},
        {"1.0", "1.000000"},
        {"-3", "-3"},
        {"1e5", "1"},
        {"2.5e2", "250.000000"},
        {"[2.5e2,3]", "[250.000000,3]"},
        {"[1e5,3]", "[1,3]"},
        {"{\"a\":2.5E-1,\"b\":3}", "{\"a\":0.250000,\"b\":3}"},
        {"4294967296", "4294967296"},
        {"99999999999999999999", "9223372036854775807"},
        {"-99999999999999999999", "-9223372036854775808"},
        {"true", "true"},
        {"false", "false"},
        {"null", "null"},
        {"nul", "null"},
        {"xyz", "null"},
        {"{ \"a\" :\t[ 1 ,\n 2 ],\r\n \"b c\" : \"x y\" }", "{\"a\":[1,2],\"b c\":\"x y\"}"},
        {"{\"a\":1,\"a\":2}", "{\"a\":1,\"a\":2}"},
        {"{\"a\":\"}]\",\"b\":[1,\"]\"]}", "{\"a\":\"}]\",\"b\":[1,\"]\"]}"},
        {"[]", "[]"},
        {"{}", "{}"},
        {"[{},[],{\"k\":[null]}]", "[{},[],{\"k\":[null]}]"},
        {"{\"a\":1\"b\":2}", "{\"a\":1,\"b\":2}"},
        {"{a:1}", "{}"},
        {"{\"a\"1}", "{}"},
    };
    for (const read_case& c : cases) {
        EXPECT_EQ(compact(kiv::json::interpret(c.text)), c.expected) << c.text;
    }
    // The decimal point alone decides the type, even when the number is whole.
    EXPECT_EQ(kiv::json::interpret("1").type, kiv::json::type_integer);
    EXPECT_EQ(kiv::json::interpret("1.0").type, kiv::json::type_real);
}

TEST(JsonReader, TruncatedAndHostileInputStayInsideTheText)
{
    // Far more levels than max_depth, both unclosed and closed, so a reader that recursed once per
    // bracket without a limit could exhaust the stack.
    const std::string deep_open(100000, '[');
    const std::string deep_balanced = deep_open + std::string(100000, ']');
    std::string deep_objects;
    for (int i = 0; i < 20000; ++i)
        deep_objects += "{\"a\":";
    deep_objects += "1" + std::string(20000, '}');
    // Values nested past the limit read as null, inside the levels that are kept.
    const std::string capped = std::string(kiv::json::max_depth, '[') + "null" +
                               std::string(kiv::json::max_depth, ']');
    std::string capped_objects;
    for (int i = 0; i < kiv::json::max_depth; ++i)
        capped_objects += "{\"a\":";
    capped_objects += "null" + std::string(kiv::json::max_depth, '}');

    // Cut arrays keep what was read, so "[1,2" gives [1,2], but an object cut before its closing
    // brace loses the unfinished member, so "{"a":1" gives {}. An unclosed string reads as empty.
    // The last row wraps the deep text in one more array: that array uses up one level, so one
    // bracket pair is taken off the capped text, and the 7 shows that reading resumes correctly
    // after the skipped part.
    const std::pair<std::string, std::string> cases[] = {
        {"", "null"},
        {"{", "{}"},
        {"[", "[]"},
        {"[1,", "[1]"},
        {"[1,2", "[1,2]"},
        {"\"ab", "\"\""},
        {"\"ab\\", "\"\""},
        {"[\"ab", "[\"\"]"},
        {"{\"a\":", "{}"},
        {"{\"a\":1", "{}"},
        {"{\"a", "{}"},
        {"{\"a\"}", "{}"},
        {"{\"a\":}", "{\"a\":null}"},
        {"{\"a\":\"}", "{}"},
        {"-", "0"},
        {"-.", "0.000000"},
        {"1e", "1"},
        {"1e+", "1"},
        {"t", "null"},
        {"tru", "null"},
        {"[tru", "[null]"},
        {"[,", "[null]"},
        {"]]]", "null"},
        {deep_open, capped},
        {deep_balanced, capped},
        {deep_objects, capped_objects},
        {"[" + deep_balanced + ",7]", "[" + capped.substr(1, capped.size() - 2) + ",7]"},
    };
    for (const auto& c : cases) {
        // Cut to 20 characters because some inputs are 100000 characters or longer and would flood
        // a failure message.
        const std::string label = c.first.substr(0, 20);
        EXPECT_EQ(compact(parse_exact(c.first)), c.second) << label;
        EXPECT_EQ(compact(kiv::json::interpret(c.first)), c.second) << label;
    }
}

// Brackets and braces out of step made every level read the text after an
// inner value again: a 1.2 KB settings value (found by fuzzing the theme
// list) took seconds and built a tree far larger than its text.
TEST(JsonReader, TextIsReadOnceWhenBracketsAndBracesAreOutOfStep)
{
    // Counts the nodes of a tree, the root included. It is a std::function captured by reference
    // because a lambda cannot call itself by name.
    std::function<size_t(const value&)> count = [&](const value& v) {
        size_t n = 1;
        for (const value& e : v.elements)
            n += count(e);
        for (const auto& m : v.members)
            n += count(m.second);
        return n;
    };
    QFile fixture(QStringLiteral(KIV_TEST_FIXTURES "/damaged/json_brackets_and_braces_out_of_step.json"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const std::string text = fixture.readAll().toStdString();
    std::string repeated;
    // 64 copies in a row make repeated reading of the same text show up as a much larger tree or a
    // long run.
    for (int i = 0; i < 64; ++i)
        repeated += text;
    for (const std::string& t : {text, repeated, std::string("[{\"a\":[}],{\"b\":[[}]]],1]")}) {
        const value v = kiv::json::interpret(t);
        // Each value is allowed about one character of text; the extra one covers the root. Text
        // read twice at several levels would break this bound quickly.
        EXPECT_LE(count(v), t.size() + 1) << t.substr(0, 30);
    }
    // Text in step reads as before.
    EXPECT_EQ(compact(kiv::json::interpret("[{\"a\":[1,{\"b\":[]}]},2]")), "[{\"a\":[1,{\"b\":[]}]},2]");
}

TEST(JsonStrings, EscapesRoundTrip)
{
    // Tab and the byte 0x01 are written raw, while the single quote does get a backslash. The
    // second row holds a backslash followed by the letter n, which must not come back as a line
    // feed.
    const std::pair<std::string, std::string> cases[] = {
        // content, expected written form
        {"back\\", "\"back\\\\\""},
        {"a\\nb", "\"a\\\\nb\""},
        {"tab\there", "\"tab\there\""},
        {"q\"uote", "\"q\\\"uote\""},
        {"it's", "\"it\\'s\""},
        {"line\nfeed\r\v\b\f", "\"line\\nfeed\\r\\v\\b\\f\""},
        {"slash/ \xc3\xa9 \x01", "\"slash/ \xc3\xa9 \x01\""},
        {"  spaced  out  ", "\"  spaced  out  \""},
        {"", "\"\""},
    };
    for (const auto& c : cases) {
        const value s = value::of_string(c.first);
        EXPECT_EQ(compact(s), c.second);
        value o = value::object();
        o.members.emplace_back("k", s);
        // A member behind the string shows that the reader found the right closing quote; stopping
        // early or late would lose or damage it.
        o.members.emplace_back("after", value::of_integer(1));
        const value back = kiv::json::interpret(o.to_json(true, 0, "%f"));
        ASSERT_EQ(back.members.size(), 2u) << c.second;
        EXPECT_EQ(back.members[0].second.string, c.first);
        EXPECT_EQ(back.members[1].second.integer, 1);
    }
    // A backslash before a letter without an entry stays as written.
    EXPECT_EQ(kiv::json::interpret("\"a\\tb\\u0041\"").string, "a\\tb\\u0041");
}

TEST(JsonStrings, KeysAreEscapedAndReadBack)
{
    // User-named entries (themes, presets) are keys: any text must survive.
    const std::string keys[] = {
        "say \"cheese\"", "two\nlines", "back\\slash", "it's", "tab\there", "{[:,]}", "  spaced  ", "",
    };
    for (const std::string& key : keys) {
        value o = value::object();
        o.members.emplace_back(key, value::of_string("v"));
        o.members.emplace_back("after", value::of_integer(7));
        // Both layouts are read back, as the reader has to skip the line breaks and indentation of
        // the pretty one without touching spaces inside keys.
        for (const bool pretty : {false, true}) {
            const std::string text = o.to_json(pretty, 0, "%f");
            if (!pretty) {
                // Line feeds in keys must be escaped, so the compact form never contains a real
                // one.
                EXPECT_EQ(text.find('\n'), std::string::npos) << text;
            }
            const value back = kiv::json::interpret(text);
            ASSERT_EQ(back.members.size(), 2u) << text;
            EXPECT_EQ(back.members[0].first, key) << text;
            EXPECT_EQ(back.members[0].second.string, "v") << text;
            EXPECT_EQ(back.members[1].first, "after") << text;
            EXPECT_EQ(back.members[1].second.integer, 7) << text;
        }
    }
    EXPECT_EQ(compact(kiv::json::interpret("{\"a\\\"b\":1}")), "{\"a\\\"b\":1}");
}

TEST(JsonValue, CopyIsDeepAndMoveEmptiesTheSource)
{
    value o = sample_object();
    value copy = o;
    // Changes a string two levels down in the copy; a copy that shared its children would change
    // the original as well.
    copy.members[1].second.elements[1].string = "changed";
    EXPECT_EQ(o.members[1].second.elements[1].string, "x");

    value moved = std::move(o);
    // The source must end up as an empty null value, not as an object that has lost its members.
    EXPECT_EQ(o.type, kiv::json::type_null);
    EXPECT_TRUE(o.members.empty());
    EXPECT_EQ(compact(moved), compact(sample_object()));

    // Assigning a value's own member to it keeps the member's content.
    value nested = sample_object();
    // The source lives inside the destination. An assignment that cleared the old members first
    // would destroy the value it is about to take.
    nested = std::move(nested.members[2].second);
    EXPECT_EQ(compact(nested), "{\"d\":true}");
}

} // namespace
