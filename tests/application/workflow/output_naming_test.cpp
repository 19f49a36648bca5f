/*
 * Checks how the path of a saved picture is built up: folder, photo name without its last
 * extension and postfix form a stem, composing adds a part for the background, and each format
 * then adds its extension. Most tests go through stem_of, which drives the workflow of one shared
 * window, and written_names, which runs a tiny composition on the stem. The rest cover which
 * postfixes are refused, which folder a save ends up in and the caption for the output size.
 */
#include "engine/compose.h"
#include "window/main_window.h"
#include "workflow/output_naming.h"
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The stem the window shows for a photo, an output folder and a postfix.
QString stem_of(const QString& photo, const QString& folder, const QVariant& postfix = QVariant())
{
    // One window for every row: making one is slow (its colour tables).
    static MainWindow& window = *new MainWindow;
    // Starts from an unset postfix, so a call without one gets the default "_mv" whatever was
    // stored before.
    window.settings.remove("settings_file_postfix");
    // An empty string is still a valid QVariant, so "" is stored and means no postfix at all,
    // while a default QVariant leaves the setting unset.
    if (postfix.isValid())
        window.settings.setValue("settings_file_postfix", postfix);
    // Photo, folder and setting must all be in place before set_output_filename, which derives the
    // stem from them; the text is read only after that.
    window.workflow().photo_path = photo;
    window.workflow().save_folder = folder;
    window.workflow().set_output_filename();
    window.settings.remove("settings_file_postfix");
    return window.workflow().output_stem_text();
}

// The names a save writes for a stem: the background part from the
// composition, then one name per format.
std::vector<QString> written_names(const QString& stem, int background_type, const QString& background_path,
                                   const std::vector<QString>& formats)
{
    // The state holds bare pointers to these local images, so they have to outlive the
    // compose_output call.
    keying_members::image_qt composite(8, 6, kiv::pixel_argb(0xff808080u));
    keying_members::image_photo working(8, 6, true);
    keying_members::image_photo background(8, 6, true);
    compose_state state;
    state.background_type = background_type;
    state.working_photo = &working;
    state.subject_box = QRect(0, 0, 8, 6);
    state.crop_rect = QRectF(0, 0, 8, 6);
    state.photo_width = 8;
    state.background = &background;
    state.background_work_size = QSize(8, 6);
    state.background_path = background_path;
    keying_members::image_photo output;
    // compose_output extends this copy in place with the background part; the stem passed in stays
    // as it was.
    QString name = stem;
    const compose_result r = compose_output(output, name, composite, state);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    std::vector<QString> names;
    for (const QString& format : formats)
        names.push_back(output_file_name(name, format));
    return names;
}

} // namespace

TEST(output_naming, stems)
{
    const QString pictures = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    // Only the last extension goes, so "a.b.c.tif" gives "a.b.c". The photo "/" is a path with an
    // empty file name: unlike an empty path it still gets the postfix, hence "/_mv".
    const struct {
        const char* photo;
        const char* folder;
        const char* expected;
    } table[] = {
        {"/shoot/IMG_0001.CR2", "/out/", "/out/IMG_0001_mv"},
        {"/shoot/IMG_0001.CR2", "/Users/x/Pictures", "/Users/x/Pictures/IMG_0001_mv"}, // the folder itself
        {"/shoot/IMG_0001.CR2", "/out//deep/../", "/out/IMG_0001_mv"},                 // one trailing "/"
        {"/shoot/a.b.c.tif", "/out/", "/out/a.b.c_mv"},
        {"/shoot/scan", "/out/", "/out/scan_mv"},
        {"/shoot/.hidden.jpg", "/out/", "/out/.hidden_mv"},
        {"", "/out/", "/out/"}, // no photo: the folder alone
        {"/", "/", "/_mv"},
    };
    for (const auto& row : table)
        EXPECT_EQ(stem_of(row.photo, row.folder), row.expected) << row.photo << " in " << row.folder;
    // No folder chosen: the pictures folder, as the settings default says.
    EXPECT_EQ(stem_of("/shoot/a.jpg", ""), pictures + "/a_mv");
    // A stored postfix replaces "_mv" and is not added after it.
    EXPECT_EQ(stem_of("/shoot/a.jpg", "/out/", "-final"), "/out/a-final");
    EXPECT_EQ(stem_of("/shoot/a.jpg", "/out/", ""), "/out/a");
}

TEST(output_naming, written_files_carry_the_background_part_and_one_extension_per_format)
{
    const QString stem = stem_of("/shoot/IMG_0001.CR2", "/out/");
    ASSERT_EQ(stem, "/out/IMG_0001_mv");
    const struct {
        int background_type;
        const char* background_path;
        std::vector<QString> formats;
        std::vector<QString> expected;
    } table[] = {
        {1, "", {"png", "jpg"}, {"/out/IMG_0001_mv_white_background.png", "/out/IMG_0001_mv_white_background.jpg"}},
        {2, "", {"tif", "bmp"}, {"/out/IMG_0001_mv_black_background.tif", "/out/IMG_0001_mv_black_background.bmp"}},
        {0,
         "",
         {"png", "jpg", "bmp"},
         {"/out/IMG_0001_mv_transparent_background.png", "/out/IMG_0001_mv.jpg", "/out/IMG_0001_mv.bmp"}},
        {3, "/bg/beach.day.jpg", {"png"}, {"/out/IMG_0001_mv_beach.day.png"}},
    };
    // Type 3 takes its part from the background file's own name: "/bg/beach.day.jpg" adds
    // "_beach.day". For type 0 the "_transparent_background" part stays on png but is dropped for
    // jpg and bmp.
    for (const auto& row : table)
        EXPECT_EQ(written_names(stem, row.background_type, row.background_path, row.formats), row.expected)
            << "background type " << row.background_type;
    // A folder named with the part keeps its name; only the file loses it.
    EXPECT_EQ(output_file_name("/x_transparent_background/a_mv_transparent_background", "jpg"),
              "/x_transparent_background/a_mv.jpg");
}

