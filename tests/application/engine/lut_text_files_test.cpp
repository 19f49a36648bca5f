// The ".cube" and ".3dl" readers, with well-formed and damaged files.
#include "engine/lut_text_files.h"
#include "kiv/base/exception.h"
#include "lut_test_support.h"
#include "support/hostile_fixtures.h"
#include "support/log_capture.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the ".cube" and ".3dl" readers on texts written into a temporary folder, on stored fixtures
// and on a device path. file() writes a text and returns its path, and error_of turns a thrown
// kiv::exception into its message, so that damaged files can be listed as rows of text and
// expected error. Those rows start from a small identity table, which must survive the failed
// load. A ".cube" lists red fastest and a ".3dl" blue fastest, but both must end up in a table
// with blue fastest.
class lut_text_files : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file(const QString& name, const std::string& text)
    {
        // The same name may be used again within a test: write_text_file truncates, so nothing of
        // the previous row's text remains.
        const QString path = dir.filePath(name);
        write_text_file(path, text);
        return path;
    }
    // The text of the exception the reader throws, or "" when it reads the file.
    static std::string error_of(const std::function<void()>& read)
    {
        // Only kiv::exception becomes a text; any other exception type passes through and fails
        // the test.
        try {
            read();
        } catch (const kiv::exception& e) {
            return e.what();
        }
        return {};
    }
};

TEST_F(lut_text_files, cube_of_size_33_needs_all_35937_lines)
{
    kiv::lut_rgba_variable lut;
    // 33^3 = 35937 data lines. The title, the comment and the blank line ahead of them must not
    // count as data.
    kiv::load_cube_lut(lut, file("full.cube", cube_identity(33, 35937, "TITLE \"Neutral\"\n# comment\n\n")));
    EXPECT_EQ(lut.edge_length, 33);
    ASSERT_EQ(lut.values.size(), 35937u);
    EXPECT_EQ(lut.title, "Neutral");
    // Red varies fastest in the file; in the table blue is fastest.
    const kiv::lut_entry& e = lut.values[(32 * 33 + 0) * 33 + 16]; // red 32, green 0, blue 16
    EXPECT_FLOAT_EQ(e.red, 1.f);
    EXPECT_FLOAT_EQ(e.green, 0.f);
    EXPECT_FLOAT_EQ(e.blue, 0.5f);
    EXPECT_FLOAT_EQ(e.alpha, 1.f);

    kiv::lut_rgba_variable before = kiv::lut_rgba_variable::identity(5);
    // One line short of 35937, which is enough to refuse the file and keep the table of edge 5.
    const std::string error = error_of([&] { kiv::load_cube_lut(before, file("short.cube", cube_identity(33, 35936))); });
    // rfind with position 0 can match only at the start, so this tests the beginning of the text
    // and leaves its end open.
    EXPECT_EQ(error.rfind("ERROR while loading CUBE LUT: Less values", 0), 0u) << error;
    EXPECT_EQ(before.edge_length, 5);
    EXPECT_EQ(before.values.size(), 125u);
}

TEST_F(lut_text_files, cube_domain_0_to_255_counts_in_steps_of_1_over_256)
{
    // The divisor is the span plus one: 255 / 256 = 0.99609375 and 128 / 256 = 0.5. The top of
    // this domain therefore ends just below 1.
    std::string text = "DOMAIN_MIN 0 0 0\nDOMAIN_MAX 255 255 255\nLUT_3D_SIZE 2\n";
    for (int i = 0; i < 8; ++i)
        text += (i == 7 ? "255 255 255\n" : "0 128 255\n");
    kiv::lut_rgba_variable lut;
    kiv::load_cube_lut(lut, file("domain.cube", text));
    EXPECT_FLOAT_EQ(lut.values[7].red, 0.99609375f);
    EXPECT_FLOAT_EQ(lut.values[0].green, 0.5f);
    EXPECT_FLOAT_EQ(lut.values[0].red, 0.f);
}

TEST_F(lut_text_files, cube_titles_lose_their_quotes_and_keep_all_words)
{
    struct row {
        const char* line;
        const char* title;
    };
    // The keyword also counts in lower case, quotes are optional, and a bare TITLE gives an empty
    // title without an error.
    const row rows[] = {{"TITLE \"Warm\"", "Warm"}, {"TITLE \"Warm evening look\"", "Warm evening look"},
                        {"title Plain", "Plain"},   {"TITLE", ""}};
    for (const row& r : rows) {
        // A new table for each row, so a title from the row before cannot stand in for one that
        // was not read.
        kiv::lut_rgba_variable lut;
        kiv::load_cube_lut(lut, file("t.cube", cube_identity(2, 8, std::string(r.line) + "\n")));
        EXPECT_EQ(lut.title, r.title) << r.line;
    }
}

