// What reaches the window from the desktop: the close question and the
// window geometry, files opened from the desktop (with a clock of the test's
// own), resizing.
#include "application/workflow/photo_files.h"
#include "kiv/base/profiling_timer.h"
#include "support/event_wait.h"
#include "support/message_box_recorder.h"
#include "window/kiv_graphics_view.h"
#include "window/main_window.h"
#include "window/scene_image.h"
#include "workflow/brush_record.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Run before a MainWindow is built, so that values stored by an earlier case or test do not carry
// over into it.
void clear_store()
{
    QSettings s;
    s.clear();
}

// Kept at namespace scope because fake_clock takes no parameters and has nowhere else to read the
// time from.
kiv::profiling_timer::clock::time_point fake_now;
kiv::profiling_timer::clock::time_point fake_clock()
{
    return fake_now;
}

// Holds the fake clock for one scope. The destructor passes nullptr even when an ASSERT leaves the
// test early, so later tests do not run on a frozen time.
struct clock_of_the_test {
    clock_of_the_test()
    {
        // Set before the clock is installed, so that no reading returns the epoch.
        fake_now = kiv::profiling_timer::clock::now();
        kiv::profiling_timer::set_clock(&fake_clock);
    }
    ~clock_of_the_test() { kiv::profiling_timer::set_clock(nullptr); }
};

QStringList files_in(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files);
}

} // namespace