TEST(output_naming, hostile_postfixes_are_refused_and_never_lead_out_of_the_folder)
{
    // Separators, control characters and two dots in a row are refused, even inside a name as in
    // "_..x"; spaces and accented letters pass.
    const struct {
        const char* postfix;
        bool refused;
    } table[] = {
        {"_mv", false},          {"", false},           {"-final v2", false},   {"_\xc3\xa9t\xc3\xa9", false},
        {"/../../etc/x", true},  {"/sub", true},        {"..", true},           {"_..x", true},
        {"_a\nb", true},         {"_a\rb", true},       {"_a\tb", true},        {"_\x1b[31m", true},
        {"_a\xe2\x80\xa8", true}, // line separator
    };
    for (const auto& row : table) {
        const QString postfix = QString::fromUtf8(row.postfix);
        EXPECT_EQ(!output_postfix_problem(postfix).isEmpty(), row.refused) << row.postfix;
        // Refused postfixes are stored in the settings as well, so the fallback is tested where
        // the stem is built and not just in the check.
        const QString stem = stem_of("/shoot/a.jpg", "/out/", postfix);
        EXPECT_TRUE(lies_in_folder(stem, "/out/")) << stem.toStdString();
        // A refused postfix falls back to the default one.
        EXPECT_EQ(stem, row.refused ? "/out/a_mv" : "/out/a" + postfix) << row.postfix;
    }
    EXPECT_FALSE(output_postfix_problem("/").isEmpty());
    // "/out/." is the folder itself and "/out/../a" resolves to "/a", so neither counts as lying
    // inside. The folder may be given with or without its final "/".
    EXPECT_FALSE(lies_in_folder("/out/.", "/out/"));
    EXPECT_FALSE(lies_in_folder("/out/../a", "/out/"));
    EXPECT_TRUE(lies_in_folder("/out/a_mv", "/out"));
}

TEST(output_naming, saving_beside_the_photos_goes_to_their_output_folder)
{
    QTemporaryDir dir;
    const QString shoot = dir.path() + "/shoot/";
    ASSERT_TRUE(QDir().mkpath(shoot));
    MainWindow window;
    window.workflow().photo_path = shoot + "IMG_0001.CR2";
    // Lacks the final "/" that the photo's folder has, so the two must be recognised as the same
    // folder despite the different spelling.
    window.workflow().save_folder = dir.path() + "/shoot";
    ASSERT_TRUE(window.workflow().prepare_output_folder());
    EXPECT_EQ(window.workflow().save_folder, shoot + "output/");
    EXPECT_TRUE(QFileInfo(shoot + "output").isDir());
    // The stem already follows the new folder here, with no call to set_output_filename in
    // between.
    EXPECT_EQ(window.workflow().output_stem_text(), shoot + "output/IMG_0001_mv");
    // Later saves of the same folder's photos stay there.
    ASSERT_TRUE(window.workflow().prepare_output_folder());
    // A second call must not nest another level, as in "output/output/".
    EXPECT_EQ(window.workflow().save_folder, shoot + "output/");

    // Another folder is made with its parents and used as it is.
    window.workflow().save_folder = dir.path() + "/out/deep";
    ASSERT_TRUE(window.workflow().prepare_output_folder());
    EXPECT_EQ(window.workflow().save_folder, dir.path() + "/out/deep/");
    EXPECT_EQ(window.workflow().output_stem_text(), dir.path() + "/out/deep/IMG_0001_mv");
    // A folder that cannot be made is reported.
    QFile blocker(dir.path() + "/file");
    // A plain file stands where a parent folder would be needed, so "file/sub" cannot be created.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    window.workflow().save_folder = dir.path() + "/file/sub";
    EXPECT_FALSE(window.workflow().prepare_output_folder());
}

TEST(output_naming, caption_names_the_output_size_and_its_aspect_ratio)
{
    // The ratio is reduced by the greatest common divisor: 6000 and 4000 share 2000, which gives
    // 3:2. With 0x0 there is no ratio, and the caption leaves out the whole bracket.
    EXPECT_EQ(keep_original_size_caption(6000, 4000), "Keep original size (6000x4000 - aspect ratio: 3:2)");
    EXPECT_EQ(keep_original_size_caption(1001, 1), "Keep original size (1001x1 - aspect ratio: 1001:1)");
    EXPECT_EQ(keep_original_size_caption(0, 0), "Keep original size");
}
