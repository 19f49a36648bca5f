#include "kiv/io/isolated_decode.h"
#include "kiv/metadata/exiftool.h"
#include "support/fake_decoder.h"
#include "support/fake_metadata_tool.h"
#include "support/event_wait.h"
#include "support/hostile_fixtures.h"
#include "support/message_box_recorder.h"
#include "watched_folder.h"
#include "window/problem_notice.h"
#include <QApplication>
#include <QBuffer>
#include <QFileOpenEvent>
#include <QSignalSpy>
#include <QTimer>

using kiv_test::spin;
using kiv_test::wait_for;
using newcomer_test::png_bytes;
using newcomer_test::watched_window;
using newcomer_test::write_file;

TEST(main_window_newcomers, renamed_and_slowly_written_photos_are_each_loaded_once_in_path_order_decoys_never)
{
    watched_window w;
    // The application's own outputs, recorded under other spellings of their
    // paths (through a linked folder, with a "." step) before they are written.
    ASSERT_TRUE(QFile::link(w.folder, w.root.path() + "/linked"));
    w.window.workflow().known_photo_files.insert(w.root.path() + "/linked/b_mv.png");
    w.window.workflow().known_photo_files.insert(w.folder + "/./c_mv.png");

    // The slow one sorts last: it is written in chunks over about a second
    // and a half, the others arrive at once while it is being written.
    const QByteArray slow_bytes = png_bytes(9);
    const QString slow = w.path("d_slow.png");
    QFile slow_file(slow);
    ASSERT_TRUE(slow_file.open(QIODevice::WriteOnly));
    const int chunks = 15;
    const int chunk_size = (slow_bytes.size() + chunks - 1) / chunks;
    int written = 0;
    bool slow_loaded_early = false;
    bool busy_while_writing = false;
    QTimer writer;
    writer.setInterval(100);
    QObject::connect(&writer, &QTimer::timeout, [&] {
        slow_loaded_early = slow_loaded_early || w.loaded().contains(slow);
        busy_while_writing = busy_while_writing || w.window.workflow().is_busy_newcomer_queue;
        slow_file.write(slow_bytes.mid(written, chunk_size));
        slow_file.flush();
        written += chunk_size;
        if (written >= slow_bytes.size()) {
            writer.stop();
            slow_file.close();
        }
    });
    writer.start();

    w.arrive("c.png");
    w.arrive("a.png");
    w.arrive("b.png");
    write_file(w.path(".x.png"), png_bytes(2));
    write_file(w.path("a.brush"), "brush");
    write_file(w.path("a.CR2"), png_bytes(3));
    write_file(w.path("b_mv.png"), png_bytes(4));
    write_file(w.path("c_mv.png"), png_bytes(5));

    ASSERT_TRUE(wait_for([&] { return !writer.isActive() && w.settled_with(4); }, 60000))
        << w.loaded().join(", ").toStdString();
    spin(1500); // nothing more arrives late
    EXPECT_EQ(w.loaded(), (QStringList{w.path("a.png"), w.path("b.png"), w.path("c.png"), slow}));
    EXPECT_FALSE(slow_loaded_early);
    EXPECT_TRUE(busy_while_writing);
    EXPECT_FALSE(w.window.workflow().is_busy_newcomer_queue);
    EXPECT_TRUE(w.window.workflow().known_photo_files.count(slow));
    // "a.brush" is no brush file, so a.png's settings could not be written
    // into it when b.png arrived; nothing was done to a.png, so nothing is
    // lost and nobody is told (the log says it), no box waits for an answer,
    // the user's file is left as it is, and the queue went on.
    EXPECT_TRUE(w.window.notice->isHidden()) << w.window.notice->text().toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QFile user_file(w.path("a.brush"));
    ASSERT_TRUE(user_file.open(QIODevice::ReadOnly));
    EXPECT_EQ(user_file.readAll(), QByteArray("brush"));
}