TEST_F(lut_text_files, damaged_cube_files_throw_a_clear_text_and_change_nothing)
{
    struct row {
        const char* name;
        std::string text;
        const char* error;
    };
    // The rows keep plain pointers, so this string has to live as long as they do.
    const std::string less = "ERROR while loading CUBE LUT: Less values than dimension^3 are not supported.";
    const row rows[] = {
        {"no size", "0 0 0\n1 1 1\n", "ERROR while loading CUBE LUT: One dimensional LUTs are not supported."},
        {"1-D", "LUT_1D_SIZE 2\n0 0 0\n1 1 1\n", "ERROR while loading CUBE LUT: One dimensional LUTs are not supported."},
        {"3-D then 1-D", "LUT_3D_SIZE 2\nLUT_1D_SIZE 2\n0 0 0\n", "ERROR while loading CUBE LUT: One dimensional LUTs are not supported."},
        {"size 0", "LUT_3D_SIZE 0\n0 0 0\n", "ERROR while loading CUBE LUT: Edge length is less than 2."},
        {"size 1", "LUT_3D_SIZE 1\n0 0 0\n", "ERROR while loading CUBE LUT: Edge length is less than 2."},
        {"size -4", "LUT_3D_SIZE -4\n0 0 0\n", "ERROR while loading CUBE LUT: Edge length is less than 2."},
        {"huge size", "LUT_3D_SIZE 100000\n0 0 0\n", "ERROR while loading CUBE LUT: Edge length above 256 is not supported."},
        {"two numbers", cube_identity(2, 3) + "0.5 0.5\n" + "1 1 1\n1 1 1\n1 1 1\n1 1 1\n",
         "ERROR while loading CUBE LUT: Line 5 holds fewer than three numbers."},
        {"words", cube_identity(2, 1) + "a b c\n", "ERROR while loading CUBE LUT: Line 3 holds fewer than three numbers."},
        {"only header", "LUT_3D_SIZE 2\n", less.c_str()},
        {"empty domain", "DOMAIN_MIN 0 0 1\nDOMAIN_MAX 1 1 1\nLUT_3D_SIZE 2\n0 0 0\n",
         "ERROR while loading CUBE LUT: DOMAIN_MAX must be above DOMAIN_MIN."},
    };
    for (const row& r : rows) {
        kiv::lut_rgba_variable lut = kiv::lut_rgba_variable::identity(3);
        lut.title = "before";
        EXPECT_EQ(error_of([&] { kiv::load_cube_lut(lut, file("bad.cube", r.text)); }), r.error) << r.name;
        EXPECT_EQ(lut.edge_length, 3) << r.name;
        EXPECT_EQ(lut.values.size(), 27u) << r.name;
        EXPECT_EQ(lut.title, "before") << r.name;
    }
    kiv::lut_rgba_variable lut;
    // Only asks for some message.
    EXPECT_NE(error_of([&] { kiv::load_cube_lut(lut, dir.filePath("missing.cube")); }), "");
}

TEST_F(lut_text_files, cube_size_without_digits_means_17_and_tabs_and_crlf_are_read)
{
    std::string text = "LUT_3D_SIZE x\r\n";
    // 17^3 = 4913 lines match the fallback edge, so the load succeeds only if 17 is really
    // assumed. Tabs, double spaces and the carriage return all have to act as separators.
    for (int i = 0; i < 17 * 17 * 17; ++i)
        text += "0.25\t0.5  0.75\r\n";
    kiv::lut_rgba_variable lut;
    kiv::load_cube_lut(lut, file("tabs.cube", text));
    EXPECT_EQ(lut.edge_length, 17);
    EXPECT_FLOAT_EQ(lut.values[100].red, 0.25f);
    EXPECT_FLOAT_EQ(lut.values[100].blue, 0.75f);
}

// A ".3dl" of edge e with the first line from `low` to `high` and the entry
// for (ri, gi, bi) given by value(ri, gi, bi) per channel (blue fastest).
std::string dl3(int edge, int low, int high, const std::function<std::string(int, int, int)>& value, long lines = -1)
{
    // The Lustre header where the edge is 2^N + 1.
    std::string text = "3DMESH\n";
    // Edge 5 is 2^2 + 1 and gets "Mesh 2 10", edge 17 gets "Mesh 4 10" and edge 2 gets "Mesh 0
    // 10". An edge of another form gets no Mesh line.
    for (int n = 0; n < 8; ++n)
        if (edge == (1 << n) + 1)
            text += "Mesh " + std::to_string(n) + " 10\n";
    // The points are evenly spaced with integer division, so 0 to 1023 with edge 5 gives 0 255 511
    // 767 1023. An edge of 1 would write only `high`, without dividing by zero.
    for (int i = 0; i < edge; ++i)
        text += (i ? " " : "") + std::to_string(i == edge - 1 ? high : low + i * (high - low) / (edge - 1));
    text += "\n";
    // Counts entries only when a limit is given; a negative `lines` writes the whole lattice.
    long n = 0;
    for (int r = 0; r < edge; ++r)
        for (int g = 0; g < edge; ++g)
            for (int b = 0; b < edge; ++b)
                if (lines < 0 || n++ < lines)
                    text += value(r, g, b) + "\n";
    return text;
}

