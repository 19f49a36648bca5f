/*
 * Checks the text form of a brush's settings and the helpers around it. The main path runs from
 * brush_settings through make_brush_record, serialize and hex_encode to a text, then back through
 * extract_brush_record, which finds and checks the record, and read_brush_record, which fills the
 * settings and sets has_ flags for the parts it found. One fixed set of settings feeds most of the
 * record tests, which compare its text with a golden one, damage it, or surround it with other
 * text. The remaining tests cover crop arithmetic, file names and thumbnail sizes, polygon text,
 * and the rule on when a brush copy may be written beside a saved image.
 */
#include "workflow/brush_record.h"
#include "support/hostile_fixtures.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

// The golden text below spells out these values byte by byte, and the damage test finds its places
// in the same text by searching for length fields. A change here has to be carried into both. The
// fractions are exact in binary, so they can be compared with plain equality after a round trip.
brush_settings fixed_settings()
{
    brush_settings s;
    s.shrink_mask = true;
    s.auto_optimize = false;
    s.crop_left = 10;
    s.crop_right = 110;
    s.crop_top = 20;
    s.crop_bottom = 80;
    s.photo_shift_x = 5;
    s.photo_shift_y = -3;
    s.background_blur = 7;
    s.black = 0.25f;
    s.white = 0.75f;
    s.midrange = 0.5f;
    s.photo_scale = 1.0f;
    s.background_path = QString::fromUtf8("/bg/\xC3\x96.png"); // one code unit beyond Latin letters
    s.polygon_json = "[]";
    return s;
}

std::string serialised_hex(const brush_settings& s)
{
    return hex_encode(make_brush_record(s).serialize(false));
}

} // namespace

TEST(brush_record, fixed_record_serialises_to_its_golden_text)
{
    // A block is a tag byte, a count byte and then the values, low byte first, so -3 is stored as
    // FDFFFFFF. A string is 0C, a four-byte length in bytes and the content: the path has nine
    // UTF-16 units, hence length 0x12 = 18. The order of the blocks and of the strings is part of
    // the format, because the values carry no names.
    const std::string golden = std::string("0142")             // int8: marker "B"
                               + "12020100"                    // uint8 block: shrink 1, auto 0
                               + "1509"                        // int32 block of nine
                               + "00000000" "00000000"         // mask shift
                               + "0A000000" "6E000000"         // crop left 10, right 110
                               + "14000000" "50000000"         // crop top 20, bottom 80
                               + "05000000" "FDFFFFFF"         // photo shift 5, -3
                               + "07000000"                    // background blur
                               + "1904"                        // float block of four
                               + "0000803E" "0000403F" "0000003F" "0000803F" // 0.25 0.75 0.5 1.0
                               + "0C12000000" "2F006200670 02F00D6002E0070006E006700" // UTF-16LE path
                               + "0C00000000"                  // no look
                               + "0C00000000"                  // no thumbnail
                               + "0C02000000" "5B5D"           // "[]"
                               + "0C03000000656E64";           // "end"
    std::string expected;
    // The spaces inside the literals just group digits for the eye; they are dropped before the
    // comparison, as hex_encode writes none.
    for (char c : golden)
        if (c != ' ')
            expected.push_back(c);
    EXPECT_EQ(serialised_hex(fixed_settings()), expected);
}

TEST(brush_record, hex_coding_table)
{
    // The explicit length 3 is needed because a string built from a plain literal would stop at
    // the leading zero byte.
    EXPECT_EQ(hex_encode(std::string("\x00\xAB\xFF", 3)), "00ABFF");
    EXPECT_EQ(hex_decode("00abff"), std::string("\x00\xAB\xFF", 3));
    // A last digit without a partner is dropped: "ABC" gives the one byte AB.
    EXPECT_EQ(hex_decode("ABC"), std::string("\xAB"));
    EXPECT_EQ(hex_encode("end"), "656E64");
    EXPECT_EQ(hex_decode(""), "");
}