// A burst as a card reader's copy delivers it: three photos land together,
// the last name first, and the copy of a fourth stalls halfway for longer than
// the settle time. Each photo is saved once, in path order, and every output
// is whole; the half-written file is refused, reported once, and taken again
// when its copy goes on.
TEST(main_window_newcomers, a_burst_with_a_stalled_copy_is_saved_once_each_in_path_order)
{
    watched_window w;
    message_box_recorder boxes(QMessageBox::Ok);
    QTemporaryDir out;
    w.save_each_newcomer_to(out.path());

    QImage picture(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 4, 255 - y * 5, (x * y) % 256));
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, "JPEG", 95));
    }
    // The others land once c has been seen by a few polls, so c settles first.
    QSignalSpy polls(&w.window.workflow().newcomer_settle_timer, &QTimer::timeout);
    w.arrive("c.png", 3);
    ASSERT_TRUE(wait_for([&] { return w.window.workflow().is_busy_newcomer_queue && polls.count() >= 2; }));
    const QString stalled = w.path("d_stalled.jpg");
    write_file(stalled, jpeg.left(jpeg.size() / 2));
    w.arrive("b.png", 2);
    w.arrive("a.png", 1);

    // The copy goes on once the half-written file has been refused.
    ASSERT_TRUE(wait_for([&] { return !w.log.matching("Photo not loaded: \"" + stalled).isEmpty(); }, 60000));
    {
        QFile file(stalled);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(jpeg.mid(jpeg.size() / 2));
    }
    const QStringList outputs{"a_mv_transparent_background.png", "b_mv_transparent_background.png",
                              "c_mv_transparent_background.png", "d_stalled_mv_transparent_background.png"};
    ASSERT_TRUE(wait_for(
        [&] {
            return QDir(out.path()).entryList(QDir::Files) == outputs && !w.window.workflow().is_busy_newcomer_queue;
        },
        60000))
        << QDir(out.path()).entryList(QDir::Files).join(", ").toStdString();

    EXPECT_EQ(w.loaded().join('\n').toStdString(),
              QStringList({w.path("a.png"), w.path("b.png"), w.path("c.png"), stalled, stalled}).join('\n').toStdString());
    for (const QString& name : outputs) {
        const QImage back(out.path() + "/" + name); // Qt's own PNG decoder
        const QSize expected = name.startsWith("d_") ? QSize(64, 48) : QSize(9, 7);
        EXPECT_EQ(back.size(), expected) << name.toStdString();
    }
    EXPECT_EQ(w.log.matching("Photo not loaded: ").size(), 1);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(w.window.notice->title(), "Photo not loaded");
    EXPECT_TRUE(w.window.workflow().known_photo_files.count(stalled));
}

// A file that never becomes readable is tried once and reported once; only a
// change of the file brings it back, and then without a second report.
TEST(main_window_newcomers, an_unreadable_newcomer_is_reported_once_and_tried_again_only_when_it_changes)
{
    watched_window w;
    message_box_recorder boxes(QMessageBox::Ok);
    const QString broken = w.path("a_broken.jpg");
    write_file(broken, QByteArray("\xff\xd8\xff\xe0 not a picture"));
    ASSERT_TRUE(wait_for([&] { return w.loaded().size() == 1 && !w.window.workflow().is_busy_newcomer_queue; }, 30000));
    // Later photos are loaded; the broken one is not tried again meanwhile.
    w.arrive("b.png");
    ASSERT_TRUE(wait_for([&] { return w.settled_with(2); }, 30000));
    w.arrive("c.png");
    ASSERT_TRUE(wait_for([&] { return w.settled_with(3); }, 30000));
    EXPECT_EQ(w.loaded(), (QStringList{broken, w.path("b.png"), w.path("c.png")}));

    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("still nothing");
    }
    ASSERT_TRUE(wait_for([&] { return w.settled_with(4); }, 30000));
    EXPECT_EQ(w.loaded().last(), broken);
    EXPECT_EQ(w.log.matching("Photo not loaded: ").size(), 1);
    EXPECT_EQ(w.log.matching("still cannot be read").size(), 1);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(main_window_newcomers, a_deleted_photo_whose_name_comes_back_is_new_again)
{
    watched_window w;
    w.arrive("take.png", 1);
    ASSERT_TRUE(wait_for([&] { return w.settled_with(1); }, 30000));
    QFile::remove(w.path("take.png"));
    ASSERT_TRUE(wait_for([&] { return !w.window.workflow().known_photo_files.count(w.path("take.png")); }, 30000));
    w.arrive("take.png", 2);
    ASSERT_TRUE(wait_for([&] { return w.settled_with(2); }, 30000));
    EXPECT_EQ(w.loaded(), (QStringList{w.path("take.png"), w.path("take.png")}));
}