TEST(window_events, close_asks_only_with_auto_save_on_and_not_in_on_load_mode)
{
    kiv_test::photo_folder files;
    const QString photo = files.picture("p.png", 60, 40, qRgb(20, 200, 30));
    const struct {
        const char* what;
        bool auto_save;
        bool on_load_mode;
        // Where no box is expected the answer is Yes, so a question asked by mistake would also
        // show up as a saved file.
        QMessageBox::StandardButton answer;
        bool asked;
        bool closes;
        bool saves;
    } cases[] = {
        {"auto save off", false, false, QMessageBox::Yes, false, true, false},
        {"on-load mode", true, true, QMessageBox::Yes, false, true, false},
        {"Abort keeps the window", true, false, QMessageBox::Abort, true, false, false},
        {"No closes without saving", true, false, QMessageBox::No, true, true, false},
        {"Yes saves, then closes", true, false, QMessageBox::Yes, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clear_store();
        // The row's index, by pointer difference, names the folder (the third row gets out_2/), so
        // a file saved by one row is not counted in another.
        const QString output = files.folder() + "out_" + QString::number(int(&c - cases)) + "/";
        QDir().mkpath(output);
        message_box_recorder boxes(c.answer);
        MainWindow w;
        w.workflow().save_folder = output;
        w.workflow().load_photo(photo, true, true, false);
        w.resize(1200, 700);
        w.toggle_auto_save->setChecked(c.auto_save);
        w.settings.setValue("auto_save_only_when_loading", c.on_load_mode);
        // The key must be absent before the event, or the contains check below could pass on a
        // value stored earlier.
        w.settings.remove("window_geometry");

        // A QCloseEvent starts out accepted, so only a handler that ignores it makes isAccepted
        // false. sendEvent returns after the handling, so the results can be checked at once.
        QCloseEvent event;
        QCoreApplication::sendEvent(&w, &event);
        EXPECT_EQ(event.isAccepted(), c.closes);
        ASSERT_EQ(boxes.boxes.size(), c.asked ? 1u : 0u) << boxes.boxes.back().title.toStdString() << ": "
                                                        << boxes.boxes.back().text.toStdString();
        if (c.asked) {
            const recorded_box& box = boxes.boxes[0];
            EXPECT_EQ(box.title, "Save current image?");
            EXPECT_EQ(box.text, "You have activated the \"auto save\" function and the current image was not saved "
                                "so far.\nDo you want to save it before closing Moravel?");
            EXPECT_EQ(box.default_button, QMessageBox::Yes);
            EXPECT_EQ(box.buttons.size(), 3u);
            EXPECT_TRUE(box.buttons.count(QMessageBox::Abort));
        }
        // Abort leaves the stored geometry alone; a close stores it.
        EXPECT_EQ(w.settings.contains("window_geometry"), c.closes);
        if (c.closes) {
            EXPECT_EQ(w.settings.value("window_geometry").toByteArray(), w.saveGeometry());
        }
        EXPECT_EQ(!files_in(output).isEmpty(), c.saves) << files_in(output).join(", ").toStdString();
    }
}

TEST(window_events, a_desktop_file_is_a_new_photo_only_more_than_a_second_after_the_last_one)
{
    message_box_recorder boxes;
    kiv_test::photo_folder files;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png"})
        files.picture(name, 60, 40, qRgb(20, 200, 30));
    clear_store();
    // Declared before the window, so the clock is already fake while the window is built and is
    // put back only after the window is gone.
    clock_of_the_test clock;
    const auto start = fake_now;
    MainWindow w;

    const struct {
        double at; // seconds after construction
        const char* file;
        const char* photo_after;
    } cases[] = {
        {0.0, "a.png", "a.png"},      // the first file is a photo, even at once
        {0.5, "b.png", "a.png"},      // follows within a second: not loaded
        {1.0, "c.png", "a.png"},      // half a second after the one not loaded
        {2.0, "d.png", "a.png"},      // exactly one second is not more than one
        {3.000001, "e.png", "e.png"}, // just over a second
    };
    // The rows build on each other: the second counts from the previous file, loaded or not. d.png
    // at 2.0 comes two seconds after a.png, the last one loaded, but only one after c.png, so it
    // stays out.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Adding 0.5 rounds to whole microseconds. Plain truncation could turn 3.000001 s into
        // 3000000, exactly one second after d.png, and e.png would not load.
        fake_now = start + std::chrono::microseconds(static_cast<int64_t>(c.at * 1e6 + 0.5));
        if (std::string(c.file) == "e.png") {
            // Unsaved corrections of the photo being left reach its brush file first.
            std::memset(w.engine().brush_layer.data, 60, static_cast<size_t>(w.engine().brush_layer.size));
            // Writing to the layer directly bypasses the brush, so the flag is set by hand.
            w.workflow().brush_modified = true;
        }
        QFileOpenEvent event(files.path(c.file));
        QCoreApplication::sendEvent(&w, &event);
        EXPECT_EQ(QFileInfo(w.workflow().photo_path).fileName(), c.photo_after);
    }
    // a.png was the photo being left when e.png loaded; b.png never became the current photo, so
    // it has no brush file.
    EXPECT_TRUE(QFileInfo::exists(brush_file_path(files.path("a.png"))));
    EXPECT_FALSE(QFileInfo::exists(brush_file_path(files.path("b.png"))));
}

TEST(window_events, resizing_gives_the_views_the_picture_again_and_keeps_the_zoom)
{
    message_box_recorder boxes;
    kiv_test::photo_folder files;
    const QString photo = files.picture("p.png", 60, 40, qRgb(20, 200, 30));
    clear_store();
    MainWindow w;
    w.workflow().load_photo(photo, true, true, false);
    w.show();
    // The load's view switch and fit, then the restore's last step, have run:
    // the zoom below must come after them.
    ASSERT_TRUE(kiv_test::wait_for([&] { return w.restore_finished; }));
    w.zoom(300);
    // A rectangle that cannot match the 60 x 40 photo, so the wait below passes only once the
    // resize has set the scene rectangle again.
    w.main_view->setSceneRect(QRectF(0, 0, 1, 1));
    // Qt sends a resize event only when the size really changes.
    w.resize(w.width() + 40, w.height() + 30);
    EXPECT_TRUE(kiv_test::wait_for([&] { return w.main_view->sceneRect() == w.main_item->boundingRect(); }));
    // m11 is the horizontal scale, so a zoom of 300 percent reads 3.0; a fit triggered by the
    // resize would replace it.
    EXPECT_NEAR(w.main_view->transform().m11(), 3.0, 1e-6);
}
