/*
 * Loads photos through the workflow of a real main window and then reads the result back from the
 * engine, the workflow and the widgets. Whether a photo came from the drive or from the buffer of
 * recent photos shows only in the program's standard output, so those tests start a capture before
 * the loads and count the sources afterwards. Settings that shape a load, such as the dial, the
 * correction, the orientation toggle or the buffer budget, are set before the load that is to use
 * them. A second group drives the wait for a file that is still being written, with the waits
 * replaced by callbacks that append to the file.
 */
#include "kiv/metadata/exiftool.h"
#include "photo_files.h"
#include "support/event_wait.h"
#include "support/file_bytes.h"
#include "support/installed_translators.h"
#include "support/log_capture.h"
#include "support/message_box_recorder.h"
#include "support/std_stream_capture.h"
#include "support/tiff_entries.h"
#include "window/main_window.h"
#include "workflow/file_settle.h"
#include <QAbstractButton>
#include <QDateTime>
#include <QFileInfo>
#include <QDir>
#include <QLineEdit>
#include <QAbstractSlider>
#include <QButtonGroup>
#include <gtest/gtest.h>
#include <vector>

using kiv_test::count_sources;

namespace {

// The member order matters: the recorder exists before the window is built, so a box opened by the
// constructor is answered too, and the window goes first at the end, while the folder it watches
// is still there.
class load_photo : public ::testing::Test {
protected:
    // Boxes (a brush file that does not fit, say) are answered, never waited for.
    message_box_recorder boxes;
    kiv_test::photo_folder files;
    MainWindow window;
};

} // namespace

// Follows one load through all it sets: pixels, paths, watcher, output name and view. An empty
// path comes first, while nothing is loaded, so that any trace it left would show.
TEST_F(load_photo, a_file_becomes_the_photo_with_its_folder_watched_and_output_named)
{
    const QString a = files.picture("a.png", 16, 12, qRgb(0, 200, 0));
    // The photo panel's path field, the save panel's stem field and the
    // header's composite button.
    const QLineEdit& path_field = *window.photo_path_edit;
    const QLineEdit& stem_field = *window.output_name_edit;
    // Ties the button to id 3, which the view mode check further down relies on.
    ASSERT_EQ(window.composite_view_button, window.view_mode_buttons->button(3));
    // The expected stem "/out/a_mv" is this folder, the photo's name without ".png", and "_mv".
    window.workflow().save_folder = "/out/";
    int composite_clicks = 0;
    // The window is a fixture member and outlives the test body, while the lambda refers to a
    // local counter. As the connection's context object, this one ends the connection before the
    // counter goes out of scope.
    QObject counting; // the count ends with the test
    QObject::connect(window.composite_view_button, &QAbstractButton::clicked, &counting, [&] { ++composite_clicks; });

    window.workflow().load_photo(QString(), true, true, true);
    EXPECT_TRUE(window.workflow().photo_path.isEmpty());
    EXPECT_TRUE(path_field.text().isEmpty());
    EXPECT_FALSE(window.engine().photo);

    std_stream_capture capture;
    window.workflow().load_photo(a, true, true, true);
    const QByteArray out = capture.take().out;
    EXPECT_EQ(count_sources(out).drive, 1);
    // The traced signature is compared as text, so a change to the parameter list has to be made
    // here as well.
    EXPECT_TRUE(out.contains("<- void MainWindow::load_photo(QString, bool, bool, bool, bool)"));
    ASSERT_TRUE(window.engine().photo);
    EXPECT_EQ(window.engine().photo.bits_per_pixel(), 32);
    EXPECT_EQ(window.engine().photo.width(), 16);
    // 200 is 0xc8, so qRgb(0, 200, 0) with its opaque alpha reads 0xff00c800.
    EXPECT_EQ(window.engine().photo.get(5, 5), 0xff00c800u);
    // No rotation: an exact copy.
    ASSERT_EQ(window.engine().working_photo().width(), 16);
    // The test picture is white at its top left corner and has its own colour at (5, 5). Checking
    // both shows that the copy is neither turned nor shifted.
    EXPECT_EQ(window.engine().working_photo().pixel(0, 0), 0xffffffffu);
    EXPECT_EQ(window.engine().working_photo().pixel(5, 5), 0xff00c800u);
    EXPECT_TRUE(window.engine().working_photo().has_transform());
    EXPECT_EQ(window.workflow().photo_path, a);
    EXPECT_EQ(path_field.text(), a);
    EXPECT_EQ(window.workflow().photo_folder, files.folder());
    EXPECT_EQ(window.workflow().watched_photo_folder, files.folder());
    EXPECT_TRUE(window.workflow().folder_watcher.directories().contains(files.folder()));
    EXPECT_TRUE(window.workflow().known_photo_files.count(a));
    EXPECT_EQ(window.workflow().loaded_photo_path, a);
    EXPECT_EQ(window.workflow().loaded_photo_stamp.modified, QFileInfo(a).lastModified());
    EXPECT_EQ(stem_field.text(), "/out/a_mv");
    // Refreshed: the preview has the photo's size.
    EXPECT_EQ(window.engine().preview.width(), 16);
    // The click has not necessarily happened when load_photo returns, so the event loop must run
    // first. The view mode and the checked button are looked at only after it.
    EXPECT_TRUE(kiv_test::wait_for([&] { return composite_clicks == 1; }));
    EXPECT_EQ(window.engine().view_mode, 3);
    EXPECT_TRUE(window.composite_view_button->isChecked());

    // Another folder: the previous one is no longer watched.
    kiv_test::photo_folder other;
    const QString b = other.picture("b.png", 8, 8, qRgb(0, 0, 200));
    // Moving to a second folder must replace the watch, not add one: otherwise newcomers in the
    // folder left behind could still be reported.
    window.workflow().load_photo(b, false, true, true);
    EXPECT_EQ(window.workflow().watched_photo_folder, other.folder());
    EXPECT_FALSE(window.workflow().folder_watcher.directories().contains(files.folder()));
    EXPECT_TRUE(window.workflow().folder_watcher.directories().contains(other.folder()));
}

