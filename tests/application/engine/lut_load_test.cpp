// Loading a look into the window's tables: reader by ending, no second read of
// an unchanged file, and an error text that leaves the previous look in place.
#include "engine/lut_full.h"
#include "engine/lut_load.h"
#include "lut_test_support.h"
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A 2-point ".cube" that maps every colour to one grey.
std::string flat_cube(double grey)
{
    std::string text = "LUT_3D_SIZE 2\n";
    for (int i = 0; i < 8; ++i)
        text += std::to_string(grey) + " " + std::to_string(grey) + " " + std::to_string(grey) + "\n";
    return text;
}

void set_time(const QString& path, const QDateTime& time)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
}

class lut_load : public ::testing::Test {
protected:
    QTemporaryDir dir;
    kiv::lut_source source;
    kiv::lut_rgba_variable lut = kiv::lut_rgba_variable::identity(17);
    kiv::lut_words full;
    QString error; // the reader's text of the last failed load

    void SetUp() override { kiv::calc_lut_full(lut, full); }
    kiv::lut_load_result load(const QString& path) { return kiv::load_lut(path, source, lut, full, &error); }
};

TEST_F(lut_load, an_unchanged_file_is_read_once_and_a_newer_one_again)
{
    const QString path = dir.filePath("grey.cube");
    write_text_file(path, flat_cube(0.5));
    const QDateTime t0 = QDateTime::currentDateTime().addSecs(-100);
    set_time(path, t0);

    EXPECT_EQ(load(path), kiv::lut_load_result::loaded);
    EXPECT_EQ(source.path, path);
    EXPECT_EQ(full[0x123456], 0xFF808080u);

    // Same path, same time: not read, even though the content changed.
    write_text_file(path, flat_cube(1.0));
    set_time(path, t0);
    EXPECT_EQ(load(path), kiv::lut_load_result::unchanged);
    EXPECT_EQ(full[0x123456], 0xFF808080u);

    set_time(path, t0.addSecs(10));
    EXPECT_EQ(load(path), kiv::lut_load_result::loaded);
    EXPECT_EQ(full[0x123456], 0xFFFFFFFFu);
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(lut_load, the_first_call_takes_the_time_of_the_file_in_the_path_field)
{
    const QString path = dir.filePath("start.cube");
    write_text_file(path, flat_cube(0.5));
    source.path = path; // restored from the settings; its file was read before
    EXPECT_EQ(load(path), kiv::lut_load_result::unchanged);
    EXPECT_EQ(full[0x123456], 0xFF123456u);
    EXPECT_EQ(load(dir.filePath("missing.cube")), kiv::lut_load_result::unchanged);
    EXPECT_EQ(load(""), kiv::lut_load_result::unchanged);
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(lut_load, readers_are_chosen_by_the_exact_ending)
{
    const QString cube = dir.filePath("a.cube");
    write_text_file(cube, flat_cube(0.5));
    kiv::lut_rgba_variable small = kiv::lut_rgba_variable::identity(2);
    small.values[0] = kiv::lut_entry{1.f, 0.f, 0.f, 1.f};
    const QString kivlut = dir.filePath("a.kivlut");
    ASSERT_TRUE(small.save_as_kivlut(kivlut, "n", "p", "a"));
    // A ".CUBE" in capitals goes to the ".3dl" reader, which finds no lattice in it.
    const QString upper = dir.filePath("b.CUBE");
    write_text_file(upper, flat_cube(0.5));

    EXPECT_EQ(load(cube), kiv::lut_load_result::loaded);
    EXPECT_EQ(lut.edge_length, 2);
    EXPECT_EQ(load(kivlut), kiv::lut_load_result::loaded);
    EXPECT_EQ(full[0], 0xFF0000FFu);
    EXPECT_EQ(load(upper), kiv::lut_load_result::failed);
    EXPECT_EQ(error, "ERROR while loading 3DL LUT: Less values than needed.");
}

TEST_F(lut_load, a_damaged_file_gives_the_readers_text_and_keeps_the_previous_look)
{
    const QString good = dir.filePath("good.cube");
    write_text_file(good, flat_cube(0.5));
    ASSERT_EQ(load(good), kiv::lut_load_result::loaded);
    const kiv::lut_source before = source;

    const QString bad = dir.filePath("bad.cube");
    write_text_file(bad, "LUT_3D_SIZE 2\n0 0 0\n");
    EXPECT_EQ(load(bad), kiv::lut_load_result::failed);
    EXPECT_EQ(error, "ERROR while loading CUBE LUT: Less values than dimension^3 are not supported.");
    EXPECT_EQ(source.path, before.path);
    EXPECT_EQ(source.modified, before.modified);
    EXPECT_EQ(lut.edge_length, 2);
    EXPECT_EQ(full[0x123456], 0xFF808080u);

    // Mended, the same file loads.
    write_text_file(bad, flat_cube(1.0));
    EXPECT_EQ(load(bad), kiv::lut_load_result::loaded);
    EXPECT_EQ(full[0x123456], 0xFFFFFFFFu);
}

} // namespace
