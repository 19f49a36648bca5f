/*
 * Checks which files of a folder are listed as photos, in what order, and which photo a step
 * forward or back reaches. The first three tests put real files into temporary folders, which
 * QTemporaryDir removes again, and look at the set of full paths that comes back. The neighbour
 * test needs no disk: it runs on sets written out by hand. The tests share no state, so they can
 * run in any order.
 */
#include "kiv/io/file_patterns.h"
#include "workflow/folder_listing.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes a one-byte file. A failed ASSERT_TRUE in here leaves only this helper: the failure is
// recorded, but the calling test runs on.
void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("x");
}

// Keeps the order of the set, so a comparison with the result checks the sorting as well as the
// names.
std::vector<QString> names_of(const std::set<QString>& listing)
{
    std::vector<QString> names;
    for (const QString& path : listing)
        names.push_back(path.mid(path.lastIndexOf('/') + 1));
    return names;
}

} // namespace

TEST(folder_listing, every_picture_pattern_is_listed_in_lower_and_upper_case)
{
    const QStringList& patterns = kiv::freeimage_file_extensions::filter_normal();
    ASSERT_EQ(patterns.size(), 48);
    EXPECT_EQ(patterns.first(), "*.png");
    EXPECT_EQ(patterns.last(), "*.xpm");
    EXPECT_FALSE(patterns.contains("*.cr2"));
    QTemporaryDir dir;
    for (const QString& pattern : patterns) {
        // Drops the leading "*.", so "*.png" gives "png".
        const QString ext = pattern.mid(2);
        touch(dir.path() + "/lower_" + ext + "." + ext);
        // The differing prefixes keep the pair apart even on a file system that ignores case.
        touch(dir.path() + "/UPPER_" + ext + "." + ext.toUpper());
    }
    const std::set<QString> listing = photo_folder_listing(dir.path() + "/");
    for (const QString& pattern : patterns) {
        const QString ext = pattern.mid(2);
        EXPECT_TRUE(listing.count(dir.path() + "/lower_" + ext + "." + ext)) << ext.toStdString();
        EXPECT_TRUE(listing.count(dir.path() + "/UPPER_" + ext + "." + ext.toUpper())) << ext.toStdString();
    }
    // 48 patterns with two files each make 96; a pattern given twice would write the same two
    // files again and leave fewer.
    EXPECT_EQ(listing.size(), 96u);
}

TEST(folder_listing, decoys_stay_out_of_the_listing)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString d = dir.path() + "/";
    touch(d + "IMG_0001.JPG");
    touch(d + "shot.png");
    // Decoys: hidden files, links (to outside and inside), brush files,
    // camera RAW siblings, other types, a folder and a pipe named like photos.
    touch(d + ".hidden.jpg");
    touch(d + "IMG_0001.brush");
    touch(d + "B.BRUSH");
    touch(d + "shot.png.brush");
    touch(d + "IMG_0001.CR2");
    touch(d + "IMG_0001.dng");
    touch(d + "notes.txt");
    touch(d + "jpg");
    touch(elsewhere.path() + "/outside.jpg");
    ASSERT_TRUE(QFile::link(elsewhere.path() + "/outside.jpg", d + "outside_link.jpg"));
    ASSERT_TRUE(QFile::link(d + "shot.png", d + "inside_link.png"));
    // The target is never created, so this link points at nothing.
    ASSERT_TRUE(QFile::link(d + "missing.jpg", d + "dangling.jpg"));
    ASSERT_TRUE(QDir(d).mkdir("folder.jpg"));
    ASSERT_EQ(mkfifo(QFile::encodeName(d + "pipe.jpg").constData(), 0600), 0);

    const std::set<QString> listing = photo_folder_listing(d);
    EXPECT_EQ(names_of(listing), (std::vector<QString>{"IMG_0001.JPG", "shot.png"}));

    // None of these four files exists on disk, so the filter has only their names to go by. The
    // suffix counts in any mix of case, while "brush" without a dot stays.
    QFileInfoList entries{QFileInfo(d + "a.brush"), QFileInfo(d + "b.BrUsH"), QFileInfo(d + "c.jpg"),
                          QFileInfo(d + "brush")};
    filter_out_brush_entries(entries);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].fileName(), "c.jpg");
    EXPECT_EQ(entries[1].fileName(), "brush");
}

TEST(folder_listing, order_is_by_utf16_code_units_and_a_missing_folder_lists_nothing)
{
    QTemporaryDir dir;
    for (const char* name : {"img9.jpg", "img10.jpg", "a.jpg", "B.jpg", "1.png", "Z.PNG", "\xc3\xa9t\xc3\xa9.jpg"})
        touch(dir.path() + "/" + QString::fromUtf8(name));
    const std::set<QString> listing = photo_folder_listing(dir.path());
    // By code unit '1' < 'B' < 'Z' < 'a' < 'i' < U+00E9. "img10" precedes "img9" because '1'
    // (0x31) is below '9' (0x39): digits are not read as numbers.
    EXPECT_EQ(names_of(listing), (std::vector<QString>{"1.png", "B.jpg", "Z.PNG", "a.jpg", "img10.jpg", "img9.jpg",
                                                       QString::fromUtf8("\xc3\xa9t\xc3\xa9.jpg")}));
    // The folder was passed without a closing slash here, and the paths still have one between
    // folder and name.
    EXPECT_EQ(*listing.begin(), dir.path() + "/1.png");
    EXPECT_TRUE(photo_folder_listing(dir.path() + "/gone/").empty());
    EXPECT_TRUE(photo_folder_listing(QString()).empty());
}

TEST(folder_listing, neighbours_wrap_at_both_ends)
{
    const std::set<QString> abc{"/f/a.jpg", "/f/b.jpg", "/f/c.jpg"};
    const std::set<QString> one{"/f/a.jpg"};
    const struct {
        const std::set<QString>* listing;
        const char* current;
        bool previous;
        const char* expected;
    } table[] = {
        {&abc, "/f/a.jpg", false, "/f/b.jpg"},
        {&abc, "/f/c.jpg", false, "/f/a.jpg"}, // wraps forward
        {&abc, "/f/a.jpg", true, "/f/c.jpg"},  // wraps back
        {&abc, "/f/b.jpg", true, "/f/a.jpg"},
        {&abc, "/f/x.cr2", true, "/f/c.jpg"},  // not listed: back takes the last
        {&abc, "/f/x.cr2", false, "/f/a.jpg"}, // and forward the first
        {&abc, "/f//b.jpg", false, "/f/a.jpg"}, // written differently counts as not listed
        {&one, "/f/a.jpg", false, "/f/a.jpg"},
        {&one, "/f/a.jpg", true, "/f/a.jpg"},
    };
    for (const auto& row : table)
        EXPECT_EQ(listing_neighbour(*row.listing, row.current, row.previous), row.expected)
            << row.current << (row.previous ? " back" : " forward");
    // With no photo to wrap to, the answer is an empty string.
    EXPECT_TRUE(listing_neighbour({}, "/f/a.jpg", false).isEmpty());
}
