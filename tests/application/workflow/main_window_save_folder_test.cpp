#include "kiv/ipc/ipc_v2_server.h"
#include "save_fixture.h"
#include "support/fake_metadata_tool.h"
#include "support/ipc_peer.h"
#include "support/log_capture.h"
#include "support/message_box_recorder.h"
#include "window/kiv_graphics_view.h"
#include "window/kiv_graphics_view_navigation.h"
#include "window/problem_notice.h"
#include <QApplication>
#include <QButtonGroup>
#include <QDateTime>
#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using kiv_test::names_in;
using kiv_test::save_fixture;

namespace {

// a.png .. e.png in the photo folder, the window on `start`.
void five_photos(save_fixture& f, const QString& start)
{
    for (const char* name : {"a", "b", "c", "d", "e"})
        kiv_test::write_photo(f.shoot() + "/" + name + ".png");
    f.open(f.shoot() + "/" + start + ".png");
}

bool batch_over(MainWindow& w)
{
    const photo_workflow& flow = w.workflow();
    return flow.batch_posted_steps == 0 && flow.batch_start_photo.isEmpty() && !flow.is_busy_saving;
}

} // namespace

TEST(saving_a_folder, every_photo_once_in_order_with_count_and_estimate)
{
    save_fixture f(false);
    five_photos(f, "b");
    message_box_recorder boxes(QMessageBox::Yes);
    f.window->process_folder_button->click(); // the header's "Process all photos"
    EXPECT_TRUE(boxes.boxes.empty()); // no brush files: no question
    EXPECT_TRUE(f.window->workflow().batch_use_current_settings);

    // A photo that arrives during the batch is not one of its photos.
    ASSERT_TRUE(kiv_test::wait_for([&] { return f.window->dialog_saving->progress_bar->value() >= 1; }));
    EXPECT_TRUE(f.window->workflow().is_busy_saving);
    EXPECT_TRUE(f.window->dialog_saving->isVisible());
    QDir().mkpath("screenshots");
    f.window->dialog_saving->grab().save("screenshots/saving_a_folder.every_photo_once_in_order_with_count_and_estimate.png");
    kiv_test::write_photo(f.shoot() + "/bb.png");

    ASSERT_TRUE(kiv_test::wait_for([&] { return batch_over(*f.window); }, 60000));
    EXPECT_EQ(names_in(f.out()).toStdString(),
              "a_mv_transparent_background.png b_mv_transparent_background.png c_mv_transparent_background.png "
              "d_mv_transparent_background.png e_mv_transparent_background.png");
    EXPECT_EQ(f.window->dialog_saving->progress_bar->maximum(), 5);
    EXPECT_EQ(f.window->dialog_saving->progress_bar->value(), 5);
    EXPECT_FALSE(f.window->dialog_saving->isVisible());
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\ds / ~\\d+\\.\\ds$").match(f.window->dialog_saving->time_label->text()).hasMatch())
        << f.window->dialog_saving->time_label->text().toStdString();
    // Started on b: b, c, d, e, then a.
    QStringList order;
    QList<QPair<QDateTime, QString>> times;
    for (const char* name : {"a", "b", "c", "d", "e"})
        times.append({QFileInfo(f.out() + "/" + name + "_mv_transparent_background.png").lastModified(), name});
    std::sort(times.begin(), times.end());
    for (const auto& t : times)
        order << t.second;
    EXPECT_EQ(order.join("").toStdString(), "bcdea");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(saving_a_folder, outputs_beside_the_photos_are_never_taken_as_photos)
{
    save_fixture f(false);
    five_photos(f, "a");
    // A brush file in the folder: the question; "Current settings".
    QFile brush(f.shoot() + "/a.brush");
    ASSERT_TRUE(brush.open(QIODevice::WriteOnly));
    brush.close();
    f.window->workflow().save_folder = f.shoot() + "/";
    message_box_recorder boxes(QMessageBox::Yes);
    f.window->process_folder_button->click(); // the header's "Process all photos"
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title.toStdString(), "Use current settings or settings from brush files?");
    EXPECT_EQ(boxes.boxes[0].buttons[QMessageBox::Yes].toStdString(), "Current settings");
    EXPECT_EQ(boxes.boxes[0].buttons[QMessageBox::No].toStdString(), "Settings from brush files");
    EXPECT_EQ(boxes.boxes[0].default_button, QMessageBox::No);
    EXPECT_TRUE(f.window->workflow().batch_use_current_settings);
    ASSERT_TRUE(kiv_test::wait_for([&] { return batch_over(*f.window); }, 60000));
    EXPECT_EQ(f.window->dialog_saving->progress_bar->value(), 5);
    // Every photo has its brush file written with the settings in force; no
    // result lies beside the photos, and none was taken for a photo.
    EXPECT_EQ(names_in(f.shoot()).toStdString(), "a.brush a.png b.brush b.png c.brush c.png d.brush d.png e.brush e.png");
    EXPECT_EQ(QDir(f.shoot() + "/output").entryList(QDir::Files).size(), 5);
}

