#include "kiv/io/camera_raw_units.h"
#include "support/camera_tiff.h"
#include "support/dng_fixture.h"
#include "support/file_bytes.h"
#include "support/lossless_dng.h"
#include <QtEndian>
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using kiv_test::with_entry;

QByteArray zeroed(const QByteArray& whole, int n)
{
    return whole.left(whole.size() - n) + QByteArray(n, '\0');
}

QByteArray camera_tiff(bool tiled, bool short_counts, bool directory_last)
{
    kiv_test::camera_tiff_layout l;
    l.tiled = tiled;
    l.short_counts = short_counts;
    l.directory_last = directory_last;
    return kiv_test::write_camera_tiff(l);
}

void le(QByteArray& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char(v >> (8 * i)));
}

// A TIFF-shaped file of 64 directories, each naming a table of `strips`
// strips (SHORT places and counts, each strip a byte of the file): the same
// table in every directory, or, shifted, tables laid over each other.
QByteArray directories_naming_one_table(std::uint32_t strips, bool shifted)
{
    constexpr std::uint32_t directories = 64, entries = 2;
    const std::uint32_t tables_at = 8 + directories * (2 + 12 * entries + 4);
    const std::uint32_t table_bytes = 2 * (strips + directories); // room for every shift
    QByteArray file("II*\0", 4);
    le(file, 8, 4);
    for (std::uint32_t d = 0; d < directories; ++d) {
        const std::uint32_t shift = shifted ? 2 * d : 0;
        le(file, entries, 2);
        for (const std::uint32_t tag : {273u, 279u}) {
            le(file, tag, 2);
            le(file, 3, 2);
            le(file, strips, 4);
            le(file, tables_at + (tag == 279 ? table_bytes : 0) + shift, 4);
        }
        le(file, d + 1 < directories ? std::uint32_t(file.size()) + 4 : 0, 4);
    }
    for (std::uint32_t i = 0; i < strips + directories; ++i)
        le(file, 8 + i % 60000, 2); // places, inside the file
    for (std::uint32_t i = 0; i < strips + directories; ++i)
        le(file, 1, 2); // counts
    return file;
}

// Each case judged whole, or not whole with the reason given.
struct walk_case {
    const char* name;
    QByteArray bytes;
    bool whole;
};
void expect_judged(const std::vector<walk_case>& cases, const std::string& reason)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_EQ(kiv::camera_raw_units_whole(reinterpret_cast<const unsigned char*>(c.bytes.constData()),
                                              std::size_t(c.bytes.size()), why),
                  c.whole);
        EXPECT_EQ(why, c.whole ? "" : reason);
    }
}

} // namespace

// Where a camera file's strips and tiles lie against its end, and how its
// last JPEG-coded one ends: whole, cut short, or still zeros where a copy
// has not reached.
TEST(CameraRawUnits, TheLastUnitMustLieWholeInTheFileAndEndWithItsMarker)
{
    const QByteArray phone = kiv_test::file_bytes(kiv_test::phone_dng_path());
    ASSERT_GT(phone.size(), 12000);
    const QByteArray dslr = kiv_test::lossless_tiled_dng(128, 128);
    QByteArray olympus = zeroed(dslr, 256);
    olympus.replace(0, 4, QByteArray("IIRO", 4)); // Olympus' own TIFF header
    const std::vector<walk_case> cases = {
        {"phone", phone, true},
        {"phone, its directories whole, its tiles gone", phone.left(12000), false},
        {"phone, zeros appended", phone + QByteArray(64, '\0'), true},
        {"dslr", dslr, true},
        {"dslr, its last tile padded with zeros after its end marker",
         kiv_test::lossless_tiled_dng(128, 128, QByteArray(6, '\0')), true},
        {"dslr, its end marker zeros", zeroed(dslr, 2), false},
        {"dslr, its last 256 bytes zeros", zeroed(dslr, 256), false},
        {"dslr, one byte short", dslr.left(dslr.size() - 1), false},
        {"dslr under Olympus' header, its last 256 bytes zeros", olympus, false},
        {"no TIFF", QByteArray("RIFF") + QByteArray(400, '\0'), true},
        {"tiles, the directory after them", camera_tiff(true, false, true), true},
        {"tiles, the directory after them, cut in its values",
         camera_tiff(true, false, true).left(camera_tiff(true, false, true).size() - 1), false},
        {"strips counted in SHORTs", camera_tiff(false, true, false), true},
        {"strips counted in SHORTs, the directory after them", camera_tiff(false, true, true), true},
        {"strips counted in SHORTs, the last one short", camera_tiff(false, true, false).chopped(1), false},
    };
    expect_judged(cases, "The file ends before its picture does.");
}

