/*
 * Checks the row of photo buttons under the main view: which files of a folder get one, how names
 * and pictures are drawn, and what a click does to the photo being left. The tests set the
 * workflow's photo_path, call update_thumbnails() and read the new buttons back out of the layout.
 * A rebuild replaces the buttons and the old ones go by deferred deletion, so pointers must be
 * fetched again after it. The click tests write a stroke straight into the brush layer and then
 * look for it in the brush file on disk.
 */
#include "support/message_box_recorder.h"
#include "window/main_window.h"
#include "workflow/brush_record.h"
#include "window/thumbnail_strip.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The window's own strip under its main view.
struct strip_window {
    MainWindow window;
    // Members are initialised in the order they are declared: area needs window, and row needs
    // area, so the three can't be reordered.
    QScrollArea& area{*window.thumbnail_scroll_area};
    QWidget* row = area.widget();
    strip_window() { window.resize(1200, 800); }
    // Reads the layout rather than the row's children, since replaced buttons can still be
    // children until their deferred deletion. An item that is no widget_thumbnail comes back as a
    // null pointer and keeps its place, so indexes match the layout.
    std::vector<widget_thumbnail*> thumbnails() const
    {
        std::vector<widget_thumbnail*> out;
        for (int i = 0; i < window.thumbnail_layout->count(); ++i)
            out.push_back(dynamic_cast<widget_thumbnail*>(window.thumbnail_layout->itemAt(i)->widget()));
        return out;
    }
};

// Makes an empty file. A failed ASSERT leaves just this function, not the test that called it.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

} // namespace

TEST(thumbnail_strip, lists_the_folder_in_order_without_brush_files)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    // b.jpg and B.jpg must be two files, so this test needs a file system that tells upper from
    // lower case.
    for (const char* name : {"b.jpg", "B.jpg", "a.b.jpg", "img10.jpg", "img9.jpg", "IMG.JPG", "x.brush", "y.BRUSH",
                             ".hidden.jpg", "notes.txt", "raw.cr2", "c.webp"})
        touch(d + "/" + name);
    // A folder with a photo's extension must not be listed either.
    QDir().mkpath(d + "/sub.jpg");
    // The order is by character code, not by number or alphabet: capitals come before small
    // letters, and img10 before img9 because "1" sorts before "9".
    const QStringList expected = {d + "/B.jpg",     d + "/IMG.JPG", d + "/a.b.jpg", d + "/b.jpg",
                                  d + "/c.webp",    d + "/img10.jpg", d + "/img9.jpg"};
    EXPECT_EQ(list_photo_folder(d), expected);

    strip_window s;
    s.window.workflow().photo_path = d + "/b.jpg";
    s.window.update_thumbnails();
    const auto thumbnails = s.thumbnails();
    ASSERT_EQ(thumbnails.size(), static_cast<size_t>(expected.size()));
    for (int i = 0; i < expected.size(); ++i) {
        // Stops at a null left by the failed cast in thumbnails(), before the next lines use the
        // pointer.
        ASSERT_TRUE(thumbnails[i]);
        EXPECT_EQ(thumbnails[i]->photo_path, expected[i]);
        EXPECT_EQ(thumbnails[i]->second_path, expected[i]);
    }
    // A name is cut at its first ".".
    EXPECT_EQ(thumbnails[2]->findChild<QLabel*>()->text(), "a");

    // Rebuilding replaces the buttons; an empty photo path empties the strip.
    s.window.update_thumbnails();
    // An unchanged count shows that the second rebuild did not add to the first one's buttons.
    EXPECT_EQ(s.thumbnails().size(), static_cast<size_t>(expected.size()));
    s.window.workflow().photo_path.clear();
    s.window.update_thumbnails();
    EXPECT_EQ(s.window.thumbnail_layout->count(), 0);
    QCoreApplication::processEvents();
    // processEvents() does not deliver deferred deletions when no event loop is running, so they
    // are sent explicitly; nullptr means for every receiver.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(s.row->findChildren<widget_thumbnail*>().empty());
}