TEST(saving_a_folder, cancel_between_photos_ends_the_batch)
{
    save_fixture f(false);
    five_photos(f, "a");
    message_box_recorder boxes(QMessageBox::Yes);
    f.window->process_folder_button->click(); // the header's "Process all photos"
    ASSERT_TRUE(kiv_test::wait_for([&] { return f.window->dialog_saving->progress_bar->value() >= 2; }));
    f.window->dialog_saving->cancel_button->click();
    ASSERT_TRUE(kiv_test::wait_for([&] { return batch_over(*f.window); }));
    EXPECT_EQ(names_in(f.out()).toStdString(), "a_mv_transparent_background.png b_mv_transparent_background.png");
    EXPECT_FALSE(f.window->dialog_saving->isVisible());
    // No temporary file is left behind.
    EXPECT_EQ(QDir(f.out()).entryList(QDir::Hidden | QDir::Files).filter(".part").size(), 0);
}

TEST(saving_a_folder, second_start_while_running_changes_nothing)
{
    save_fixture f(false);
    five_photos(f, "a");
    message_box_recorder boxes(QMessageBox::Yes);
    f.window->process_folder_button->click(); // the header's "Process all photos"
    ASSERT_TRUE(kiv_test::wait_for([&] { return f.window->dialog_saving->progress_bar->value() >= 1; }));
    f.window->process_folder_button->click(); // the header's "Process all photos"
    QMetaObject::invokeMethod(f.window.get(), "slot_save_folder", Qt::QueuedConnection);
    ASSERT_TRUE(kiv_test::wait_for([&] { return batch_over(*f.window); }, 60000));
    EXPECT_EQ(f.window->dialog_saving->progress_bar->value(), 5);
    EXPECT_EQ(QDir(f.out()).entryList(QDir::Files).size(), 5);
}

// A brush file that cannot be written after its photo's save is tried again
// when the batch leaves the photo, and the failure is told once; the others
// are written once each.
TEST(saving_a_folder, a_brush_file_not_written_is_tried_again_on_leaving_its_photo)
{
    save_fixture f(false);
    five_photos(f, "b");
    // A folder in the place of c's brush file: every write of it fails.
    ASSERT_TRUE(QDir().mkpath(f.shoot() + "/c.brush"));
    message_box_recorder boxes(QMessageBox::Yes);
    log_capture log;
    f.window->process_folder_button->click(); // the header's "Process all photos"
    ASSERT_TRUE(kiv_test::wait_for([&] { return batch_over(*f.window); }, 60000));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(log.matching("Brush not saved").size(), 1) << log.messages().join("\n").toStdString();
    EXPECT_EQ(log.matching("c.brush").size(), 2); // the report, and the second try's log line
    EXPECT_TRUE(log.matching("b.brush").isEmpty());
    EXPECT_EQ(names_in(f.shoot()).toStdString(), "a.brush a.png b.brush b.png c.png d.brush d.png e.brush e.png");
}

