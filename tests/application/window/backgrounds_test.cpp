/*
 * Checks how a background picture is placed behind a photo, loaded, refused and stepped through.
 * The first test feeds sizes straight to fit_photo_to_background; the others write small PNGs into
 * a temporary folder and drive a real MainWindow through load_background, background_next and
 * background_previous. Results are read back from the engine's background, the path field, the
 * main item's shift and the stored settings, which have to agree on which picture is current.
 */
#include "support/keying_photo.h"
#include "support/message_box_recorder.h"
#include "window/kiv_graphics_view.h"
#include "window/main_window.h"
#include "window/scene_image.h"
#include "window/background_fit.h"
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A failed save marks the test as failed but the path is still returned, since gtest's ASSERT
// macros can't be used in a function that returns a value.
QString write_picture(const QTemporaryDir& dir, const QString& name, int w, int h, QColor colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
}

// The window's constructor builds the views and the background panel with
// its path field.
struct background_window {
    // The body runs after the members are built, so the settings are emptied once the window
    // exists, not before its construction.
    background_window() { QSettings().clear(); }
    MainWindow window;
    // Bound through window, so it must stay declared after it.
    QLineEdit& path_edit = *window.background_path_edit;
};

} // namespace

TEST(backgrounds, fitting_the_photo_into_the_background)
{
    // The expected scale is the fitted photo's width as a share of the background's, at most 1.
    // For 100x200 on 400x400 it is (100 * 400) / (400 * 200) = 0.5, and the half left free puts
    // the photo (400 - 200) / 2 = 100 pixels across.
    const struct {
        int pw, ph, bw, bh;
        float scale;
        QPoint shift;
    } cases[] = {
        {200, 100, 400, 400, 1.0f, {0, 100}},       // wide photo on a square: a quarter of bh down
        {100, 200, 400, 400, 0.5f, {100, 0}},       // tall photo: scaled to the height, centred across
        {300, 200, 300, 200, 1.0f, {0, 0}},         // same shape
        {100, 300, 600, 300, 1.0f / 6.0f, {250, 0}}, // (pw bh) / (bw ph)
        {0, 100, 400, 400, 1.0f, {0, 0}},           // nothing to fit
    };
    for (const auto& c : cases) {
        const background_fit fit = fit_photo_to_background(c.pw, c.ph, c.bw, c.bh);
        EXPECT_FLOAT_EQ(fit.scale, c.scale) << c.pw << "x" << c.ph << " on " << c.bw << "x" << c.bh;
        EXPECT_EQ(fit.shift, c.shift) << c.pw << "x" << c.ph << " on " << c.bw << "x" << c.bh;
    }
}

TEST(backgrounds, load_fits_the_photo_and_reuses_the_same_path)
{
    background_window b;
    MainWindow& w = b.window;
    QTemporaryDir dir;
    kiv_test::load_photo(w, kiv_test::subject_photo(200, 100, QRect(50, 20, 100, 60)));
    w.engine().update_images();
    const QString path = write_picture(dir, "square.png", 400, 400, Qt::blue);
    w.engine().view_mode = 1;
    w.load_background(path, true, true);
    EXPECT_EQ(w.engine().view_mode, 3);
    // The header shows the composite view's button checked.
    ASSERT_TRUE(w.view_mode_button[3]);
    EXPECT_TRUE(w.view_mode_button[3]->isChecked());
    EXPECT_EQ(b.path_edit.text(), path);
    EXPECT_EQ(w.engine().background.width(), 400);
    EXPECT_TRUE(w.engine().background_changed);
    EXPECT_EQ(w.main_item->photo_shift, QPoint(0, 100));
    EXPECT_EQ(w.main_item->painted_shift, QPoint(0, 100));
    EXPECT_EQ(w.settings.value("settings_file_last_background").toString(), path);
    EXPECT_EQ(w.settings.value("path_background").toString(), dir.path() + "/");

    // The same path again: not decoded again (the file may even be gone).
    QFile::remove(path);
    // Cleared so that the true expected below can only come from the second load.
    w.engine().background_changed = false;
    w.load_background(path, true, false);
    EXPECT_EQ(w.engine().background.width(), 400);
    EXPECT_TRUE(w.engine().background_changed);
}

TEST(backgrounds, a_picture_that_cannot_be_read_keeps_the_current_one_and_says_so)
{
    background_window b;
    MainWindow& w = b.window;
    message_box_recorder boxes;
    QTemporaryDir dir;
    const QString good = write_picture(dir, "a.png", 30, 20, Qt::red);
    const QString bad = dir.filePath("b.png");
    {
        // The end of the block closes the file, so its bytes are on disk before the window reads
        // it.
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture at all");
    }
    w.load_background(good, false, false);
    ASSERT_EQ(w.engine().background.width(), 30);
    w.load_background(bad, false, false);
    EXPECT_EQ(w.engine().background.width(), 30);
    EXPECT_EQ(b.path_edit.text(), good);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains("b.png"));
}

TEST(backgrounds, stepping_through_a_folder_with_a_corrupt_picture)
{
    background_window b;
    MainWindow& w = b.window;
    message_box_recorder boxes;
    QTemporaryDir dir;
    const QString a = write_picture(dir, "a.png", 30, 20, Qt::red);
    const QString c = write_picture(dir, "c.png", 40, 20, Qt::green);
    {
        QFile f(dir.filePath("b.png"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Begins like a PNG signature but no picture follows, so the name and the first bytes both
        // promise one.
        f.write("\x89PNG broken");
    }
    w.load_background(a, false, false);
    w.background_next(); // b.png cannot be read: a stays
    EXPECT_EQ(b.path_edit.text(), a);
    EXPECT_EQ(w.engine().background.width(), 30);
    EXPECT_EQ(boxes.boxes.size(), 1u);

    // The failed step left a as the current picture, so stepping back starts from the folder's
    // first file, not from b.
    w.background_previous(); // from a, wrapping to the last: c
    EXPECT_EQ(b.path_edit.text(), c);
    EXPECT_EQ(w.engine().background.width(), 40);
    EXPECT_EQ(w.main_view->background_type, 3);
    w.background_next(); // from c, wrapping to the first: a
    EXPECT_EQ(b.path_edit.text(), a);
    // The stored path is still expected to be c while the field shows a: the two are checked
    // separately.
    EXPECT_EQ(w.settings.value("settings_file_last_background").toString(), c);
}