TEST(thumbnail_strip, drawn_sizes_and_long_names)
{
    struct row {
        int w, h;
        QSize drawn;
    };
    // Pictures are fitted into 75 x 50 with their proportions kept and fractions dropped. For 400
    // x 300 the height is the tighter limit: 50 / 300 gives a width of 66.67, drawn as 66. A very
    // narrow picture can therefore end up 0 wide.
    const std::vector<row> rows = {{300, 100, QSize(75, 25)}, {400, 300, QSize(66, 50)}, {80, 80, QSize(50, 50)},
                                   {20, 50, QSize(20, 50)},   {1, 1000, QSize(0, 50)}};
    for (const row& r : rows)
        EXPECT_EQ(widget_thumbnail::drawn_size(r.w, r.h), r.drawn) << r.w << "x" << r.h;

    MainWindow window;
    widget_thumbnail short_name(&window, "/p/a.jpg", "/p/a.jpg", nullptr);
    widget_thumbnail long_name(&window, "/p/a_very_long_photo_name_from_the_camera_0001.jpg",
                               "/p/a_very_long_photo_name_from_the_camera_0001.jpg", nullptr);
    EXPECT_EQ(short_name.size(), QSize(85, 76));
    EXPECT_EQ(short_name.toolTip(), "Load this photo and mask combination.");
    EXPECT_EQ(short_name.findChild<QLabel*>()->alignment(), Qt::AlignCenter);
    QLabel* label = long_name.findChild<QLabel*>();
    // Tested as a bit, because the alignment may carry a vertical flag as well.
    EXPECT_TRUE(label->alignment() & Qt::AlignRight);
    EXPECT_EQ(label->toolTip(), "a_very_long_photo_name_from_the_camera_0001");
    EXPECT_EQ(label->size(), QSize(75, 20));
}

TEST(thumbnail_strip, shows_brush_thumbnails_frames_the_current_photo_and_scrolls_to_it)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    for (int i = 0; i < 12; ++i)
        touch(d + QStringLiteral("/photo_%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
    strip_window s;
    // Three photos with thumbnails from their brush files: wide, tall, half transparent.
    QImage wide(90, 30, QImage::Format_ARGB32);
    wide.fill(QColor(30, 150, 60));
    QImage tall(20, 50, QImage::Format_ARGB32);
    tall.fill(QColor(200, 80, 40));
    QImage glass(60, 40, QImage::Format_ARGB32);
    // The border stays transparent; the loops below fill x 10..49 and y 10..29 with an opaque
    // colour.
    glass.fill(Qt::transparent);
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 50; ++x)
            glass.setPixel(x, y, qRgb(240, 200, 40));
    // The keys are photo paths without their extension. The photo files are empty, so the colours
    // checked below can come from these images alone.
    s.window.workflow().thumbnails[d + "/photo_00"] = wide;
    s.window.workflow().thumbnails[d + "/photo_01"] = tall;
    s.window.workflow().thumbnails[d + "/photo_10"] = glass;
    s.window.workflow().photo_path = d + "/photo_10.jpg";
    s.window.show();
    s.window.update_thumbnails();
    // The scroll comes 1 ms after the rebuild; events handled at once first
    // (as a busy window does) bring its timer before the strip's layout.
    QTest::qWait(0);
    // Returns as soon as the bar has moved; the 5 seconds are just the limit for a slow machine.
    ASSERT_TRUE(QTest::qWaitFor([&s] { return s.area.horizontalScrollBar()->value() > 0; }, 5000))
        << "the strip scrolls to the current photo";
    const auto thumbnails = s.thumbnails();
    ASSERT_EQ(thumbnails.size(), 12u);
    // Index 10 is photo_10, as the two-digit names make name order and number order the same.
    const QImage current = thumbnails[10]->grab().toImage();
    EXPECT_EQ(current.pixelColor(0, 30), QColor(198, 213, 210)) << "the current photo's frame";
    const QImage other = thumbnails[0]->grab().toImage();
    EXPECT_NE(other.pixelColor(0, 30), QColor(198, 213, 210));
    // photo_00's wide thumbnail is drawn 75 x 25 below the name: x 5..79, y 35..59.
    EXPECT_EQ(other.pixelColor(42, 47), QColor(30, 150, 60));
    // Row 62 lies below the picture's last row, 59. A picture stretched to the full height of 50
    // around the same centre would reach it.
    EXPECT_NE(other.pixelColor(42, 62), QColor(30, 150, 60));

    QDir().mkpath("screenshots");
    EXPECT_TRUE(s.area.grab().save("screenshots/thumbnail_strip.frames_and_thumbnails.png"));
}