// While the batch saves a photo, the photo it steps to next is decoded; a
// next photo replaced meanwhile is read again, never saved from the old pixels.
TEST(saving_a_folder, the_next_photo_is_decoded_during_the_save_and_read_again_when_it_changed)
{
    save_fixture f(false);
    five_photos(f, "a");
    message_box_recorder boxes(QMessageBox::Yes);
    photo_workflow& flow = f.window->workflow();
    QStringList decoded_ahead;
    QObject context;
    QObject::connect(&flow, &photo_workflow::action_done, &context, [&](const QString& name, const QStringList&) {
        if (name != "ImageSaved")
            return;
        decoded_ahead << (flow.next_photo_decode ? QFileInfo(flow.next_photo_decode->path()).fileName() : QString("-"));
        if (decoded_ahead.size() == 1) {
            // b, after its decode started: another picture of another size, dated later.
            const QString b = f.shoot() + "/b.png";
            kiv_test::write_photo(b, 48, 36);
            QFile touched(b);
            ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
            ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        }
    });
    flow.start_save_folder();
    ASSERT_TRUE(kiv_test::wait_for([&] { return batch_over(*f.window); }, 60000));
    // The last photo's next one is the first: nothing is decoded ahead then.
    EXPECT_EQ(decoded_ahead.join(' ').toStdString(), "b.png c.png d.png e.png -");
    for (const auto& [name, size] : {std::pair{"a", QSize(40, 30)}, std::pair{"b", QSize(48, 36)},
                                     std::pair{"c", QSize(40, 30)}, std::pair{"e", QSize(40, 30)}})
        EXPECT_EQ(QImage(f.out() + "/" + name + "_mv_transparent_background.png").size(), size) << name;
    EXPECT_FALSE(flow.next_photo_decode);
}

namespace {

// A green-screen photo whose subject (40, 20, 40 x 40) has a colour of its own.
constexpr QRgb backdrop = qRgb(0, 255, 0);

// A 40 x 40 square of the colour from column `left`, on the backdrop.
QString coloured_photo(const QString& path, QRgb colour, int left = 40)
{
    QImage photo(120, 80, QImage::Format_RGB32);
    photo.fill(backdrop);
    for (int y = 20; y < 60; ++y)
        for (int x = left; x < left + 40; ++x)
            photo.setPixel(x, y, colour);
    EXPECT_TRUE(photo.save(path, "PNG")) << path.toStdString();
    return path;
}

// Whether a colour is the subject's (the keyed composite keeps it as it is).
bool near(QRgb seen, QRgb colour)
{
    return std::abs(qRed(seen) - qRed(colour)) <= 6 && std::abs(qGreen(seen) - qGreen(colour)) <= 6 &&
           std::abs(qBlue(seen) - qBlue(colour)) <= 6;
}

} // namespace

