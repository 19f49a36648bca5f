// The ".kivlut" writer and reader.
#include "engine/lut_rgba_variable.h"
#include "kiv/base/exception.h"
#include "kiv/base/json.h"
#include "lut_test_support.h"
#include "support/folder_lock.h"
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstring>
#include <random>

namespace {

// Writes lookup tables as ".kivlut" files and reads them back. Edge 256 is stored as a base64 PNG
// in values_full and smaller edges as a list of four-number entries, so both forms make the round
// trip, and the written text is also inspected through read_all without the reader. The remaining
// tests feed hand-made JSON to load_kivlut, which either replaces the table or throws a
// kiv::exception and leaves the previous edge, entries and title.
std::string read_all(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
}

TEST(lut_kivlut, edge_256_round_trips_every_word_alpha_included)
{
    QTemporaryDir dir;
    kiv::lut_rgba_variable lut;
    lut.edge_length = 256;
    lut.title = "Export";
    lut.values_full.resize(kiv::lut_full_count);
    // Smooth colours (like a real look) with a random alpha in every word.
    std::mt19937 rng(1);
    // i and the constant both stay below 2^24, so the XOR only reorders the colours: each occurs
    // once and the alpha from the generator is untouched.
    for (size_t i = 0; i < kiv::lut_full_count; ++i)
        lut.values_full[i] = (rng() & 0xFF000000u) | static_cast<uint32_t>(i ^ 0x00123456u);
    const QString path = dir.filePath("look.kivlut");
    ASSERT_TRUE(lut.save_as_kivlut(path, "Look", "Moravel", "Author"));

    const kiv::json::value root = kiv::json::interpret(read_all(path));
    ASSERT_EQ(root.type, kiv::json::type_object);
    std::vector<std::string> keys;
    for (const auto& m : root.members)
        keys.push_back(m.first);
    // The comparison fixes the order as well as the names. The image check below depends on it, as
    // it takes the last member to be values_full.
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "uuid", "title", "program_name", "author_name", "edge_length",
                                              "values_full"}));

    // Any PNG reader sees the words as ARGB pixels.
    QImage image;
    ASSERT_TRUE(image.loadFromData(QByteArray::fromBase64(QByteArray::fromStdString(root.members.back().second.string)), "PNG"));
    // The decoder may choose another pixel format. ARGB32 gives 0xAARRGGBB words without
    // premultiplied colours, which would lose precision wherever the random alpha is low.
    image = image.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(4096, 4096));
    // Image row y holds the words from y * 4096 on; the first two rows, a middle one and the last
    // would show a shifted or flipped layout.
    for (int y : {0, 1, 2047, 4095})
        EXPECT_EQ(std::memcmp(image.constScanLine(y), lut.values_full.data() + size_t(y) * 4096, 4096 * 4), 0) << y;

    kiv::lut_rgba_variable back;
    back.load_kivlut(path);
    EXPECT_EQ(back.edge_length, 256);
    EXPECT_EQ(back.title, "Export");
    ASSERT_EQ(back.values_full.size(), kiv::lut_full_count);
    EXPECT_EQ(std::memcmp(back.values_full.data(), lut.values_full.data(), kiv::lut_full_count * 4), 0);
}

TEST(lut_kivlut, a_lattice_round_trips_with_red_and_blue_in_place)
{
    QTemporaryDir dir;
    kiv::lut_rgba_variable lut = kiv::lut_rgba_variable::identity(3);
    // Entry 5 is red 0, green 1, blue 2, because 5 = (0 * 3 + 1) * 3 + 2. The four components
    // differ, so a swap shows, and each is an exact binary fraction that six decimals write
    // without loss.
    lut.values[5] = kiv::lut_entry{0.125f, 0.5f, 0.875f, 0.25f}; // blue, green, red, alpha
    lut.title = "Small";
    const QString path = dir.filePath("small.kivlut");
    ASSERT_TRUE(lut.save_as_kivlut(path, "n", "p", "a"));
    // Each entry is written as red, green, blue, alpha.
    EXPECT_NE(read_all(path).find("[0.875000,0.500000,0.125000,0.250000]"), std::string::npos) << read_all(path);

    kiv::lut_rgba_variable back;
    back.load_kivlut(path);
    ASSERT_EQ(back.edge_length, 3);
    ASSERT_EQ(back.values.size(), 27u);
    EXPECT_FLOAT_EQ(back.values[5].red, 0.875f);
    EXPECT_FLOAT_EQ(back.values[5].blue, 0.125f);
    EXPECT_FLOAT_EQ(back.values[5].alpha, 0.25f);
    EXPECT_FLOAT_EQ(back.values[26].red, 1.f);
    EXPECT_EQ(back.title, "Small");
}

TEST(lut_kivlut, a_failed_write_reports_false_and_keeps_the_old_file)
{
    QTemporaryDir dir;
    const kiv::lut_rgba_variable lut = kiv::lut_rgba_variable::identity(2);
    // The writer must report the missing folder by its return value, not by an exception.
    EXPECT_FALSE(lut.save_as_kivlut(dir.filePath("no/such/folder/x.kivlut"), "n", "p", "a"));

    // A file in a folder that takes no new file stays as it was: the file
    // itself could be written over, the write's own file beside it cannot be
    // made. Root is held by the folder's immutable flag.
    const QString locked = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkdir(locked));
    const QString path = locked + "/look.kivlut";
    write_text_file(path, "old");
    {
        // The lock lasts for this block only, so the folder is open again when the file is read
        // back and the temporary directory is removed.
        const kiv_test::folder_lock lock(locked);
        if (!lock.ok)
            GTEST_SKIP() << "the folder cannot be locked here";
        EXPECT_FALSE(lut.save_as_kivlut(path, "n", "p", "a"));
    }
    EXPECT_EQ(read_all(path), "old");
}