namespace {

// A stroke on the open photo (a 60 x 40 one), then a click on the strip's second thumbnail.
void stroke_and_click_the_second_photo(strip_window& s)
{
    // The brush layer must already have its data when this runs. Writing to it directly bypasses
    // the painting code, so brush_modified is set by hand.
    s.window.engine().brush_layer.data[0] = 255;
    s.window.workflow().brush_modified = true;
    s.window.update_thumbnails();
    const auto thumbnails = s.thumbnails();
    ASSERT_EQ(thumbnails.size(), 2u);
    thumbnails[1]->click();
}

void expect_the_stroke_in(const QString& brush_file)
{
    // The width is checked first, so that data is not read from an image that failed to load.
    keying_members::image_w8 stored;
    stored.load(brush_file, true, false, true);
    ASSERT_EQ(stored.width, 60);
    EXPECT_EQ(stored.data[0], 255);
}

} // namespace

TEST(thumbnail_strip, a_click_stores_the_brush_of_the_photo_left_and_loads_the_clicked_one)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(QColor(20, 200, 40));
    ASSERT_TRUE(picture.save(d + "/a.png"));
    ASSERT_TRUE(picture.save(d + "/b.png"));
    strip_window s;
    MainWindow& w = s.window;
    // Photo and working photo are made by hand in the size of the files, 60 x 40, which is also
    // the width expected of the stored brush.
    w.engine().photo = keying_members::image_photo(60, 40, true);
    w.engine().set_working_photo(keying_members::image_photo(60, 40, true));
    w.workflow().photo_path = d + "/a.png";
    w.workflow().load_brush(true, QString());
    stroke_and_click_the_second_photo(s);

    EXPECT_EQ(w.workflow().photo_path, d + "/b.png");
    expect_the_stroke_in(d + "/a.brush");
    // The strip was rebuilt by the brush load of the clicked photo.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Fetched again, because the buttons the helper saw have been replaced.
    auto thumbnails = s.thumbnails();
    ASSERT_EQ(thumbnails.size(), 2u);
    EXPECT_EQ(thumbnails[1]->photo_path, d + "/b.png");
}

// With "Auto Save" on, the click saves the photo being left (its output file
// and brush) before the clicked photo is shown; the work runs during the
// clicked file's size wait (a fresh file) or beside its decoding (an old one).
TEST(thumbnail_strip, a_click_with_auto_save_saves_the_photo_left_first)
{
    for (bool old : {false, true}) {
        SCOPED_TRACE(old ? "an old file" : "a fresh file");
        QTemporaryDir dir;
        const QString d = dir.path();
        QImage picture(60, 40, QImage::Format_RGB32);
        picture.fill(QColor(20, 200, 40));
        ASSERT_TRUE(picture.save(d + "/a.png"));
        // The two files differ in colour, so the pixel check at the end can tell which photo is
        // shown.
        picture.fill(QColor(200, 30, 40));
        ASSERT_TRUE(picture.save(d + "/b.png"));
        if (old) {
            QFile f(d + "/b.png");
            // setFileTime() works on an open file only.
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        message_box_recorder boxes;
        strip_window s;
        MainWindow& w = s.window;
        w.workflow().load_photo(d + "/a.png", true, true, false);
        ASSERT_EQ(w.workflow().photo_path, d + "/a.png");
        w.workflow().save_folder = d + "/out/";
        ASSERT_TRUE(QDir().mkpath(d + "/out"));
        w.workflow().set_output_filename();
        // Switched on after a.png is loaded and its output name is set, so the click is the first
        // change of photo with it on.
        w.toggle_auto_save->setChecked(true);
        stroke_and_click_the_second_photo(s);

        EXPECT_EQ(w.workflow().photo_path, d + "/b.png");
        for (const auto& box : boxes.boxes)
            ADD_FAILURE() << box.title.toStdString() << ": " << box.text.toStdString();
        const QStringList outputs = QDir(d + "/out").entryList(QDir::Files);
        // One file means that the photo left was saved and the clicked one was not.
        ASSERT_EQ(outputs.size(), 1) << outputs.join(' ').toStdString();
        EXPECT_TRUE(outputs[0].startsWith("a")) << outputs[0].toStdString();
        expect_the_stroke_in(d + "/a.brush");
        // The clicked photo's own pixels are the ones shown.
        ASSERT_TRUE(w.engine().photo);
        // The mask drops alpha; 0xC81E28 is b.png's colour (200, 30, 40).
        EXPECT_EQ(w.engine().photo.get(5, 5) & 0xFFFFFFu, 0xC81E28u);
    }
}