// A good photo is loaded first, so that an empty engine afterwards proves the failed load cleared
// it. The two failures differ in the path they leave: an undecodable file keeps its own, a missing
// one falls back to its folder.
TEST_F(load_photo, missing_and_undecodable_files_leave_no_photo)
{
    const QString broken = files.broken("broken.jpg");
    const QString good = files.picture("good.png", 8, 6, qRgb(10, 20, 30));
    window.workflow().load_photo(good, false, false, false);
    ASSERT_TRUE(window.engine().photo);

    log_capture log;
    window.workflow().load_photo(broken, true, true, true);
    EXPECT_FALSE(window.engine().photo);
    EXPECT_FALSE(window.engine().working_photo());
    EXPECT_EQ(window.workflow().photo_path, broken);
    // Exactly one line: a second would mean the same failure is reported twice.
    EXPECT_EQ(log.matching("cannot be decoded").size(), 1);

    window.workflow().load_photo(files.path("gone.jpg"), true, true, true);
    EXPECT_FALSE(window.engine().photo);
    EXPECT_EQ(window.workflow().photo_path, files.folder()); // its folder, with "/"
    EXPECT_EQ(window.workflow().photo_folder, files.folder());

    // A folder as path: "/" appended, no photo, no wait.
    window.workflow().load_photo(files.dir.path(), false, false, false);
    EXPECT_EQ(window.workflow().photo_path, files.folder());
    EXPECT_FALSE(window.engine().photo);
}

