/*
 * Runs the window's photo stepping against folders of tiny one-colour pictures and checks which
 * file each step lands on. Most tests load one photo through the workflow, step forward or back,
 * then compare the current path, the loaded path and a pixel held by the engine. The colour ties
 * these together: most pictures have their own red value, so a pixel shows whether the photo was
 * really decoded or only its path moved. Log lines, captured output and clicks on the fit button
 * reveal what the paths cannot: skipped files, buffer hits and a deferred view fit.
 */
#include "photo_files.h"
#include "support/event_wait.h"
#include "support/log_capture.h"
#include "support/message_box_recorder.h"
#include "window/main_window.h"
#include <QLineEdit>
#include <QAbstractButton>
#include <gtest/gtest.h>

using kiv_test::count_sources;

namespace {

// Members are built in this order and destroyed in reverse, so the box recorder is in place before
// the window is constructed and, like the folder, outlives it.
class photo_stepping : public ::testing::Test {
protected:
    // The name of the file the window shows.
    QString shown() const
    {
        // Without a slash lastIndexOf gives -1, so mid(0) returns the whole path, and an empty
        // path gives an empty name.
        const QString& path = window.workflow().photo_path;
        return path.mid(path.lastIndexOf('/') + 1);
    }

    // Boxes (a brush file that does not fit, say) are answered, never waited for.
    message_box_recorder boxes;
    kiv_test::photo_folder files;
    MainWindow window;
};

} // namespace

TEST_F(photo_stepping, steps_in_order_and_wraps_at_both_ends)
{
    files.picture("a.png", 8, 6, qRgb(1, 0, 0));
    files.picture("B.png", 8, 6, qRgb(2, 0, 0));
    files.picture("c.jpg", 8, 6, qRgb(0, 0, 0), "JPEG");
    // The upper-case extension counts as a photo too. Upper-case names sort before lower-case
    // ones, which puts C.PNG between B.png and a.png.
    files.picture("C.PNG", 8, 6, qRgb(3, 0, 0));
    // Decoys that must never be stepped onto.
    files.picture(".hidden.png", 8, 6, qRgb(9, 9, 9));
    files.picture("a.brush", 8, 6, qRgb(9, 9, 9));
    files.picture("a.CR2", 8, 6, qRgb(9, 9, 9));
    // A link to a listed photo must not appear as a second entry; the listing size of 4 checked at
    // the end covers it along with the other decoys.
    ASSERT_TRUE(QFile::link(files.path("a.png"), files.path("link.png")));
    const QLineEdit& stem = *window.output_name_edit; // the save panel's stem field
    window.workflow().save_folder = "/out";
    window.workflow().load_photo(files.path("B.png"), true, true, true);

    // Listing order: B.png, C.PNG, a.png, c.jpg.
    const struct {
        bool previous;
        const char* expected;
    } walk[] = {{false, "C.PNG"}, {false, "a.png"}, {false, "c.jpg"}, {false, "B.png"}, // wraps forward
                {true, "c.jpg"},                                                         // wraps back
                {true, "a.png"},  {true, "C.PNG"},  {true, "B.png"}};
    // Four steps forward from B.png go round the whole listing and four back undo them, so the
    // walk ends on B.png, whose red value of 2 is checked last.
    for (const auto& step : walk) {
        ASSERT_TRUE(window.workflow().photo_next_or_prev(true, true, true, step.previous, true));
        EXPECT_EQ(shown(), step.expected);
        EXPECT_EQ(window.workflow().loaded_photo_path, window.workflow().photo_path);
        EXPECT_EQ(window.workflow().photo_folder, files.folder());
        // The stem follows every step: C.PNG gives "/out/C_mv", built from the save folder and the
        // name up to its first dot.
        EXPECT_EQ(stem.text(), "/out/" + QString(step.expected).section('.', 0, 0) + "_mv");
        EXPECT_EQ(window.engine().preview.width(), 8); // refreshed
    }
    EXPECT_EQ(window.workflow().photo_listing.size(), 4u);
    EXPECT_EQ(window.engine().photo.get(4, 4), 0xff020000u); // B.png's pixels
}

TEST_F(photo_stepping, files_that_cannot_be_decoded_are_passed_over)
{
    files.picture("a.png", 8, 6, qRgb(1, 0, 0));
    files.broken("b.jpg");
    files.broken("c.jpg");
    files.picture("d.png", 8, 6, qRgb(4, 0, 0));
    window.workflow().load_photo(files.path("a.png"), false, true, false);

    log_capture log;
    ASSERT_TRUE(window.workflow().photo_next(true, true, true, true));
    EXPECT_EQ(shown(), "d.png");
    EXPECT_EQ(window.engine().photo.get(4, 4), 0xff040000u);
    // Counted before stepping back, because the way back to a.png meets the same two broken files
    // again.
    EXPECT_EQ(log.matching("cannot be decoded").size(), 2);
    ASSERT_TRUE(window.workflow().photo_previous(true, true, true, true));
    EXPECT_EQ(shown(), "a.png");
    // Wrapping over the broken ones from the other end.
    ASSERT_TRUE(window.workflow().photo_previous(true, true, true, true));
    EXPECT_EQ(shown(), "d.png");
}