// Whoever starts the batch (the header's button, here with the current
// settings, or a companion's "ExportAllInFolder" over a real socket, with the
// settings from brush files), once it has come round, the main view and the
// navigator show the photo whose name the window shows, and the strip shows
// each photo's own thumbnail, keyed with its own mask: the subjects stand in
// different places, so a mask of another photo would leave backdrop in it.
// The batch steps without refreshing the view, so whatever refreshed it last
// shows: here a view button clicked on the way.
TEST(saving_a_folder, afterwards_view_navigator_and_thumbnails_show_their_photos)
{
    const struct {
        const char* name;
        QRgb colour;
        int left;
    } photos[] = {{"a", qRgb(200, 60, 50), 5}, {"b", qRgb(50, 70, 210), 40}, {"c", qRgb(190, 120, 60), 75}};
    const QRgb blue = photos[1].colour;
    const struct {
        const char* how;
        std::function<void(MainWindow&, kiv_test::raw_peer&)> start;
    } starters[] = {
        {"button", [](MainWindow& w, kiv_test::raw_peer&) { QTest::mouseClick(w.process_folder_button, Qt::LeftButton); }},
        {"companion",
         [](MainWindow& w, kiv_test::raw_peer& peer) {
             w.workflow().register_ipc_commands(*w.remote_server);
             const QString name = kiv_test::start_server(*w.remote_server, kiv_test::endpoint::folder_batch);
             ASSERT_TRUE(kiv_test::connect_raw(peer, *w.remote_server, name));
             peer.send(kiv_test::call_frame(1, "DoAction", QVariantMap{{"Name", "ExportAllInFolder"}}));
         }},
    };
    for (const auto& starter : starters) {
        SCOPED_TRACE(starter.how);
        QTemporaryDir root;
        const QString shoot = root.path() + "/shoot", out = root.path() + "/out";
        QDir().mkpath(shoot);
        QSettings().clear();
        MainWindow w;
        w.settings.clear();
        w.workflow().save_folder = out + "/";
        for (const auto& p : photos)
            coloured_photo(shoot + "/" + p.name + ".png", p.colour, p.left);
        const QString b = shoot + "/b.png";
        w.resize(1200, 800);
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 120000));
        ASSERT_TRUE(kiv_test::wait_for([&] { return w.restore_finished; }));
        w.workflow().load_photo(b, true, true, true);
        ASSERT_TRUE(kiv_test::wait_for([&] { return w.engine().view_mode == 3; }));
        message_box_recorder boxes(QMessageBox::Yes);
        kiv_test::raw_peer peer;

        starter.start(w, peer);
        // On the way, at another photo, the person clicks the header's
        // composite view button (the saving dialog has the keys meanwhile).
        ASSERT_TRUE(kiv_test::wait_for([&] { return w.workflow().is_busy_saving && w.workflow().photo_path != b; }));
        QTest::mouseClick(w.view_mode_buttons->button(3), Qt::LeftButton);
        ASSERT_TRUE(kiv_test::wait_for([&] { return batch_over(w); }, 60000));
        EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 3);
        ASSERT_EQ(w.workflow().photo_path, b);

        const QPointF centre(60, 40); // the subject's middle, in scene pixels
        const auto middle_of_thumbnail = [&](const char* name) {
            const auto entry = w.workflow().thumbnails.find(shoot + "/" + name);
            const QImage small = entry == w.workflow().thumbnails.end() ? QImage() : entry->second;
            return small.isNull() ? QRgb(0) : small.pixel(small.width() / 2, small.height() / 2);
        };
        QRgb view = 0, navigator = 0;
        const bool shown = kiv_test::wait_for([&] {
            view = w.main_view->viewport()->grab().toImage().pixel(w.main_view->mapFromScene(centre));
            navigator = w.navigation_view->viewport()->grab().toImage().pixel(w.navigation_view->mapFromScene(centre));
            return near(view, blue) && near(navigator, blue);
        });
        QDir().mkpath("screenshots");
        w.grab().save(QStringLiteral("screenshots/saving_a_folder.afterwards_%1.png").arg(starter.how));
        EXPECT_TRUE(shown) << std::hex << "view " << view << ", navigator " << navigator;
        const auto opaque_backdrop_in_thumbnail = [&](const char* name) {
            const auto entry = w.workflow().thumbnails.find(shoot + "/" + name);
            int count = 0;
            if (entry != w.workflow().thumbnails.end())
                for (int y = 0; y < entry->second.height(); ++y)
                    for (int x = 0; x < entry->second.width(); ++x) {
                        const QRgb seen = entry->second.pixel(x, y);
                        count += qAlpha(seen) > 200 && near(seen, backdrop);
                    }
            return count;
        };
        for (const auto& p : photos) {
            EXPECT_TRUE(near(middle_of_thumbnail(p.name), p.colour))
                << p.name << ": " << std::hex << middle_of_thumbnail(p.name);
            EXPECT_EQ(opaque_backdrop_in_thumbnail(p.name), 0) << p.name;
        }
        EXPECT_TRUE(boxes.boxes.empty());
    }
}