TEST(brush_record, a_record_reads_back_whole)
{
    brush_settings s = fixed_settings();
    s.lut_path = QString::fromUtf8("/looks/\xE6\x97\xA5 warm.cube");
    // The zero byte in the middle shows that string content is bounded by its length field and not
    // by a terminator.
    s.thumbnail_png = std::string("\x89PNG\0\x01", 6);
    s.polygon_json = polygons_to_json({{{{0.5f, 0.25f}, {0.75f, 0.125f}, {0.1f, 0.9f}}, true},
                                       {{{0.2f, 0.3f}}, false}});
    const auto record = extract_brush_record(serialised_hex(s));
    ASSERT_TRUE(record);
    const brush_settings r = read_brush_record(*record);
    EXPECT_TRUE(r.shrink_mask && r.has_auto_optimize && !r.auto_optimize);
    EXPECT_TRUE(r.has_crop && r.has_shift_and_blur && r.has_photo_scale && r.has_paths && r.has_thumbnail &&
                r.has_polygons);
    EXPECT_EQ(r.crop_right, 110);
    EXPECT_EQ(r.photo_shift_y, -3);
    EXPECT_EQ(r.background_blur, 7);
    EXPECT_EQ(r.white, 0.75f);
    EXPECT_EQ(r.background_path, s.background_path);
    EXPECT_EQ(r.lut_path, s.lut_path);
    EXPECT_EQ(r.thumbnail_png, s.thumbnail_png);
    const std::vector<polygon_item> polygons = polygons_from_json(r.polygon_json);
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_TRUE(polygons[0].add);
    EXPECT_FALSE(polygons[1].add);
    ASSERT_EQ(polygons[0].points.size(), 3u);
    // The points pass through JSON text on their way, so they are compared with a tolerance of a
    // few float steps.
    EXPECT_FLOAT_EQ(polygons[0].points[1].x, 0.75f);
    EXPECT_FLOAT_EQ(polygons[0].points[1].y, 0.125f);
}

TEST(brush_record, older_shorter_records_read_what_they_hold)
{
    // An earlier version: 5 int32, 2 floats, 1 uint8, 4 strings (no polygons).
    kiv::packet old;
    // The packet is filled by hand because make_brush_record writes the current layout. What is
    // present follows from the counts: five int32 values cover the mask shift but not the crop,
    // one uint8 leaves out the auto-optimize flag, two floats leave midrange at its default 0.5,
    // and four strings leave no room for polygons before "end".
    old.int8_values = {66};
    old.uint8_values = {1};
    old.int32_values = {3, 4, 10, 20, 30};
    old.float_values = {0.1f, 0.9f};
    old.string_values = {utf16le_bytes("/bg.png"), utf16le_bytes("/look.cube"), "PNGBYTES", "end"};
    const auto record = extract_brush_record(hex_encode(old.serialize(false)));
    ASSERT_TRUE(record);
    const brush_settings r = read_brush_record(*record);
    EXPECT_EQ(r.mask_shift_x, 3);
    EXPECT_EQ(r.mask_shift_y, 4);
    EXPECT_FALSE(r.has_crop);
    EXPECT_FALSE(r.has_shift_and_blur);
    EXPECT_FALSE(r.has_auto_optimize);
    EXPECT_FALSE(r.has_photo_scale);
    EXPECT_EQ(r.midrange, 0.5f);
    EXPECT_TRUE(r.has_paths && r.has_thumbnail);
    EXPECT_FALSE(r.has_polygons);
    EXPECT_EQ(r.background_path, "/bg.png");
    EXPECT_EQ(r.thumbnail_png, "PNGBYTES");

    // The earlier 8-byte string length is still read.
    std::string bytes = hex_decode("0142");
    const std::string text = "end";
    bytes += '\x0B';
    // Tag 0B takes its length as eight bytes, copied here in the machine's own order, which
    // matches the format on a little-endian machine. Apart from the marker this record holds just
    // "end", so a record without paths or numbers is accepted too.
    const uint64_t length = text.size();
    bytes.append(reinterpret_cast<const char*>(&length), 8);
    bytes += text;
    ASSERT_TRUE(extract_brush_record(hex_encode(bytes)));
}