TEST_F(photo_stepping, a_folder_where_nothing_decodes_ends_the_step_and_keeps_the_photo)
{
    const QString a = files.picture("a.png", 8, 6, qRgb(1, 0, 0));
    // Loaded while the file is still good, so the engine holds pixels that the failed steps below
    // must leave alone.
    window.workflow().load_photo(a, false, true, false);
    // The loaded file and every other one are replaced by garbage.
    files.broken("a.png");
    files.broken("b.jpg");
    files.broken("c.tif");
    log_capture log;
    EXPECT_FALSE(window.workflow().photo_next(true, true, true, true));
    EXPECT_FALSE(window.workflow().photo_previous(true, true, true, true));
    EXPECT_EQ(window.workflow().photo_path, a);
    EXPECT_EQ(window.workflow().loaded_photo_path, a);
    ASSERT_TRUE(window.engine().photo);
    EXPECT_EQ(window.engine().photo.get(4, 4), 0xff010000u);
    // One line for each of the two failed steps: a step gives up after finding nothing that
    // decodes instead of circling the folder.
    EXPECT_EQ(log.matching("no photo in").size(), 2);

    // Nothing listed at all, or no photo: nothing happens.
    kiv_test::photo_folder empty;
    window.workflow().photo_path = empty.path("x.cr2");
    EXPECT_FALSE(window.workflow().photo_next(true, true, true, true));
    EXPECT_EQ(window.workflow().photo_path, empty.path("x.cr2"));
    window.workflow().photo_path.clear();
    EXPECT_FALSE(window.workflow().photo_next(true, true, true, true));
}

TEST_F(photo_stepping, a_current_photo_that_is_not_listed_steps_to_the_ends)
{
    files.picture("a.png", 8, 6, qRgb(1, 0, 0));
    files.picture("b.png", 8, 6, qRgb(2, 0, 0));
    const struct {
        bool previous;
        const char* expected;
    } table[] = {{true, "b.png"}, {false, "a.png"}};
    for (const auto& row : table) {
        // Set again for each row, since the step before moved the path onto a listed photo. With
        // no place in the listing, back goes to the last photo and forward to the first.
        window.workflow().photo_path = files.path("IMG_0001.CR2");
        ASSERT_TRUE(window.workflow().photo_next_or_prev(true, false, true, row.previous, true));
        EXPECT_EQ(shown(), row.expected);
    }
}

TEST_F(photo_stepping, the_buffer_serves_photos_stepped_back_to)
{
    files.picture("a.png", 8, 6, qRgb(1, 0, 0));
    files.picture("b.png", 8, 6, qRgb(2, 0, 0));
    files.picture("c.png", 8, 6, qRgb(3, 0, 0));
    window.workflow().recent.budget = 16 << 20;
    window.workflow().load_photo(files.path("a.png"), false, true, false);
    // Capturing starts after a.png is loaded, so its first read is not counted. The steps then go
    // b, c, a, c: two reads from the drive, then two from the buffer.
    std_stream_capture capture;
    for (int i = 0; i < 3; ++i)
        window.workflow().photo_next(true, false, true, true); // b, c, a
    window.workflow().photo_previous(true, false, true, true); // c
    const auto n = count_sources(capture.take().out);
    EXPECT_EQ(n.drive, 2);  // b and c once
    EXPECT_EQ(n.buffer, 2); // a and c again
    EXPECT_EQ(window.engine().photo.get(4, 4), 0xff030000u);

    // A folder whose only listed photo is the current one reloads it.
    kiv_test::photo_folder single;
    // This load fills the buffer before the second capture begins, so the step that wraps onto the
    // same photo counts as one buffer hit.
    window.workflow().load_photo(single.picture("only.png", 4, 4, qRgb(5, 0, 0)), false, true, false);
    std_stream_capture again;
    ASSERT_TRUE(window.workflow().photo_next(true, false, true, true));
    EXPECT_EQ(count_sources(again.take().out).buffer, 1);
    EXPECT_EQ(shown(), "only.png");
}

TEST_F(photo_stepping, a_photo_of_another_size_fits_the_view_on_the_next_turn)
{
    files.picture("a.png", 8, 6, qRgb(1, 0, 0));
    files.picture("b.png", 8, 6, qRgb(2, 0, 0));
    files.picture("c.png", 10, 4, qRgb(3, 0, 0));
    // The navigation panel's own "Fit".
    int fits = 0;
    // Declared after the counter and so destroyed before it, which cuts the connection before the
    // lambda's reference dangles; the window lives longer than both.
    QObject counting; // the count ends with the test
    QObject::connect(window.navigation_fit_button, &QAbstractButton::clicked, &counting, [&] { ++fits; });
    // The first photo of the window is fitted too.
    window.workflow().load_photo(files.path("a.png"), false, true, false);
    // The first photo's fit must have arrived before the count is reset, or it would be taken for
    // one caused by the steps below.
    ASSERT_TRUE(kiv_test::wait_for([&] { return fits == 1; }));
    fits = 0;
    window.workflow().photo_next(true, true, true, true); // b: same size
    // A fit comes on a later turn of the event loop, so checking for none means something only
    // after events have run.
    kiv_test::spin(50);
    EXPECT_EQ(fits, 0);
    window.workflow().photo_next(true, true, true, true); // c: another size
    EXPECT_EQ(fits, 0); // not at once
    EXPECT_TRUE(kiv_test::wait_for([&] { return fits == 1; }));
}

TEST_F(photo_stepping, without_load_only_the_path_moves)
{
    files.picture("a.png", 8, 6, qRgb(1, 0, 0));
    files.picture("b.png", 8, 6, qRgb(2, 0, 0));
    window.workflow().load_photo(files.path("a.png"), false, true, false);
    // The step succeeds and moves the current path to b.png, while the loaded path stays on a.png,
    // so the two may differ until a load.
    ASSERT_TRUE(window.workflow().photo_next(false, false, false, true));
    EXPECT_EQ(shown(), "b.png");
    EXPECT_EQ(window.workflow().loaded_photo_path, files.path("a.png"));
    // No mask has been opened in this test, so stepping through masks reports failure in both
    // directions.
    EXPECT_FALSE(window.workflow().mask_next(true, true, true, true));
    EXPECT_FALSE(window.workflow().mask_previous(true, true, true, true));
}