// The companion asks for the whole folder and, in the same breath, for
// another photo. Its calls wait for the batch's end: the batch saves every
// photo of the folder (a load between or inside its steps made it follow that
// photo and come round early, leaving photos unsaved without a word, and
// wrote that photo's brush file under the step's own write), and the photo
// asked for is loaded after it, once.
TEST(saving_a_folder, a_companions_calls_behind_it_wait_for_its_end)
{
    save_fixture f(false);
    five_photos(f, "c");
    message_box_recorder boxes(QMessageBox::Yes);
    log_capture log;
    MainWindow& w = *f.window;
    w.workflow().register_ipc_commands(*w.remote_server);
    const QString name = kiv_test::start_server(*w.remote_server, kiv_test::endpoint::folder_batch);
    kiv_test::raw_peer peer;
    ASSERT_TRUE(kiv_test::connect_raw(peer, *w.remote_server, name));
    peer.auto_reply = true;
    const QString a = f.shoot() + "/a.png";
    peer.send(kiv_test::call_frame(1, "DoAction", QVariantMap{{"Name", "ExportAllInFolder"}}) +
              kiv_test::call_frame(2, "LoadFiles", QVariantMap{{"Photo", a}}));

    ASSERT_TRUE(kiv_test::wait_for([&] { return kiv_test::reply_to(peer, 2) && batch_over(w); }, 60000));
    EXPECT_EQ(names_in(f.out()).toStdString(),
              "a_mv_transparent_background.png b_mv_transparent_background.png c_mv_transparent_background.png "
              "d_mv_transparent_background.png e_mv_transparent_background.png");
    int saved = 0;
    for (const auto& frame : peer.frames)
        saved += frame.command == "ActionDone" && frame.value.toMap().value("Name") == "ImageSaved";
    EXPECT_EQ(saved, 5);
    EXPECT_EQ(w.workflow().photo_path.toStdString(), a.toStdString());
    EXPECT_TRUE(log.matching("Brush not saved").isEmpty()) << log.matching("Brush not saved").join('\n').toStdString();
    EXPECT_TRUE(boxes.boxes.empty());
}

// A metadata tool that hangs on its first write is waited for once: the
// rest of the batch goes on at once without tags, every photo's output and
// brush file is kept, the saving window says why, and the end of the batch
// tells it once, in the notice strip (no box).
TEST(saving_a_folder, a_stuck_metadata_tool_costs_one_wait_not_one_per_file)
{
    using tool = kiv_test::fake_metadata_tool;
    for (const tool::on_write behaviour : {tool::on_write::hang, tool::on_write::stop}) {
        SCOPED_TRACE(behaviour == tool::on_write::hang ? "hang" : "stop");
        save_fixture f(false);
        for (const char* name : {"a", "b", "c"})
            kiv_test::write_photo(f.shoot() + "/" + name + ".png");
        f.open(f.shoot() + "/a.png");
        // The photo is loaded with the installed tool; its stand-in takes the batch.
        tool fake(f.root.path(), behaviour);
        ASSERT_TRUE(fake.ok);
        kiv::exiftool::set_timeout(1000);
        message_box_recorder boxes(QMessageBox::Yes);
        f.window->process_folder_button->click(); // the header's "Process all photos"
        ASSERT_TRUE(kiv_test::wait_for([&] { return batch_over(*f.window); }, 300000));

        EXPECT_EQ(fake.writes(), 1) << "a write per file reached a tool that hangs";
        EXPECT_EQ(fake.starts(), 1);
        EXPECT_EQ(names_in(f.out()).toStdString(),
                  "a_mv_transparent_background.png b_mv_transparent_background.png c_mv_transparent_background.png");
        EXPECT_EQ(names_in(f.shoot()).toStdString(), "a.brush a.png b.brush b.png c.brush c.png");
        EXPECT_TRUE(boxes.boxes.empty());
        const QString told = f.window->notice->text();
        EXPECT_TRUE(told.contains("the metadata tool stopped answering")) << told.toStdString();
        for (const char* file : {"/a_mv_transparent_background.png", "/c_mv_transparent_background.png"})
            EXPECT_TRUE(told.contains(f.out() + file)) << file << "\n" << told.toStdString();
        EXPECT_TRUE(told.contains(f.shoot() + "/b.brush: its strokes were saved, but not its settings"))
            << told.toStdString();
        // Each file once, as it stands at the batch's end (the photo it comes
        // round to has its brush file written again).
        for (const char* file : {"/a.brush", "/b.brush", "/c.brush"})
            EXPECT_EQ(told.count(f.shoot() + file), 1) << file << "\n" << told.toStdString();
        EXPECT_EQ(f.window->notice->count(), 1);
        // The saving window said why no tags came.
        EXPECT_EQ(f.window->dialog_saving->told_label->text().toStdString(),
                  "The metadata tool stopped answering: saving without tags.");
    }
}