TEST(main_window_newcomers, detection_off_loads_nothing_and_switching_it_on_keeps_present_photos_known)
{
    watched_window w;
    w.window.toggle_detect_newcomer->setChecked(false);
    w.arrive("while_off.png");
    spin(1500);
    EXPECT_TRUE(w.loaded().isEmpty());
    EXPECT_FALSE(w.window.workflow().is_busy_newcomer_queue);

    // Switching on through the photo panel's toggle rebuilds the known files first.
    w.window.toggle_detect_newcomer->setChecked(true);
    w.window.workflow().newcomer_detector();
    spin(1500);
    EXPECT_TRUE(w.loaded().isEmpty());

    w.arrive("after.png");
    ASSERT_TRUE(wait_for([&] { return w.settled_with(1); }, 30000));
    EXPECT_EQ(w.loaded(), QStringList{w.path("after.png")});
}

TEST(main_window_newcomers, a_vanished_folder_is_parked_and_watched_again_when_it_returns)
{
    watched_window w;
    ASSERT_TRUE(QDir(w.folder).removeRecursively());
    w.window.workflow().qtimer_every_half_second();
    EXPECT_EQ(w.window.workflow().parked_folders, std::vector<QString>{w.folder});
    EXPECT_TRUE(w.window.workflow().folder_watcher.directories().isEmpty());

    // Back with a photo in it: that one is known, not new.
    QDir().mkpath(w.folder);
    w.arrive("already_there.png");
    w.window.workflow().qtimer_every_half_second();
    EXPECT_TRUE(w.window.workflow().parked_folders.empty());
    EXPECT_EQ(w.window.workflow().folder_watcher.directories(), QStringList{w.folder});
    EXPECT_TRUE(w.window.workflow().known_photo_files.count(w.path("already_there.png")));

    w.arrive("later.png");
    ASSERT_TRUE(wait_for([&] { return w.settled_with(1); }, 30000));
    spin(1000);
    EXPECT_EQ(w.loaded(), QStringList{w.path("later.png")});
}

TEST(main_window_newcomers, registering_a_missing_folder_gives_up_after_its_tries)
{
    MainWindow window;
    log_capture log;
    window.workflow().add_newcomer_path_with_retry("/nonexistent/folder/for/the/watch", 2);
    EXPECT_EQ(log.matching("Failed to add '/nonexistent/folder/for/the/watch' to newcomer watcher (try").size(), 2);
    EXPECT_EQ(log.matching("after 2 tries (target exists: 0). Giving up.").size(), 1);
    window.workflow().add_newcomer_path_with_retry("/nonexistent/other", 0);
    EXPECT_EQ(log.matching("/nonexistent/other").size(), 1);
}

