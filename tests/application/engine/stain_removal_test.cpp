#include "engine/stain_removal.h"
#include "support/keying_photo.h"
#include <QLineEdit>
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace kiv_test;

namespace {

// A key mask drawn from text rows: '#' opaque (255), '.' transparent (0),
// 'o' semi-transparent (100); the brush layer neutral.
struct mask_picture {
    int w = 0, h = 0;
    std::vector<uint8_t> key, brush;

    explicit mask_picture(const std::vector<std::string>& rows)
        : w(static_cast<int>(rows[0].size())), h(static_cast<int>(rows.size()))
    {
        for (const std::string& r : rows)
            for (char c : r)
                key.push_back(c == '#' ? 255 : c == 'o' ? 100 : 0);
        brush.assign(key.size(), 127);
    }
    stain_source source() const { return {key.data(), brush.data(), w, h}; }
};

// Both searches over the area and their combination, as the refresh does.
std::vector<uint8_t> verdicts(const mask_picture& m, int holes, int dust, QRect area = QRect())
{
    if (area.isNull())
        area = QRect(0, 0, m.w, m.h);
    std::vector<uint8_t> stain(m.key.size()), specks(m.key.size());
    stain_search(m.source(), stain.data(), area, holes, stain_kind::holes);
    stain_search(m.source(), specks.data(), area, dust, stain_kind::dust);
    combine_stain_verdicts(stain.data(), specks.data(), stain.size());
    return stain;
}

// The mask panel's own dust and hole fields, "0" in a fresh window.
struct stain_fields {
    QLineEdit &dust, &holes;
    explicit stain_fields(MainWindow& w) : dust(*w.remove_dust_edit), holes(*w.remove_holes_edit)
    {
        EXPECT_EQ(dust.text() + holes.text(), "00");
    }
};

} // namespace

TEST(stain_removal, holes_and_dust_by_size)
{
    // A 1-pixel hole in an opaque block, a 10-pixel island on the backdrop.
    const mask_picture m({
        "..............",
        ".#####........",
        ".##.##...###..",
        ".#####...####.",
        ".#####...###..",
        "..............",
    });
    struct row {
        int holes, dust;
        uint8_t hole_pixel, island_pixel, block_pixel;
    };
    const row rows[] = {
        {2, 0, 255, 127, 127},  // the hole (1 pixel < 2) is filled
        {1, 0, 127, 127, 127},  // a count below 1 is impossible: never filled
        {0, 10, 127, 127, 127}, // the island of 10 is not below 10
        {0, 11, 127, 0, 127},   // but below 11; the block of 23 stays
        {2, 24, 255, 0, 0},     // both, the block of 19 too
    };
    for (const row& r : rows) {
        const std::vector<uint8_t> v = verdicts(m, r.holes, r.dust);
        EXPECT_EQ(v[2 * 14 + 3], r.hole_pixel) << r.holes << " " << r.dust;
        EXPECT_EQ(v[3 * 14 + 10], r.island_pixel) << r.holes << " " << r.dust;
        EXPECT_EQ(v[1 * 14 + 1], r.block_pixel) << r.holes << " " << r.dust;
        EXPECT_EQ(v[0], 127);
    }
}

TEST(stain_removal, a_hole_inside_dust_combines_to_128)
{
    // A ring of 8 opaque pixels around one semi-transparent pixel: the centre
    // is a hole (255) and the whole island dust (0).
    const mask_picture m({
        ".....",
        ".###.",
        ".#o#.",
        ".###.",
        ".....",
    });
    const std::vector<uint8_t> v = verdicts(m, 2, 10);
    EXPECT_EQ(v[2 * 5 + 2], 128);
    for (int i : {6, 7, 8, 11, 13, 16, 17, 18})
        EXPECT_EQ(v[static_cast<size_t>(i)], 0) << i;
    EXPECT_EQ(v[0], 127);
}

TEST(stain_removal, the_brush_decides_what_blocks)
{
    // An opaque brush (255) makes a transparent pixel solid; a clearing one
    // (0) makes an opaque pixel clear.
    mask_picture m({
        "#####",
        "#...#",
        "#####",
    });
    m.brush[1 * 5 + 2] = 255; // splits the 3-pixel hole into two of 1
    std::vector<uint8_t> v = verdicts(m, 2, 0);
    EXPECT_EQ(v[1 * 5 + 1], 255);
    EXPECT_EQ(v[1 * 5 + 2], 127);
    EXPECT_EQ(v[1 * 5 + 3], 255);
}

TEST(stain_removal, markers_outside_a_limited_area_are_neutral)
{
    const mask_picture m({
        "..........",
        ".#........",
        "......#...",
        "..........",
    });
    // Only the first speck lies in the area; everything no group reached is
    // neutral, never 131.
    const std::vector<uint8_t> v = verdicts(m, 2, 5, QRect(QPoint(0, 0), QPoint(2, 1)));
    EXPECT_EQ(v[1 * 10 + 1], 0);
    EXPECT_EQ(v[2 * 10 + 6], 127);
    for (size_t i = 0; i < v.size(); ++i) {
        if (i != 11) {
            ASSERT_EQ(v[i], 127) << i;
        }
    }
}