TEST_F(lut_text_files, dl3_larger_values_than_stated_are_scaled_by_their_own_range)
{
    // Has to exist before the load, which is when the message is logged.
    log_capture log;
    auto v = [](int r, int g, int b) {
        return std::to_string(r * 4095 / 16) + " " + std::to_string(g * 4095 / 16) + " " + std::to_string(b * 4095 / 16);
    };
    // The input line ends at 1023 and the Mesh line says 10, but the entries reach 4095. The table
    // is then scaled by 4096, so the top entry becomes 4095 / 4096 instead of a value near 4.
    const QString path = file("twelve.3dl", dl3(17, 0, 1023, v));
    kiv::lut_rgba_variable lut;
    kiv::load_3dl_lut(lut, path);
    EXPECT_EQ(lut.edge_length, 17);
    ASSERT_EQ(lut.values.size(), 4913u);
    EXPECT_FLOAT_EQ(lut.values.back().red, 4095.f / 4096.f);
    EXPECT_FLOAT_EQ(lut.values[1].blue, 255.f / 4096.f); // blue 1 -> 4095/16 = 255
    EXPECT_FLOAT_EQ(lut.values[1].alpha, 1.f);
    EXPECT_EQ(log.matching("Actual maximum data value is 4095 which differs from value indicated in file 1023").size(), 1)
        << log.messages().join("\n").toStdString();
}

TEST_F(lut_text_files, dl3_with_a_lowest_value_above_0_maps_it_to_0)
{
    // Values 64 .. 1023 stated by a first line from 64 to 1023.
    auto v = [](int r, int g, int b) { return std::to_string(64 + r * 959) + " " + std::to_string(64 + g * 959) + " " + std::to_string(64 + b * 959); };
    kiv::lut_rgba_variable lut;
    kiv::load_3dl_lut(lut, file("low.3dl", dl3(2, 64, 1023, v)));
    // The low value is subtracted and the rest divided by 1023 + 1 - 64 = 960, so 64 gives 0 and
    // 1023 gives 959 / 960. Entry 1 has only blue raised, which also checks the channel order.
    EXPECT_FLOAT_EQ(lut.values[0].red, 0.f);
    EXPECT_FLOAT_EQ(lut.values[7].red, 959.f / 960.f);
    EXPECT_FLOAT_EQ(lut.values[1].blue, 959.f / 960.f);
    EXPECT_FLOAT_EQ(lut.values[1].red, 0.f);
}

TEST_F(lut_text_files, damaged_3dl_files_throw_a_clear_text_and_change_nothing)
{
    auto zero = [](int, int, int) { return std::string("0 0 0"); };
    // 301 numbers on the first line would mean 301 points per axis, above the limit of 256.
    std::string long_line = "0";
    for (int i = 0; i < 300; ++i)
        long_line += " 1";
    long_line += "\n";
    struct row {
        const char* name;
        std::string text;
        const char* error;
    };
    // "short" has 124 of the 125 entries that edge 5 needs, and "one number" states a single
    // point, which is edge 1.
    const row rows[] = {
        {"empty", "", "ERROR while loading 3DL LUT: Edge length is less than 2."},
        {"one number", "1023\n0 0 0\n", "ERROR while loading 3DL LUT: Edge length is less than 2."},
        {"short", dl3(5, 0, 1023, zero, 124), "ERROR while loading 3DL LUT: Less values than needed."},
        {"long first line", long_line, "ERROR while loading 3DL LUT: Edge length above 256 is not supported."},
        {"low above high", dl3(2, 2000, 1023, zero), "ERROR while loading 3DL LUT: The lowest value of the first line is above its maximum."},
    };
    for (const row& r : rows) {
        kiv::lut_rgba_variable lut = kiv::lut_rgba_variable::identity(3);
        EXPECT_EQ(error_of([&] { kiv::load_3dl_lut(lut, file("bad.3dl", r.text)); }), r.error) << r.name;
        EXPECT_EQ(lut.edge_length, 3) << r.name;
        EXPECT_EQ(lut.values.size(), 27u) << r.name;
    }
}