TEST(brush_record, damaged_or_foreign_texts_give_no_record)
{
    const std::string good = serialised_hex(fixed_settings());
    // The first match is the look because the background path before it is not empty; with an
    // empty path this would find the path instead. The ten digits replaced below are the tag and
    // the four length bytes.
    const size_t lut_length = good.find("0C00000000"); // the look's empty string record
    struct row {
        const char* what;
        std::string text;
    };
    std::string longer_length = good;
    longer_length.replace(lut_length, 10, "0C05000000"); // claims 5 bytes it does not have before "end"
    std::string shorter_path = good;
    shorter_path.replace(shorter_path.find("0C12000000"), 10, "0C10000000"); // 2 path bytes left over as records
    std::string huge_length = good;
    huge_length.replace(lut_length, 10, "0CFFFFFFFF");
    // The new length 0x0A = 10 covers the two bytes of "[]" and the eight bytes of the closing
    // record (tag, length and "end"). The string then fits the data exactly, but nothing is left
    // to close the record.
    std::string swallowed = good;
    swallowed.replace(swallowed.find("0C02000000"), 10, "0C0A000000");
    std::string stray = good;
    // Digits 0 to 3 are the marker, 4 to 11 the uint8 block and 12 to 15 the int32 header, so
    // digit 20 lies inside the first mask shift value.
    stray[20] = 'G';
    // The whole record is 110 bytes, so the cut in the middle keeps 55 and ends inside the third
    // float. The cut at the end removes one byte and leaves "656E" of the marker.
    const std::vector<row> rows = {
        {"empty", ""},
        {"no start", "656E64"},
        {"start without end", "0142"},
        {"end before start only", "656E640142AB"},
        {"cut in the middle", good.substr(0, good.size() / 2)},
        {"cut inside the end marker", good.substr(0, good.size() - 2)},
        {"string longer than the data", longer_length},
        {"string shorter than its bytes", shorter_path},
        {"length beyond the text", huge_length},
        {"a character that is no digit", stray},
        {"a number after the strings", "01420C0100000041" "0501000000" "0C03000000656E64"},
        {"a string swallowing the end marker", swallowed},
        {"an odd number of bytes in a path", "01420C01000000410C00000000" "0C03000000656E64"},
    };
    for (const row& r : rows)
        EXPECT_FALSE(extract_brush_record(r.text)) << r.what;
}

TEST(brush_record, end_marker_inside_the_data_is_passed_over)
{
    // The thumbnail bytes carry "end" (on a byte boundary) and its digits
    // shifted by one character; the record still ends at its own marker.
    brush_settings s = fixed_settings();
    // The last four bytes print as 0656E64F, which contains 656E64 starting at an odd digit. A
    // plain text search for the marker would stop there or at the earlier "end", and the thumbnail
    // would be cut short.
    s.thumbnail_png = std::string("xxend\x06\x56\xE6\x4F", 9);
    // The record is found between other text on both sides, so neither its start nor its end may
    // be taken from the ends of the text.
    const std::string text = "  Description prefix " + serialised_hex(s) + " trailing";
    const auto record = extract_brush_record(text);
    ASSERT_TRUE(record);
    const brush_settings r = read_brush_record(*record);
    EXPECT_EQ(r.thumbnail_png, s.thumbnail_png);
    EXPECT_EQ(r.polygon_json, "[]");
}

TEST(brush_record, texts_full_of_end_markers_are_read_in_one_pass)
{
    // "0142" and then the end marker over and over: no record. Read by
    // restarting at every marker this took minutes at 1.2 MB.
    const QByteArray fixture = kiv_test::damaged_fixture("brush_description_150KB_of_end_markers.txt");
    // Four digits of start marker and 25000 end markers of six digits make 150004; the check
    // catches a fixture that is missing or was altered.
    ASSERT_EQ(fixture.size(), 150004);
    // No time limit is asserted here or below, so a reader that became slow again would show as a
    // very long run and not as a failed check.
    EXPECT_FALSE(extract_brush_record(fixture.toStdString()));
    std::string markers = "0142";
    while (markers.size() < 1200000)
        markers += "656E64";
    EXPECT_FALSE(extract_brush_record(markers));
    // A sound record followed by a megabyte of markers is still found.
    const std::string record = serialised_hex(fixed_settings());
    // substr(4) takes off the leading "0142", so what follows the record is end markers without a
    // second start.
    const auto found = extract_brush_record(record + markers.substr(4));
    ASSERT_TRUE(found);
    EXPECT_EQ(read_brush_record(*found).crop_right, 110);
    // And one whose thumbnail holds a megabyte of markers on byte boundaries.
    brush_settings s = fixed_settings();
    s.thumbnail_png = std::string(400000, '\0');
    // Each replacement has the length of what it replaces, so the size stays 400000: 133333 copies
    // of "end" and one zero byte left at the end.
    for (size_t i = 0; i + 3 <= s.thumbnail_png.size(); i += 3)
        s.thumbnail_png.replace(i, 3, "end");
    const auto inside = extract_brush_record(serialised_hex(s));
    ASSERT_TRUE(inside);
    EXPECT_EQ(read_brush_record(*inside).thumbnail_png, s.thumbnail_png);
}