namespace {

// The pixels of a picture file, whatever its tags.
QImage pixels_of(const QString& file)
{
    return QImage(file).convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// a, b and c, each with a brush file of its own settings (crops that change
// its output). With the metadata tool stuck on the first photo and given up
// on, the brush files after it cannot be read: a batch with the brush files'
// settings saves none of those photos with the settings on screen, which are
// the photo's before, and tells them; what it saves has its photo's own
// settings. A step with Auto Save then neither saves the photo it leaves,
// whose settings were not read either, nor keeps quiet about the one it
// opens.
TEST(saving_a_folder, with_the_tool_given_up_no_photo_is_saved_with_another_photo_s_settings)
{
    save_fixture f(false);
    const QStringList names{"a", "b", "c"};
    const crop_rectangle crops[] = {{0, 0, 39, 29}, {4, 3, 20, 10}, {14, 9, 22, 16}};
    auto& flow = f.window->workflow();
    const auto open_with_brush = [&](const QString& name) {
        flow.load_photo(f.shoot() + "/" + name + ".png", true, true, false);
    };
    for (int i = 0; i < names.size(); ++i) {
        kiv_test::write_photo(f.shoot() + "/" + names[i] + ".png");
        open_with_brush(names[i]);
        f.window->shrink_mask_box->setChecked(i > 0);
        f.window->engine().crop_rect = crops[i];
        flow.brush_modified = true;
        ASSERT_TRUE(flow.save_brush(false));
    }
    const auto output = [&](const QString& name) { return f.out() + "/" + name + "_mv_transparent_background.png"; };
    message_box_recorder boxes(QMessageBox::No); // "Settings from brush files"
    // What each photo's own settings give, with the installed tool.
    std::map<QString, QImage> own;
    open_with_brush("a");
    f.window->process_folder_button->click();
    ASSERT_TRUE(kiv_test::wait_for([&] { return batch_over(*f.window); }, 120000));
    for (const QString& name : names) {
        own[name] = pixels_of(output(name));
        ASSERT_FALSE(own[name].isNull()) << name.toStdString();
        QFile::remove(output(name));
    }
    ASSERT_NE(own["a"], own["b"]);
    ASSERT_NE(own["b"], own["c"]);

    open_with_brush("a");
    kiv_test::fake_metadata_tool tool(f.root.path(), kiv_test::fake_metadata_tool::on_write::hang);
    ASSERT_TRUE(tool.ok);
    kiv::exiftool::set_timeout(1000);
    boxes.boxes.clear();
    log_capture log;
    f.window->process_folder_button->click();
    ASSERT_TRUE(kiv_test::wait_for([&] { return batch_over(*f.window); }, 300000));
    EXPECT_EQ(tool.writes(), 1);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QImage saved = pixels_of(output(name));
        if (!saved.isNull())
            EXPECT_TRUE(saved == own[name]) << "saved with another photo's settings";
    }
    EXPECT_FALSE(pixels_of(output("a")).isNull()) << "a's settings were read before the tool got stuck";
    // The photos not saved are told, in the notice (a batch opens no box).
    const QStringList failed = log.matching("Some files could not be saved:");
    ASSERT_EQ(failed.size(), 1) << log.messages().join("\n").toStdString();
    for (const char* name : {"b", "c"})
        EXPECT_TRUE(failed[0].contains(QString("- %1.png: its settings could not be read from its brush file (the "
                                               "metadata tool stopped answering)")
                                           .arg(name)))
            << name << "\n" << failed[0].toStdString();
    EXPECT_EQ(boxes.boxes.size(), 1u); // the batch's question
    // The batch came round to a, whose settings could not be read either.
    EXPECT_EQ(flow.photo_path, f.shoot() + "/a.png");
    EXPECT_EQ(log.matching("Settings not read: The settings of \"a.png\"").size(), 1);

    // The person steps on with Auto Save: a is not saved with the settings
    // on screen; b, opened, is told.
    f.window->toggle_auto_save->setChecked(true);
    const QImage a_before = pixels_of(output("a"));
    boxes.boxes.clear();
    ASSERT_TRUE(flow.photo_next(true, true, true, true));
    EXPECT_EQ(flow.photo_path, f.shoot() + "/b.png");
    EXPECT_EQ(pixels_of(output("a")), a_before) << "a was saved with the settings on screen";
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains("- a.png: its settings could not be read from its brush file"))
        << boxes.boxes[0].text.toStdString();
    EXPECT_EQ(log.matching("Settings not read: The settings of \"b.png\"").size(), 1);
    EXPECT_EQ(f.window->notice->title(), "Settings not read");
}