// A small hostile file whose directories name a table of many strips over
// and over: the walk reads each table once and never more strips than the
// file could hold (two bytes of a table each), and refuses tables laid over
// each other to name more.
TEST(CameraRawUnits, TheStripsReadStayWithinWhatTheFileCanHold)
{
    constexpr std::uint32_t strips = 200000;
    const struct {
        const char* name;
        QByteArray bytes;
        bool whole;
    } cases[] = {
        {"one table named by 64 directories", directories_naming_one_table(strips, false), true},
        {"64 tables laid over each other", directories_naming_one_table(strips, true), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = kiv::read_camera_raw_units(reinterpret_cast<const unsigned char*>(c.bytes.constData()),
                                                      std::size_t(c.bytes.size()));
        EXPECT_TRUE(found.tiff);
        EXPECT_EQ(found.whole, c.whole) << found.why;
        EXPECT_EQ(found.why, c.whole ? "" : "Its header is damaged.");
        EXPECT_GE(found.units_read, c.whole ? strips : 0u);
        EXPECT_LE(found.units_read, std::uint64_t(c.bytes.size()) / 2);
    }
}

namespace {

// The first denominator of the values of that tag set to zero.
QByteArray over_zero(QByteArray file, int tag)
{
    const int directory = int(qFromLittleEndian<quint32>(file.constData() + 4));
    const int entries = qFromLittleEndian<quint16>(file.constData() + directory);
    for (int i = 0; i < entries; ++i) {
        const int e = directory + 2 + 12 * i;
        if (qFromLittleEndian<quint16>(file.constData() + e) == tag)
            file.replace(int(qFromLittleEndian<quint32>(file.constData() + e + 8)) + 4, 4, QByteArray(4, '\0'));
    }
    return file;
}

// The DNG with an active area of 8 rows and columns in from each edge, in
// the place of its last entry (its illuminant), and its bottom edge
// (zero_edge 0) or its right one (1) zeros; none: -1.
QByteArray active_area(const QByteArray& file, int zero_edge)
{
    QByteArray area;
    const int edges[4] = {8, 8, zero_edge == 0 ? 0 : 120, zero_edge == 1 ? 0 : 120};
    for (const int edge : edges)
        le(area, std::uint32_t(edge), 2);
    QByteArray entry;
    le(entry, 50829, 2);
    le(entry, 3, 2);
    le(entry, 4, 4);
    le(entry, std::uint32_t(file.size()), 4);
    const int directory = int(qFromLittleEndian<quint32>(file.constData() + 4));
    const int entries = qFromLittleEndian<quint16>(file.constData() + directory);
    QByteArray out = file;
    out.replace(directory + 2 + 12 * (entries - 1), 12, entry);
    return out + area;
}

// The DNG (of four tiles) with its last tile's place zeros.
QByteArray last_tile_in_the_header(QByteArray file)
{
    file.replace(int(kiv_test::entry_field(file, 324)) + 4 * 3, 4, QByteArray(4, '\0'));
    return file;
}

} // namespace

// What the zeros of a directory still being written leave, in a DNG: an
// entry of no type, values or a tile placed in the file's header (the
// tiles' table, or one tile's place in it), a colour
// matrix's or white balance's fraction over zero. Refused as its header
// damaged; the file as written is whole.
TEST(CameraRawUnits, ZerosTakingADirectorysEndDamageItsHeader)
{
    const QByteArray dng = camera_tiff(true, false, false);
    const std::vector<walk_case> cases = {
        {"as written", dng, true},
        {"an entry of no type", with_entry(dng, 50728, 2, 0, 2), false},
        {"the colour matrix's values placed in the header", with_entry(dng, 50721, 8, 0, 4), false},
        {"the maker's name placed in the header", with_entry(dng, 271, 8, 0, 4), false},
        {"the tiles' table placed in the header", with_entry(dng, 324, 8, 0, 4), false},
        {"the last tile placed in the header", last_tile_in_the_header(dng), false},
        {"the colour matrix over zero", over_zero(dng, 50721), false},
        {"the white balance over zero", over_zero(dng, 50728), false},
        {"an active area", active_area(dng, -1), true},
        {"an active area of no rows", active_area(dng, 0), false},
        {"an active area of no columns", active_area(dng, 1), false},
    };
    expect_judged(cases, "Its header is damaged.");
}

namespace {

// A hostile file of a megabyte: 63 directories of 512 colour matrices each,
// every one naming the same table of 81920 fractions.
QByteArray colour_matrices_over_one_table()
{
    constexpr std::uint32_t directories = 63, entries = 512, fractions = 81920;
    const std::uint32_t table_at = 8 + directories * (2 + 12 * entries + 4);
    QByteArray file("II*\0", 4);
    le(file, 8, 4);
    for (std::uint32_t d = 0; d < directories; ++d) {
        le(file, entries, 2);
        for (std::uint32_t e = 0; e < entries; ++e) {
            le(file, 50721, 2);
            le(file, 10, 2);
            le(file, fractions, 4);
            le(file, table_at, 4);
        }
        le(file, d + 1 < directories ? std::uint32_t(file.size()) + 4 : 0, 4);
    }
    for (std::uint32_t i = 0; i < fractions; ++i) {
        le(file, i % 7 + 1, 4);
        le(file, 10, 4);
    }
    return file;
}

} // namespace

// The colour fractions the walk reads are the ones LibRaw builds colours
// from, at most a 4 x 4 matrix's for each entry, whatever count a hostile
// file gives them: the walk's work follows the entries it reads.
TEST(CameraRawUnits, TheFractionsReadStayWithinWhatLibRawReads)
{
    const QByteArray hostile = colour_matrices_over_one_table();
    ASSERT_GT(hostile.size(), 1000000);
    const auto found = kiv::read_camera_raw_units(reinterpret_cast<const unsigned char*>(hostile.constData()),
                                                  std::size_t(hostile.size()));
    EXPECT_TRUE(found.tiff);
    EXPECT_TRUE(found.whole) << found.why;
    EXPECT_GT(found.fractions_read, 0u);
    EXPECT_LE(found.fractions_read, 63u * 512u * 16u);
}