TEST_F(lut_text_files, damaged_files_of_other_programs_are_refused_with_a_reason)
{
    struct row {
        const char* name;
        QString path;
        const char* error;
    };
    // Seven of the eight entries of an edge 2 lattice; a row adds the eighth with the value to be
    // refused, so the count is not at fault.
    std::string seven_blacks;
    for (int i = 0; i < 7; ++i)
        seven_blacks += "0 0 0\n";
    const row rows[] = {
        // Bounds of +-1e308: their span is not a number a table can be scaled by.
        {"domain overflow", kiv_test::damaged_fixture_path("lut_domain_overflow.cube"),
         "ERROR while loading CUBE LUT: DOMAIN_MIN and DOMAIN_MAX are too far apart."},
        // The shaper's rows would be read as lattice entries.
        {"1-D shaper", kiv_test::damaged_fixture_path("lut_1d_shaper_then_3d.cube"),
         "ERROR while loading CUBE LUT: A 1-D shaper before the 3-D table is not supported. Export the look without it."},
        {"entry beyond a double", file("huge.cube", cube_identity(2, 7) + "1e400 0 0\n"),
         "ERROR while loading CUBE LUT: Line 9 holds fewer than three numbers."},
        {"3dl entry beyond a float", file("huge.3dl", "0 1023\n" + seven_blacks + "1e300 0 0\n"),
         "ERROR while loading 3DL LUT: An entry holds a value out of range."},
        {"3dl with a row too many", file("long.3dl", dl3(2, 0, 1023, [](int, int, int) { return std::string("0 0 0"); }) + "0 0 0\n"),
         "ERROR while loading 3DL LUT: More values than needed: a lattice of 2 points per axis has 8 entries."},
        {"mesh against its input line", file("mesh.3dl", "Mesh 2 10\n0 341 682 1023\n" + seven_blacks),
         "ERROR while loading 3DL LUT: The input line lists 4 points, the Mesh header 5."},
        {"device", "/dev/zero",
         "ERROR while loading CUBE LUT: The file \"/dev/zero\" cannot be read. It is not a regular file (a device or a pipe)."},
    };
    for (const row& r : rows) {
        kiv::lut_rgba_variable lut = kiv::lut_rgba_variable::identity(3);
        const std::string error = error_of([&] {
            // The path's ending picks the reader, so the device, which has none, goes to the
            // ".cube" reader.
            if (r.path.endsWith(".3dl"))
                kiv::load_3dl_lut(lut, r.path);
            else
                kiv::load_cube_lut(lut, r.path);
        });
        EXPECT_EQ(error, r.error) << r.name;
        EXPECT_EQ(lut.edge_length, 3) << r.name;
    }
}

TEST_F(lut_text_files, dl3_takes_its_edge_and_maximum_from_the_mesh_header)
{
    // Edge 5 from "Mesh 2 12", values up to 4095, no input line: the identity.
    kiv::lut_rgba_variable lut;
    kiv::load_3dl_lut(lut, kiv_test::damaged_fixture_path("lut_mesh_header_identity.3dl"));
    // The edge is 2^2 + 1 and the maximum 2^12 - 1 = 4095. These two checks stop the test before
    // the loops could index past a smaller table.
    ASSERT_EQ(lut.edge_length, 5);
    ASSERT_EQ(lut.values.size(), 125u);
    for (int r = 0; r < 5; ++r)
        for (int g = 0; g < 5; ++g)
            for (int b = 0; b < 5; ++b) {
                const kiv::lut_entry& e = lut.values[size_t((r * 5 + g) * 5 + b)];
                // The top value 4095 / 4096 lies exactly 1 / 4096 below 1, so the tolerance just
                // admits it.
                EXPECT_NEAR(e.red, r / 4.0, 1.0 / 4096) << r << g << b;
                EXPECT_NEAR(e.green, g / 4.0, 1.0 / 4096) << r << g << b;
                EXPECT_NEAR(e.blue, b / 4.0, 1.0 / 4096) << r << g << b;
            }

    // The same lattice with the input line that most Lustre files carry.
    const QByteArray fixture = kiv_test::damaged_fixture("lut_mesh_header_identity.3dl");
    QByteArray with_input = fixture;
    // The added line lists five points, as the header demands, but ends at 1023. The entries must
    // still come out as they did with the header alone.
    with_input.replace("Mesh 2 12\n", "Mesh 2 12\n0 256 512 768 1023\n");
    kiv::lut_rgba_variable same;
    kiv::load_3dl_lut(same, file("input.3dl", with_input.toStdString()));
    ASSERT_EQ(same.edge_length, 5);
    for (size_t i = 0; i < 125; ++i)
        EXPECT_EQ(same.values[i].red, lut.values[i].red) << i;
}

} // namespace