// A TIFF its decoder cannot read (five samples a pixel) is refused with a
// line in the log that names the file and says why, in the program's language.
TEST_F(load_photo, a_refused_file_is_named_with_its_reason_in_the_programs_language)
{
    kiv_test::tiff_entries five = kiv_test::plain_tiff(16, 16, 5, 8, 2);
    five.add(338, 3, 2, 0);
    const QString refused = files.path("five.tif");
    kiv_test::write_file(refused, five.bytes());
    // The path opens the German sentence but comes after the verb in English and French, so a
    // translation must be able to place it freely; joining a fixed prefix to the path would fail
    // the German row.
    const struct {
        const char* code;
        QString line;
    } rows[] = {
        {"en", QStringLiteral("Can't load ") + refused +
                   QStringLiteral(". Its picture data is stored in a way this program cannot decode.")},
        {"de", refused + QStringLiteral(" kann nicht geladen werden. Die Bilddaten sind auf eine Art gespeichert, die "
                                        "dieses Programm nicht entschlüsseln kann.")},
        {"fr", QStringLiteral("Impossible de charger ") + refused +
                   QStringLiteral(". Les données de son image sont stockées d'une façon que ce programme ne sait pas "
                                  "décoder.")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        // Lives for one pass of the loop, so each language is gone before the next is installed.
        const kiv_test::installed_translators language(QString::fromLatin1(row.code));
        std_stream_capture capture;
        window.workflow().load_photo(refused, true, true, true);
        // The message is read from standard error as UTF-8; the umlauts and accents in the
        // expected lines would not match otherwise.
        const QString err = QString::fromUtf8(capture.take().err);
        EXPECT_FALSE(window.engine().photo);
        EXPECT_TRUE(err.contains(row.line)) << err.toStdString();
    }
}

TEST_F(load_photo, orientation_is_applied_unless_ignored_and_kept_by_the_buffer)
{
    const QString turned = files.picture("turned.jpg", 16, 12, qRgb(200, 0, 0), "JPEG");
    // The stored pixels stay 16 by 12 and only the tag asks for a quarter turn, so a width of 12
    // after loading means the tag was applied.
    ASSERT_TRUE(kiv::exiftool::write_tags(turned, {{"Orientation", "Rotate 90 CW"}}));
    const QString other = files.picture("other.png", 8, 8, qRgb(0, 0, 200));
    QAbstractButton& ignore = *window.toggle_ignore_orientation; // the photo panel's
    ASSERT_FALSE(ignore.isChecked());
    // A budget above zero turns the buffer on; it has to be on before the next photo replaces this
    // one, because a photo is stored when it is replaced.
    window.workflow().recent.budget = 64 << 20;

    window.workflow().load_photo(turned, false, false, false);
    ASSERT_TRUE(window.engine().photo);
    EXPECT_EQ(window.engine().photo.width(), 12);
    EXPECT_EQ(window.engine().photo.height(), 16);
    EXPECT_TRUE(window.engine().photo.is_jpeg);
    EXPECT_FALSE(window.engine().photo.tags.empty());

    // The buffered copy keeps the orientation it was decoded with.
    window.workflow().load_photo(other, false, false, false);
    // Set only after the turned photo has gone into the buffer. The reload is 12 wide although the
    // toggle now says 16, which shows that the buffered pixels are handed back as they were
    // decoded.
    ignore.setChecked(true);
    std_stream_capture capture;
    window.workflow().load_photo(turned, false, false, false);
    EXPECT_EQ(count_sources(capture.take().out).buffer, 1);
    EXPECT_EQ(window.engine().photo.width(), 12);

    // Decoded anew (buffer off), the choice counts.
    window.workflow().recent.budget = 0;
    window.workflow().load_photo(turned, false, false, false);
    EXPECT_EQ(window.engine().photo.width(), 16);
    EXPECT_EQ(window.engine().photo.height(), 12);
}

// The angle is the dial divided by 1000 plus the correction, so 45000 with -45 gives 45 - 45 = 0
// and must take the same path as no rotation at all: an exact copy with its white corner in place.
// The row with dial 1 guards the finest step, 0.001 degrees.
TEST_F(load_photo, working_photo_is_turned_by_dial_and_correction)
{
    const QString a = files.picture("a.png", 40, 20, qRgb(0, 200, 0));
    QAbstractSlider& dial = *window.rotation_dial; // the image manipulations panel's, thousandths of a degree
    const struct {
        int dial;
        float correction;
        float angle;
    } table[] = {{0, 0.0f, 0.0f}, {90000, 0.0f, 90.0f}, {0, 1.5f, 1.5f}, {45000, -45.0f, 0.0f}, {1, 0.0f, 0.001f}};
    for (const auto& row : table) {
        dial.setValue(row.dial);
        window.engine().rotation_correction = row.correction;
        window.workflow().load_photo(a, false, false, false);
        EXPECT_FLOAT_EQ(window.engine().working_rotation, row.angle) << row.dial << " " << row.correction;
        ASSERT_TRUE(window.engine().working_photo());
        // An exact comparison works here because it is made on the table's own literal, not on the
        // computed angle.
        if (row.angle == 0.0f) {
            EXPECT_EQ(window.engine().working_photo().width(), 40);
            EXPECT_EQ(window.engine().working_photo().pixel(0, 0), 0xffffffffu);
        }
        if (row.angle == 90.0f) {
            // A quarter turn carries the white corner away from the top left.
            EXPECT_NE(window.engine().working_photo().pixel(0, 0), 0xffffffffu);
        }
        EXPECT_EQ(window.engine().photo.width(), 40); // the loaded photo stays as decoded
    }
}

// A photo goes into the buffer when the next one replaces it, and is taken from there only while
// its file is unchanged. The three blocks build on each other: the current photo at the end of one
// is the first to be stored in the next.
TEST_F(load_photo, buffer_spares_the_decode_until_the_file_changes)
{
    const QString a = files.picture("a.png", 16, 12, qRgb(0, 200, 0));
    const QString b = files.picture("b.png", 16, 12, qRgb(0, 0, 200));

    // Off (budget 0): every load decodes.
    {
        std_stream_capture capture;
        for (const QString& p : {a, b, a, a})
            window.workflow().load_photo(p, false, false, false);
        // Even the second a in a row is decoded again, since with no budget the current photo is
        // not reused either.
        const auto n = count_sources(capture.take().out);
        EXPECT_EQ(n.drive, 4);
        EXPECT_EQ(n.buffer, 0);
        EXPECT_TRUE(window.workflow().recent.entries.empty());
    }
    window.workflow().recent.budget = 64 << 20;
    {
        std_stream_capture capture;
        window.workflow().load_photo(b, false, false, false); // stores a
        window.workflow().load_photo(a, false, false, false); // a from the buffer, stores b
        EXPECT_EQ(window.engine().photo.get(5, 5), 0xff00c800u);
        window.workflow().load_photo(a, false, false, false); // the current photo again
        EXPECT_EQ(window.engine().photo.get(5, 5), 0xff00c800u);
        // b is the one decode; a comes from the buffer, and loading a while it is already shown
        // counts as a buffer hit too.
        const auto n = count_sources(capture.take().out);
        EXPECT_EQ(n.drive, 1);
        EXPECT_EQ(n.buffer, 2);
    }
    // a changes on disk (new pixels, new time): decoded again.
    files.picture("a.png", 16, 12, qRgb(200, 0, 0));
    QFile touched(a);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    // Rewriting may fall within the same tick of the file system's clock as the first write, so
    // the time is moved five seconds ahead to be sure it differs.
    ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    touched.close();
    {
        std_stream_capture capture;
        window.workflow().load_photo(b, false, false, false);
        window.workflow().load_photo(a, false, false, false);
        const auto n = count_sources(capture.take().out);
        // b was stored when a replaced it in the block above, and its file has not been touched
        // since.
        EXPECT_EQ(n.buffer, 1); // b
        EXPECT_EQ(n.drive, 1);  // a
        EXPECT_EQ(window.engine().photo.get(5, 5), 0xffc80000u);
    }
}

// A file being written: grow() appends to it.
class file_settle : public ::testing::Test {
protected:
    kiv_test::photo_folder files;
    // Declared after the folder because its initialiser asks the folder for the path. It stays
    // open through the test, so later writes go on at its end.
    QFile file{files.path("growing.jpg")};
    void SetUp() override
    {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("start");
        file.flush();
    }
    void grow()
    {
        file.write("more");
        // Without the flush the bytes would stay in QFile's own buffer and the file on disk would
        // look still.
        file.flush();
    }
};

// A reading follows each wait, and one that finds no change settles the file: three growths take
// four readings. A file last changed 3000 ms ago or more is taken without a wait, one of 2900 ms
// is not, and a time in the future counts as recent. The limit on readings ends the wait for a
// file that keeps growing, which is then reported as not settled.
TEST_F(file_settle, waits_while_the_file_grows_and_not_for_ever)
{
    // age: how long before the call the file was last changed, by the clock
    // the function is given; first_wait: its first wait (0: none).
    const struct {
        const char* what;
        const char* path;
        qint64 age;
        int grows; // how many waits see the file grow
        int max_readings;
        int first_wait;
        int readings;
        bool settled;
    } table[] = {
        {"still", "growing.jpg", 0, 0, 100, 100, 1, true},
        {"grows three times", "growing.jpg", 0, 3, 100, 100, 4, true},
        {"keeps growing", "growing.jpg", 0, 1000, 20, 100, 20, false},
        {"missing", "missing.jpg", 0, 0, 100, 100, 1, true},
        {"folder", "", 0, 0, 100, 0, 0, true},
        {"changed an hour ago", "growing.jpg", 3600000, 0, 100, 0, 0, true},
        {"changed 3 s ago", "growing.jpg", 3000, 0, 100, 0, 0, true},
        {"changed 2.9 s ago", "growing.jpg", 2900, 0, 100, 100, 1, true},
        {"changed 30 ms ago, still", "growing.jpg", 30, 0, 100, 100, 1, true},
        {"changed 1 s ago, grows twice", "growing.jpg", 1000, 2, 100, 100, 3, true},
        {"dated five seconds ahead", "growing.jpg", -5000, 0, 100, 100, 1, true},
        {"dated ahead, keeps growing", "growing.jpg", -5000, 1000, 5, 100, 5, false},
    };
    for (const auto& row : table) {
        const QString path = files.path(row.path);
        // Read again for each row, because the growth in earlier rows has moved the file's time.
        const qint64 changed = QFileInfo(path).lastModified().toMSecsSinceEpoch();
        std::vector<int> waits;
        const file_settle_result r = wait_until_file_settles(
            path, 100, row.max_readings,
            [&](int ms) {
                // The size before the push is the index of the current wait, so the file grows
                // during the first row.grows waits and rests from then on.
                if (int(waits.size()) < row.grows)
                    grow();
                waits.push_back(ms);
            },
            [&] { return changed + row.age; });
        EXPECT_EQ(r.readings, row.readings) << row.what;
        EXPECT_EQ(r.settled, row.settled) << row.what;
        EXPECT_EQ(int(waits.size()), r.readings) << row.what;
        // Rows with a first wait of 0 expect no waits at all, so for them this loop has nothing to
        // compare.
        for (size_t i = 0; i < waits.size(); ++i)
            EXPECT_EQ(waits[i], i == 0 ? row.first_wait : 100) << row.what << " wait " << i;
    }
    // Bounds the wait at ten seconds for the program's own constants: with 100 ms between readings
    // that would be 100 readings.
    EXPECT_EQ(file_settle_max_readings * file_settle_interval_ms, 10000);
}

// Leaves out the clock argument, so the function's default clock is compared with real file times.
TEST_F(file_settle, by_the_system_clock_an_old_file_is_taken_at_once_and_a_growing_one_waited_for)
{
    const QString path = file.fileName();
    const QDateTime now = QDateTime::currentDateTime();
    struct row {
        const char* what;
        QDateTime changed;
        int grows;
        int readings;
    };
    // An hour ahead stands for a file written just now: younger than an
    // interval however long this machine takes between the lines.
    const row table[] = {
        {"written an hour ago", now.addSecs(-3600), 0, 0},
        {"dated just now, still", now.addSecs(3600), 0, 1},
        {"dated just now, grows while read", now.addSecs(3600), 2, 3},
    };
    for (const row& r : table) {
        // Set anew for each row, since the rows before have changed it.
        ASSERT_TRUE(file.setFileTime(r.changed, QFileDevice::FileModificationTime)) << r.what;
        int waits = 0;
        // The count goes up on each wait, whether or not the file grows. With two growths the
        // third reading is the first to find the file still, hence three.
        const file_settle_result result = wait_until_file_settles(path, 100, 100, [&](int) {
            // Appending makes the file's time now, which is only a moment old.
            if (waits++ < r.grows)
                grow();
        });
        EXPECT_EQ(result.readings, r.readings) << r.what;
        EXPECT_EQ(waits, r.readings) << r.what;
        EXPECT_TRUE(result.settled) << r.what;
    }
}

// The file is a readable picture and all four flags are on, so a missing or broken input cannot be
// the reason that nothing happens.
TEST_F(load_photo, load_mask_changes_nothing)
{
    const QString a = files.picture("a.png", 8, 8, qRgb(0, 200, 0));
    window.workflow().load_mask(a, true, true, true, true);
    EXPECT_FALSE(window.engine().photo);
    EXPECT_FALSE(window.engine().mask_photo);
    EXPECT_TRUE(window.workflow().photo_path.isEmpty());
}