TEST(stain_removal, verdicts_combined_over_the_layer_tell_where_they_changed)
{
    // Rows of a layer combined over its old verdicts: the bytes of the plain
    // combination, and exactly the box where they differ from the old ones,
    // across rows wider than the pieces the rows are combined in.
    struct row {
        int width, height, first_row, rows;
        std::vector<QPoint> changed; // old verdicts that differ from the new
        QRect box;
    };
    const row rows[] = {
        {13, 5, 0, 5, {}, QRect()},
        {13, 5, 0, 5, {{4, 1}, {9, 3}, {0, 2}}, QRect(QPoint(0, 1), QPoint(9, 3))},
        {13, 5, 2, 2, {{4, 1}, {9, 3}, {12, 2}}, QRect(QPoint(9, 2), QPoint(12, 3))}, // row 1 lies outside
        {4099, 3, 0, 3, {{4097, 0}, {4095, 2}}, QRect(QPoint(4095, 0), QPoint(4097, 2))},
        {9000, 2, 0, 2, {{100, 1}, {8999, 1}}, QRect(QPoint(100, 1), QPoint(8999, 1))},
    };
    std::mt19937 rng(3);
    const uint8_t hole_values[] = {127, 255, 129};
    const uint8_t dust_values[] = {127, 0, 129};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.width << " x " << r.height << " rows " << r.first_row << " +" << r.rows);
        const size_t n = static_cast<size_t>(r.width) * static_cast<size_t>(r.height);
        std::vector<uint8_t> holes(n), dust(n);
        for (size_t i = 0; i < n; ++i) {
            holes[i] = hole_values[rng() % 3];
            dust[i] = dust_values[rng() % 3];
        }
        std::vector<uint8_t> combined = holes;
        combine_stain_verdicts(combined.data(), dust.data(), n);
        std::vector<uint8_t> layer = combined;
        for (const QPoint& p : r.changed) {
            uint8_t& v = layer[static_cast<size_t>(p.y()) * static_cast<size_t>(r.width) + static_cast<size_t>(p.x())];
            v = static_cast<uint8_t>(v == 127 ? 0 : 127);
        }
        std::vector<uint8_t> expected = layer;
        const size_t first = static_cast<size_t>(r.first_row) * static_cast<size_t>(r.width);
        std::copy(combined.begin() + static_cast<std::ptrdiff_t>(first),
                  combined.begin() + static_cast<std::ptrdiff_t>(first + static_cast<size_t>(r.rows) * static_cast<size_t>(r.width)),
                  expected.begin() + static_cast<std::ptrdiff_t>(first));
        const QRect box = combine_stain_verdicts_over(layer.data(), holes.data(), dust.data(), r.width, r.first_row, r.rows);
        EXPECT_EQ(box, r.box);
        EXPECT_EQ(layer, expected);
    }
}

TEST(stain_removal, a_stroke_that_joins_an_island_to_the_subject_keeps_it_far_from_the_stroke)
{
    // A small island with a bridge that stops short of the subject is dust;
    // a stroke that paints the gap joins it to the subject, which keeps it,
    // far outside the stroke's area. The stroke's refresh must show what a
    // whole refresh shows there too.
    MainWindow window;
    stain_fields f(window);
    f.dust.setText("40");
    load_photo(window, make_photo(80, 40, [](int x, int y) {
                   const bool block = QRect(5, 10, 20, 20).contains(x, y);
                   const bool bridge = y == 20 && ((x >= 25 && x < 30) || (x >= 33 && x < 60));
                   const bool island = QRect(60, 19, 3, 3).contains(x, y);
                   return block || bridge || island ? subject_grey : backdrop_green;
               }));
    window.engine().view_mode = 1;
    window.engine().update_images();
    ASSERT_EQ(key_at(window, 61, 20), 0); // 27 + 9 pixels: dust

    const QRect stroke(QPoint(30, 18), QPoint(32, 22));
    for (int y = stroke.top(); y <= stroke.bottom(); ++y)
        std::memset(window.engine().brush_layer.row(y) + stroke.left(), 255, static_cast<size_t>(stroke.width()));
    auto request = window.engine().default_update_request();
    request->area = stroke;
    window.engine().update_images(std::move(request));
    EXPECT_EQ(key_at(window, 61, 20), 255); // joined to the subject
    const std::vector<unsigned char> mask = bytes_of(window.engine().key_mask);
    const std::vector<uint32_t> preview = pixels_of(window.engine().preview);
    window.engine().update_images();
    EXPECT_EQ(mask, bytes_of(window.engine().key_mask));
    EXPECT_EQ(preview, pixels_of(window.engine().preview));
}

TEST(stain_removal, window_fills_the_stain_layer_and_the_merge_applies_it)
{
    MainWindow window;
    stain_fields f(window);
    f.holes.setText("2");
    // Grey subject with one green (transparent) pixel inside it.
    load_photo(window, make_photo(12, 10, [](int x, int y) {
                   return QRect(2, 2, 8, 6).contains(x, y) && !(x == 5 && y == 4) ? subject_grey : backdrop_green;
               }));
    window.engine().update_images();
    EXPECT_EQ(window.engine().stain_mask.data[4 * 12 + 5], 255);
    EXPECT_EQ(key_at(window, 5, 4), 255); // opaque after the merge
    EXPECT_EQ(key_at(window, 0, 0), 0);

    // Texts that switch the step off leave every verdict neutral.
    for (const char* holes : {"2.5", "abc", ""}) {
        f.holes.setText(holes);
        f.dust.setText("5");
        window.engine().update_images();
        for (size_t i = 0; i < window.engine().stain_mask.byte_count(); ++i)
            ASSERT_EQ(window.engine().stain_mask.data[i], 127) << holes;
        EXPECT_EQ(key_at(window, 5, 4), 0) << holes;
    }
    f.holes.setText("0");
    f.dust.setText("0");
    window.engine().update_images();
    for (size_t i = 0; i < window.engine().stain_mask.byte_count(); ++i)
        ASSERT_EQ(window.engine().stain_mask.data[i], 127);
}