// A load waits for its decode with events running: a newcomer that arrives
// meanwhile is loaded after it, and a desktop open-file event is handled
// after it, never inside it (where the first load, ending, would take the
// photo over again). Handled after it, the event follows the previous one's
// end within a second and so counts as that photo's mask: nothing is loaded.
TEST(main_window_newcomers, a_newcomer_or_an_opened_file_arriving_during_a_decode_waits_for_its_end)
{
    watched_window w;
    // A file the decoder cannot finish, and a photo to open, both known already.
    const QString stuck = w.path("stuck.pict");
    const kiv_test::stuck_decoder never_finishes(1500);
    ASSERT_TRUE(QFile::copy(kiv_test::hostile_fixture_path("endless_loop.pict"), stuck));
    const QString opened = w.path("opened.png");
    write_file(opened, png_bytes(3));
    w.window.workflow().refresh_detect_newcomer_list();
    QStringList shown;
    QObject::connect(&w.window.workflow(), &photo_workflow::photo_path_changed,
                     [&](const QString& path) { shown << path; });

    bool loading_meanwhile = false;
    QTimer::singleShot(300, &w.window, [&] {
        loading_meanwhile = w.window.workflow().in_stretch();
        w.arrive("newcomer.png");
        QFileOpenEvent open(opened);
        QCoreApplication::sendEvent(&w.window, &open);
    });
    QFileOpenEvent open(stuck);
    QCoreApplication::sendEvent(&w.window, &open);
    const bool settled = wait_for([&] { return w.settled_with(1) && shown.size() >= 2; }, 60000);
    ASSERT_TRUE(settled) << shown.join(", ").toStdString();
    EXPECT_TRUE(loading_meanwhile);
    EXPECT_EQ(shown, (QStringList{stuck, w.path("newcomer.png")}));
    EXPECT_EQ(w.window.workflow().loaded_photo_path, w.path("newcomer.png"));
    EXPECT_EQ(w.window.engine().photo.width(), 9);
}

// The metadata tool hangs on every write while photos arrive, saved when
// they are loaded or when they are left: the stuck tool is waited for once in
// all (the first write it gets), every newcomer is saved at once after it,
// without tags, and this is told once: one report, which names the first
// photo's files (saved when left, its output and its brush file together).
TEST(main_window_newcomers, a_stuck_metadata_tool_is_waited_for_once_in_all_and_told_once)
{
    const struct {
        const char* what;
        bool save_on_load;
        QStringList told; // the files the one report names (in the watched folder, or the output folder)
    } rows[] = {
        {"saved on load", true, {"out/a_mv_transparent_background.png"}},
        {"saved when left", false, {"out/a_mv_transparent_background.png", "shoot/a.brush"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        watched_window w;
        message_box_recorder boxes(QMessageBox::Ok);
        const QString out = w.root.path() + "/out";
        QDir().mkpath(out);
        w.save_each_newcomer_to(out);
        w.window.settings.setValue("auto_save_only_when_loading", r.save_on_load);
        kiv_test::fake_metadata_tool tool(w.root.path(), kiv_test::fake_metadata_tool::on_write::hang);
        ASSERT_TRUE(tool.ok);
        kiv::exiftool::set_timeout(1000);
        const QStringList names{"a", "b", "c", "d"};
        for (int i = 0; i < names.size(); ++i) {
            w.arrive(names[i] + ".png", i + 1);
            ASSERT_TRUE(wait_for([&] { return w.settled_with(i + 1); }, 120000)) << names[i].toStdString();
        }
        // Saved on load, each newcomer has its output; saved when left, all but the last.
        const int saved = r.save_on_load ? names.size() : names.size() - 1;
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(QFileInfo::exists(out + "/" + names[i] + "_mv_transparent_background.png"), i < saved)
                << names[i].toStdString();
        EXPECT_EQ(tool.writes(), 1) << "the stuck tool was waited for more than once";
        EXPECT_TRUE(boxes.boxes.empty());
        const QStringList reports = w.log.matching("Saved without tags: ");
        ASSERT_EQ(reports.size(), 1) << reports.join("\n").toStdString();
        for (const QString& file : r.told)
            EXPECT_TRUE(reports[0].contains(w.root.path() + "/" + file)) << file.toStdString() << "\n"
                                                                          << reports[0].toStdString();
        EXPECT_TRUE(reports[0].contains("until you save a photo yourself")) << reports[0].toStdString();
        EXPECT_EQ(w.window.notice->count(), 1);
    }
}