TEST(brush_record, numbers_that_are_not_finite_give_the_untouched_brush_values)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct row {
        std::vector<float> stored; // black, white, midrange, photo scale
        float black, white, midrange, scale;
    };
    // Values that are not finite are replaced, not clamped: -inf as midrange gives 0.5, where
    // clamping would give 0. Finite values out of range are clamped: 2.0 as midrange gives 1, not
    // the default. The last row stores two floats, so midrange and scale are absent and keep their
    // defaults.
    const row rows[] = {
        {{nan, 0.75f, 0.25f, 2.0f}, 0.0f, 0.75f, 0.25f, 2.0f},
        {{0.25f, inf, -inf, nan}, 0.25f, 1.0f, 0.5f, 1.0f},
        {{-0.5f, 1.5f, 2.0f, -inf}, 0.0f, 1.0f, 1.0f, 1.0f}, // fractions held to 0..1
        {{nan, nan}, 0.0f, 1.0f, 0.5f, 1.0f},
    };
    for (const row& r : rows) {
        kiv::packet p = make_brush_record(fixed_settings());
        // The floats are set on the finished packet so that the raw values reach the reader
        // without passing through brush_settings.
        p.float_values = r.stored;
        const auto record = extract_brush_record(hex_encode(p.serialize(false)));
        ASSERT_TRUE(record);
        const brush_settings read = read_brush_record(*record);
        EXPECT_EQ(read.black, r.black);
        EXPECT_EQ(read.white, r.white);
        EXPECT_EQ(read.midrange, r.midrange);
        EXPECT_EQ(read.photo_scale, r.scale);
        // Written back, the record carries only finite numbers.
        for (float v : make_brush_record(read).float_values)
            EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(brush_record, crops_of_any_32_bit_edges_stay_inside_the_photo)
{
    const int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    struct row {
        int left, right, top, bottom, w, h;
        crop_rectangle expected;
    };
    // Width is right minus left, so 10 and 110 give 100. With a photo the edges are first held to
    // 0..w-1 and 0..h-1: -1 and the largest int become 0 and 639. Without a photo nothing is held,
    // and the largest int minus -1 is 2147483648, which an int cannot hold but a double holds
    // exactly.
    const row rows[] = {
        {10, 110, 20, 80, 640, 480, {10, 20, 100, 60}},
        {-1, hi, lo, hi, 640, 480, {0, 0, 639, 479}},   // the damaged fixture's crop
        {hi, lo, hi, lo, 640, 480, {639, 479, -639, -479}}, // inverted: the refresh then takes the whole photo
        {-1, hi, lo, hi, 0, 0, {-1, double(lo), double(hi) + 1, double(hi) - lo}}, // no photo: exact, no overflow
    };
    for (const row& r : rows) {
        brush_settings s;
        s.crop_left = r.left;
        s.crop_right = r.right;
        s.crop_top = r.top;
        s.crop_bottom = r.bottom;
        const crop_rectangle c = record_crop(s, r.w, r.h);
        EXPECT_EQ(c.x, r.expected.x) << r.left << " " << r.w;
        EXPECT_EQ(c.y, r.expected.y) << r.top << " " << r.h;
        EXPECT_EQ(c.width, r.expected.width) << r.left << " " << r.w;
        EXPECT_EQ(c.height, r.expected.height) << r.top << " " << r.h;
    }
    // Edges are cut toward zero, so -3.7 gives -3 and not -4. Values beyond the int range stop at
    // its limits and NaN gives 0, because converting such a double to int directly is undefined in
    // C++.
    const struct {
        double edge;
        int stored;
    } edges[] = {{3.7, 3}, {-3.7, -3}, {1e300, hi}, {-1e300, lo}, {std::nan(""), 0}, {2147483647.9, hi}};
    for (const auto& e : edges)
        EXPECT_EQ(record_crop_edge(e.edge), e.stored) << e.edge;
}

TEST(brush_record, names_and_bounds)
{
    struct name_row {
        QString photo, brush, key;
    };
    // In each row the brush path is the key with ".brush" added. Just the last suffix of the file
    // name goes: "a.b.jpg" keeps "a.b", and the dot in the folder "/p.d" is left alone.
    const std::vector<name_row> names = {
        {"/p/IMG_0001.CR2", "/p/IMG_0001.brush", "/p/IMG_0001"},
        {"/p/a.b.jpg", "/p/a.b.brush", "/p/a.b"},
        {"/p.d/photo", "/p.d/photo.brush", "/p.d/photo"}, // never a file outside the folder
        {"/p/.hidden", "/p/.brush", "/p/"},
    };
    for (const name_row& n : names) {
        EXPECT_EQ(brush_file_path(n.photo), n.brush) << n.photo.toStdString();
        EXPECT_EQ(thumbnail_key(n.photo), n.key) << n.photo.toStdString();
    }
    struct bound_row {
        int w, h;
        QSize bound;
    };
    // The size is the largest of the photo's shape within 75 x 50, and small photos are scaled up
    // to it. For 400 x 1000 the height decides: 400 * 50 / 1000 = 20. For 4 x 3 the width 66.67 is
    // cut to 66.
    const std::vector<bound_row> bounds = {
        {400, 1000, QSize(20, 50)}, {1000, 400, QSize(75, 30)}, {1500, 1000, QSize(75, 50)},
        {30, 20, QSize(75, 50)},    {3, 1, QSize(75, 25)},      {4, 3, QSize(66, 50)},
    };
    for (const bound_row& b : bounds)
        EXPECT_EQ(brush_thumbnail_bound(b.w, b.h), b.bound) << b.w << "x" << b.h;
}

TEST(brush_record, polygon_text_skips_what_is_not_a_polygon)
{
    const std::string text = R"([{"white": true, "points": [[0.5, 0.5], [1, 2], ["a", 0.1], [0.25]]},
                                 {"points": [[0.1, 0.2], [0.3, 0.4, 0.9]]},
                                 {"white": true, "points": []},
                                 7, "x"])";
    const std::vector<polygon_item> polygons = polygons_from_json(text);
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_TRUE(polygons[0].add);
    // Of the four entries only [0.5, 0.5] counts. A writer that printed 1.0 as 1 would therefore
    // lose that point on reading.
    ASSERT_EQ(polygons[0].points.size(), 1u); // integers and short pairs are not points
    EXPECT_FALSE(polygons[1].add);
    // A third number in a point is ignored, and a missing "white" reads as false. The third object
    // has no points and gives no polygon at all.
    EXPECT_EQ(polygons[1].points.size(), 2u);
    EXPECT_TRUE(polygons_from_json("{}").empty());
    EXPECT_TRUE(polygons_from_json("").empty());
}

TEST(brush_record, a_brush_copy_never_replaces_another_photos_brush_file)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path();
    // The files are created empty, so the answers below can rest on names and existence alone.
    for (const char* name : {"IMG_1.jpg", "IMG_1.brush", "other.tif", "out.png"}) {
        QFile f(d + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct row {
        QString output, current;
        bool allowed;
    };
    // The third row is refused although other.brush does not exist: other.tif would use that name
    // for its own brush. In the fourth row out.png exists as well, but it is the output itself and
    // does not count as another photo.
    const std::vector<row> rows = {
        {d + "/IMG_1.png", d + "/IMG_1.jpg", false}, // the current photo's own brush file
        {d + "/IMG_1.png", d + "/other.tif", false}, // IMG_1.jpg's brush file
        {d + "/other.png", d + "/IMG_1.jpg", false}, // beside other.tif
        {d + "/out.png", d + "/IMG_1.jpg", true},    // the saved image's own copy
        {d + "/new.jpg", d + "/IMG_1.jpg", true},
    };
    for (const row& r : rows)
        EXPECT_EQ(brush_copy_allowed(r.output, r.current), r.allowed) << r.output.toStdString();
}