TEST(lut_kivlut, damaged_files_throw_a_clear_text_and_change_nothing)
{
    QTemporaryDir dir;
    struct row {
        const char* name;
        std::string text;
        const char* error;
    };
    // Each piece brings its own leading comma and follows one hand-written entry, making the 2^3 =
    // 8 entries of edge 2. The count is then right and only the odd value can be refused. A piece
    // is 18 characters long, so cutting 18 off the end leaves six pieces and room for a bad last
    // entry.
    std::string seven_entries;
    for (int i = 0; i < 7; ++i)
        seven_entries += ",[0.0,0.0,0.0,1.0]";
    // "edge 1" carries its full single entry, so only the edge rule can refuse it. 1.0e300 fits a
    // double but not a float, while -1.0e999 fits neither.
    const row rows[] = {
        {"array", "[1,2,3]", "ERROR while loading KIVLUT: The file is not a lookup table."},
        {"text", "hello", "ERROR while loading KIVLUT: The file is not a lookup table."},
        {"edge 1", R"({"edge_length":1,"values":[[0.0,0.0,0.0,1.0]]})", "ERROR while loading KIVLUT: Edge length is less than 2."},
        {"edge text", R"({"edge_length":"17"})", "ERROR while loading KIVLUT: Edge length is less than 2."},
        {"edge negative", R"({"edge_length":-3})", "ERROR while loading KIVLUT: Edge length is less than 2."},
        {"edge huge", R"({"edge_length":100000})", "ERROR while loading KIVLUT: Edge length above 256 is not supported."},
        {"too few values", R"({"edge_length":2,"values":[[0.0,0.0,0.0,1.0],[1.0,1.0,1.0,1.0]]})",
         "ERROR while loading KIVLUT: Less values than dimension^3 are not supported."},
        {"no values", R"({"edge_length":2})", "ERROR while loading KIVLUT: Less values than dimension^3 are not supported."},
        {"256 without table", R"({"edge_length":256})", "ERROR while loading KIVLUT: The table of edge 256 has no full table."},
        {"256 broken table", R"({"edge_length":256,"values_full":"aGVsbG8="})", "ERROR while loading KIVLUT: The full table is damaged."},
        {"value beyond a float", std::string(R"({"edge_length":2,"values":[[1.0e300,0.0,0.0,1.0])") + seven_entries + "]}",
         "ERROR while loading KIVLUT: An entry holds a value that is not a finite number."},
        {"value beyond a double", std::string(R"({"edge_length":2,"values":[[0.0,0.0,0.0,1.0])") + seven_entries.substr(0, seven_entries.size() - 18) + R"(,[0.0,-1.0e999,0.0,1.0]]})",
         "ERROR while loading KIVLUT: An entry holds a value that is not a finite number."},
    };
    for (const row& r : rows) {
        const QString path = dir.filePath("bad.kivlut");
        write_text_file(path, r.text);
        // No row states edge 3, so a load that changed the table before failing would show in the
        // edge, the entry count or the title.
        kiv::lut_rgba_variable lut = kiv::lut_rgba_variable::identity(3);
        lut.title = "before";
        // Stays empty when nothing is thrown, which then fails the comparison because each row
        // expects a text.
        std::string error;
        try {
            lut.load_kivlut(path);
        } catch (const kiv::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, r.error) << r.name;
        EXPECT_EQ(lut.edge_length, 3) << r.name;
        EXPECT_EQ(lut.values.size(), 27u) << r.name;
        EXPECT_EQ(lut.title, "before") << r.name;
    }
}

TEST(lut_kivlut, whole_numbers_count_and_short_or_foreign_entries_are_passed_over)
{
    QTemporaryDir dir;
    // Ten items are written, but "x" and the two-number entry do not count, leaving 1 + 7 = 8 for
    // edge 2. The text already ends in a comma, so the loop adds none before its first entry.
    std::string text = R"({"title":5,"edge_length":2,"values":[[1,0,0.5,1],"x",[1.0,2.0],)";
    for (int i = 0; i < 7; ++i)
        text += std::string(i ? "," : "") + "[0.0,0.0,0.0,1.0]";
    text += "]}";
    const QString path = dir.filePath("mixed.kivlut");
    write_text_file(path, text);
    kiv::lut_rgba_variable lut;
    lut.load_kivlut(path);
    ASSERT_EQ(lut.values.size(), 8u);
    // The title in the file is a number, which leaves the title empty instead of refusing the
    // file.
    EXPECT_EQ(lut.title, "");
    EXPECT_FLOAT_EQ(lut.values[0].red, 1.f);
    EXPECT_FLOAT_EQ(lut.values[0].blue, 0.5f);
    EXPECT_FLOAT_EQ(lut.values[0].alpha, 1.f);
}

} // namespace
