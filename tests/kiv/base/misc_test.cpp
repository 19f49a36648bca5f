/*
 * Table-driven checks of small helpers: dates, number parsing, Unicode conversion, directory
 * listing, formatting, hashing, natural sorting and sleeping. Most tests loop over rows of input
 * and expected result, with SCOPED_TRACE naming the row that failed. Some depend on state of the
 * whole process, namely the TZ variable, the working directory and standard error; these set it,
 * call the helper and put it back before the test ends. The decoders also move the caller's
 * pointer, so their rows state the expected advance next to the value.
 */
#include "kiv/base/misc.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

// Sets TZ for one scope and restores it on exit. tzset is needed after each change so that the C
// library's local time conversion picks up the new zone.
struct time_zone_guard {
    explicit time_zone_guard(const char* zone)
    {
        // The old value is copied because setenv may invalidate the pointer from getenv. The flag
        // tells an unset variable from one set to an empty text, so the destructor can remove it
        // again.
        if (const char* old = std::getenv("TZ"))
            previous = old, had = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~time_zone_guard()
    {
        if (had)
            setenv("TZ", previous.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string previous;
    bool had = false;
};

TEST(Misc, DatesFromText)
{
    struct cas {
        const char* zone;
        const char* text;
        long expected;
    };
    const long christmas_2019 = 1577149200; // 2019-12-24 01:00 UTC
    // The separator decides the order: dots mean day first, slashes month first, dashes year
    // first. Each date stands for 01:00 standard time, so 1 January 1970 in UTC gives 3600 and not
    // 0.
    const cas cases[] = {
        {"UTC", "24.12.19", christmas_2019},
        {"UTC", "12/24/19", christmas_2019},
        {"UTC", "19-12-24", christmas_2019},
        {"UTC", "2019-12-24", christmas_2019},
        {"UTC", "24.12.2019", christmas_2019},
        {"UTC", "12/24/2019", christmas_2019},
        {"UTC", "24.12.70", 30848400},  // 70 and above are 19yy
        {"UTC", "70-01-01", 3600},
        {"UTC", "abcdefgh", 943923600}, // unknown 8-character text: 30 November 1999
        // 01:00 standard time even in summer: 00:00 UTC in Central Europe
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2019-07-01", 1561939200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        time_zone_guard zone(c.zone);
        // The explicit std::string selects the overload that reads text; the formatting test
        // passes a long to reach the other one.
        EXPECT_EQ(kiv::timestamp_conversion(std::string(c.text)), c.expected);
    }
}

TEST(Misc, FormattedTime)
{
    time_zone_guard zone("UTC");
    EXPECT_EQ(kiv::timestamp_conversion(3600L, "%Y-%m-%d %H:%M:%S"), "1970-01-01 01:00:00");
    // Zero is now.
    const std::time_t now = std::time(nullptr);
    // Broken down as UTC to match the zone set by the guard above.
    std::tm t{};
    gmtime_r(&now, &t);
    EXPECT_EQ(kiv::timestamp_conversion(0L, "%Y"), std::to_string(t.tm_year + 1900));
    // Too long for the buffer: empty, not a cut or stale text.
    EXPECT_EQ(kiv::timestamp_conversion(3600L, std::string(120, 'x')), "");
}

TEST(Misc, ParseInt)
{
    struct cas {
        const char* text;
        int expected;
    };
    // The first number in the text counts, with a minus directly before it. In "12-34" the digits
    // end at the dash, so the result is 12. Both int limits are still accepted; one past the upper
    // limit gives the default.
    const cas cases[] = {
        {"x=-5;", -5},
        {"12-34", 12},
        {"a1b2", 1},
        {"  42 ", 42},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"abc", 7},          // no number: the default
        {"", 7},
        {"--", 7},           // malformed: the default, never an exception
        {"-", 7},
        {"x-y", 7},
        {"2147483648", 7},   // beyond an int
        {"-99999999999", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at 0, which no row expects, so a call that threw would also fail the comparison
        // below.
        int got = 0;
        EXPECT_NO_THROW(got = kiv::parse_int(c.text, 7));
        EXPECT_EQ(got, c.expected);
    }
}

TEST(Misc, EncodeCodePoints)
{
    struct cas {
        unsigned int code_point;
        std::array<unsigned char, 4> utf8;
        std::array<uint32_t, 2> utf16;
    };
    // Rows sit on the length limits: 0x7FF is the last two-byte value, 0xFFFF the last with three
    // bytes, 0x10000 the first with four. Unused places are 0. For 0x1F600, subtracting 0x10000
    // leaves 0xF600; its upper bits 0x3D give 0xD83D and its lower ten bits 0x200 give 0xDE00.
    // Values above 0x10FFFF give only zeros, the same result as code point 0.
    const cas cases[] = {
        {0x0, {0, 0, 0, 0}, {0, 0}},
        {0x41, {0x41, 0, 0, 0}, {0x41, 0}},
        {0xE9, {0xC3, 0xA9, 0, 0}, {0xE9, 0}},
        {0x7FF, {0xDF, 0xBF, 0, 0}, {0x7FF, 0}},
        {0x20AC, {0xE2, 0x82, 0xAC, 0}, {0x20AC, 0}},
        {0xD800, {0xED, 0xA0, 0x80, 0}, {0, 0}},  // surrogates: UTF-8 like any value, no UTF-16 unit
        {0xFFFF, {0xEF, 0xBF, 0xBF, 0}, {0xFFFF, 0}},
        {0x10000, {0xF0, 0x90, 0x80, 0x80}, {0xD800, 0xDC00}},
        {0x1F600, {0xF0, 0x9F, 0x98, 0x80}, {0xD83D, 0xDE00}},
        {0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}, {0xDBFF, 0xDFFF}},
        {0x110000, {0, 0, 0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code_point);
        EXPECT_EQ(kiv::unicode_character_to_utf8(c.code_point), c.utf8);
        EXPECT_EQ(kiv::unicode_character_to_utf16(c.code_point), c.utf16);
    }
}

TEST(Misc, DecodeUtf8)
{
    struct cas {
        std::string bytes;
        size_t available;
        uint32_t expected;
        size_t advance;
    };
    // Incomplete and invalid input both give 0 and leave the pointer where it was. The advance is
    // therefore what tells failure from progress, and a caller looping over text has to handle an
    // advance of 0.
    const cas cases[] = {
        {"A", 1, 0x41, 1},
        {"\xC3\xA9", 2, 0xE9, 2},
        {"\xE2\x82\xAC", 3, 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 4, 0x1F600, 4},
        {"\xC3", 1, 0, 0},          // sequence cut short
        {"\xF0\x9F\x98", 3, 0, 0},
        {"\x80", 1, 0, 0},          // stray continuation byte
        {"\xF8\x80\x80\x80", 4, 0, 0},
        {"A", 0, 0, 0},             // nothing available
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::string copy = c.bytes;
        // The decoder moves the pointer it is given, so the start is kept aside to measure the
        // advance.
        char* start = &copy[0];
        char* p = start;
        EXPECT_EQ(kiv::utf8_to_unicode_character(p, c.available), c.expected);
        EXPECT_EQ(static_cast<size_t>(p - start), c.advance);
    }
}

TEST(Misc, DecodeUtf16)
{
    struct cas {
        std::vector<wchar_t> units;
        uint32_t expected;
        size_t advance;
    };
    // A high surrogate needs its partner. At the end of the input nothing is consumed; before any
    // other unit only the surrogate itself is consumed, so the following unit is decoded by the
    // next call.
    const cas cases[] = {
        {{0x41}, 0x41, 1},
        {{0xD83D, 0xDE00}, 0x1F600, 2},
        {{0xDBFF, 0xDFFF}, 0x10FFFF, 2},
        {{0xDC00}, 0xDC00, 1},          // lone low surrogate passes as it is
        {{0xD83D}, 0, 0},               // high surrogate at the end: wait for more
        {{0xD83D, 0x41}, 0xFFFD, 1},    // broken pair: replacement character, then the 'A'
        {{0xD83D, 0xD83D}, 0xFFFD, 1},
        {{}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.units.size() << " units");
        std::vector<wchar_t> copy = c.units;
        copy.push_back(0); // so an empty case still has an address
        wchar_t* start = copy.data();
        wchar_t* p = start;
        EXPECT_EQ(kiv::utf16_to_unicode_character(p, c.units.size()), c.expected);
        EXPECT_EQ(static_cast<size_t>(p - start), c.advance);
    }

    // A text with a broken pair decodes to the end without stopping.
    std::vector<wchar_t> text = {0x48, 0xD800, 0x49, 0xD83D, 0xDE00};
    std::vector<uint32_t> decoded;
    wchar_t* p = text.data();
    wchar_t* end = text.data() + text.size();
    // The loop ends only because each call here moves p. A text ending in a lone high surrogate
    // would return 0 without advancing, so this one closes with a complete pair.
    while (p < end)
        decoded.push_back(kiv::utf16_to_unicode_character(p, static_cast<size_t>(end - p)));
    EXPECT_EQ(decoded, (std::vector<uint32_t>{0x48, 0xFFFD, 0x49, 0x1F600}));
}

TEST(Misc, ReadDir)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string root = QDir(tmp.path()).absolutePath().toStdString();
    ASSERT_TRUE(QDir(tmp.path()).mkdir("sub"));
    {
        // The inner scope closes the file before the directory is read.
        QFile f(tmp.path() + "/a.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A link to nothing: its status cannot be read, so it is left out.
    ASSERT_EQ(symlink("/nonexistent/target", (root + "/dangling").c_str()), 0);

    // Directory order is unspecified, so entries are sorted by name before they are compared by
    // index.
    auto sorted = [](std::vector<kiv::dir_entry> v) {
        std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        return v;
    };
    // With or without a trailing slash, the entry paths must contain exactly one slash after the
    // root.
    for (const std::string& path : {root, root + "/"}) {
        SCOPED_TRACE(path);
        // The dangling link is missing from the result but must be named on standard error, so the
        // output is captured around the call.
        testing::internal::CaptureStderr();
        const auto entries = sorted(kiv::read_dir(path));
        const std::string errors = testing::internal::GetCapturedStderr();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].name, "a.txt");
        EXPECT_EQ(entries[0].path, root + "/a.txt");
        EXPECT_FALSE(entries[0].is_dir);
        EXPECT_EQ(entries[1].name, "sub");
        EXPECT_EQ(entries[1].path, root + "/sub");
        EXPECT_TRUE(entries[1].is_dir);
        EXPECT_NE(errors.find("The following error occurred with " + root + "/dangling: "), std::string::npos)
            << errors;
    }
    EXPECT_TRUE(kiv::read_dir(root + "/missing").empty());
    EXPECT_TRUE(kiv::read_dir("").empty());
}

TEST(Misc, CurrentWorkingDir)
{
    const std::string before = kiv::current_working_dir();
    EXPECT_EQ(before, QDir::currentPath().toStdString());

    // Deeper than the first buffer of 1024 bytes.
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QString deep = QDir(tmp.path()).absolutePath();
    // Each round adds 51 characters, which passes 1300 while keeping every single name far below
    // the usual limit of 255 bytes.
    while (deep.size() < 1300)
        deep += "/" + QString(50, 'd');
    ASSERT_TRUE(QDir().mkpath(deep));
    ASSERT_EQ(chdir(deep.toLocal8Bit().constData()), 0);
    const std::string inside = kiv::current_working_dir();
    // Goes back before comparing, so a mismatch cannot leave the process inside a directory that
    // is about to be removed.
    ASSERT_EQ(chdir(before.c_str()), 0);
    EXPECT_EQ(inside, deep.toStdString());
}

TEST(Misc, Snprintf)
{
    EXPECT_EQ(kiv::snprintf(100, "%f", 1.5), "1.500000");
    EXPECT_EQ(kiv::snprintf(100, "%d-%s", 7, "x"), "7-x");
    // Longer than the size given: formatted whole, never cut.
    const std::string huge = kiv::snprintf(100, "%f", 1e300);
    // 301 digits, the point and six decimals make 308 characters, well over the size of 100 that
    // was passed.
    EXPECT_EQ(huge.size(), 308u);
    EXPECT_EQ(huge.substr(0, 4), "1000");
    EXPECT_EQ(huge.substr(huge.size() - 7), ".000000");
    EXPECT_EQ(kiv::snprintf(3, "%d", 123456), "123456");
    EXPECT_EQ(kiv::snprintf(0, "%s", "abc"), "abc");
    EXPECT_EQ(kiv::snprintf(10, "%s", ""), "");
}

TEST(Misc, MurmurHash3)
{
    struct cas {
        std::string data;
        unsigned int seed;
        uint32_t expected;
    };
    // The lengths cover each remainder after the four-byte blocks: none for "aaaa", then one, two
    // and three bytes for "a", "ab" and "abc". The four zero bytes are built with a count because
    // a literal would end at the first of them.
    const cas cases[] = {
        {"", 0, 0},
        {"", 1, 0x514E28B7},
        {"", 0xFFFFFFFF, 0x81F16F39},
        {std::string(4, '\0'), 0, 0x2362F9DE},
        {"a", 0x9747B28C, 0x7FA09EA6},
        {"ab", 0x9747B28C, 0x74875592},
        {"abc", 0, 0xB3DD93FA},
        {"aaaa", 0x9747B28C, 0x5A97808A},
        {"Hello, world!", 0x9747B28C, 0x24884CBA},
        {"The quick brown fox jumps over the lazy dog", 0x9747B28C, 0x2FA826CD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(kiv::hash_murmur3_32(reinterpret_cast<const unsigned char*>(c.data.data()), c.data.size(), c.seed),
                  c.expected);
    }
}

TEST(Misc, NaturalOrder)
{
    struct cas {
        QString a, b;
        bool a_first, b_first;
    };
    // Each pair is compared both ways. False in both directions means equal rank, as for "x007"
    // and "x7", whose numbers are the same; true in both would break sorting.
    const cas cases[] = {
        {"img2", "img10", true, false},
        {"a", "a1", true, false},
        {"File", "file", true, false},
        {"x007", "x7", false, false},
        {"a10", "a9", false, true},
        {"same", "same", false, false},
        {"", "a", true, false},
        {"", "", false, false},
        {"1x", "x", true, false},       // a digit sorts before a letter
        {"img2b", "img02a", false, true}, // equal numbers go on after both runs
        {"v12345678901234567890", "v99999999999999999999", true, false}, // beyond 64 bits
        {QString::fromUtf8("n\u0662"), "n10", true, false}, // Arabic-Indic two
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.a + " vs " + c.b).toStdString());
        EXPECT_EQ(kiv::compare_qstring_naturally(c.a, c.b), c.a_first);
        EXPECT_EQ(kiv::compare_qstring_naturally(c.b, c.a), c.b_first);
    }

    QStringList names = {"img10.jpg", "img2.jpg", "IMG3.jpg", "img1.jpg", "img02.jpg"};
    // img2.jpg and img02.jpg rank equal, so only a stable sort guarantees their input order.
    // IMG3.jpg comes first because capitals sort before small letters.
    std::stable_sort(names.begin(), names.end(), kiv::compare_qstring_naturally);
    EXPECT_EQ(names, (QStringList{"IMG3.jpg", "img1.jpg", "img2.jpg", "img02.jpg", "img10.jpg"}));
}

TEST(Misc, SleepDouble)
{
    const auto t0 = std::chrono::steady_clock::now();
    kiv::sleep_double(0.9); // below one second: no sleep
    kiv::sleep_double(-3);
    kiv::sleep_double(std::nan(""));
    // The limit lies below 0.9 seconds, so actually sleeping for the first value would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(800));
    const auto t1 = std::chrono::steady_clock::now();
    kiv::sleep_double(1.7); // whole seconds only
    const auto slept = std::chrono::steady_clock::now() - t1;
    // Only the lower bound is checked, since a sleep may last longer on a busy machine.
    EXPECT_GE(slept, std::chrono::seconds(1));
}

} // namespace
