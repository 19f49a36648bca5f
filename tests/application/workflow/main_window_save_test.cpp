#include "support/fake_metadata_tool.h"
#include "support/folder_lock.h"
#include "support/full_file_system.h"
#include "support/installed_translators.h"
#include "save_fixture.h"
#include "kiv/base/profiling_timer.h"
#include "support/ipc_peer.h"
#include "support/log_capture.h"
#include "support/std_stream_capture.h"
#include "support/message_box_recorder.h"
#include "window/problem_notice.h"
#include <QAbstractButton>
#include <QDir>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using kiv_test::names_in;
using kiv_test::save_fixture;

namespace {

void enable_formats(MainWindow& w, bool png, bool tiff, bool jpeg, bool bmp)
{
    w.settings.setValue("settings_format_png", png);
    w.settings.setValue("settings_format_tiff", tiff);
    w.settings.setValue("settings_format_jpeg", jpeg);
    w.settings.setValue("settings_format_bmp", bmp);
}

// "ActionDone" calls the peer received, by their "Name".
QStringList actions_done(const kiv_test::raw_peer& peer)
{
    QStringList names;
    for (const QVariantMap& arguments : kiv_test::calls_received(peer, "ActionDone"))
        names << arguments.value("Name").toString();
    return names;
}

struct connected_peer {
    kiv_test::raw_peer peer;
    explicit connected_peer(MainWindow& w)
    {
        const QString name = kiv_test::start_server(*w.remote_server, kiv_test::endpoint::save);
        EXPECT_TRUE(kiv_test::connect_raw(peer, *w.remote_server, name));
    }
};

} // namespace

TEST(saving, names_per_format_and_background)
{
    struct {
        int background; // main view background type
        const char* formats; // p t j b
        const char* expected;
    } cases[] = {
        {0, "p", "IMG_1_mv_transparent_background.png"},
        {0, "pjb", "IMG_1_mv.bmp IMG_1_mv.jpg IMG_1_mv_transparent_background.png"},
        {0, "jb", "IMG_1_mv.bmp IMG_1_mv.jpg"},
        {0, "t", "IMG_1_mv_transparent_background.tif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formats);
        save_fixture f;
        const std::string formats = c.formats;
        enable_formats(*f.window, formats.find('p') != std::string::npos, formats.find('t') != std::string::npos,
                       formats.find('j') != std::string::npos, formats.find('b') != std::string::npos);
        EXPECT_EQ(f.stem().toStdString(), (f.out() + "/IMG_1_mv").toStdString());
        const save_report r = f.window->workflow().save(QString());
        EXPECT_TRUE(r.failed.isEmpty()) << r.failed.join('\n').toStdString();
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        EXPECT_EQ(names_in(f.out()).toStdString(), c.expected);
    }
}

TEST(saving, into_the_photo_folder_goes_to_its_output_subfolder)
{
    save_fixture f;
    f.window->workflow().save_folder = f.shoot(); // no trailing "/"
    f.window->workflow().set_output_filename();
    const save_report r = f.window->workflow().save(QString());
    ASSERT_EQ(r.written.size(), 1);
    EXPECT_EQ(f.window->workflow().save_folder.toStdString(), (f.shoot() + "/output/").toStdString());
    EXPECT_EQ(f.stem().toStdString(), (f.shoot() + "/output/IMG_1_mv").toStdString());
    EXPECT_EQ(names_in(f.shoot() + "/output").toStdString(), "IMG_1_mv_transparent_background.png");
    EXPECT_EQ(names_in(f.shoot()).toStdString(), "IMG_1.png");
    // The next save of a photo of that folder lands there again.
    f.window->workflow().save(QString());
    EXPECT_EQ(f.window->workflow().save_folder.toStdString(), (f.shoot() + "/output/").toStdString());
}

TEST(saving, written_picture_has_the_output_size_and_the_photo_profile)
{
    save_fixture f;
    f.window->fixed_size_radio->setChecked(true);
    f.window->size_x_edit->setText("64");
    f.window->size_y_edit->setText("48");
    const save_report r = f.window->workflow().save(QString());
    ASSERT_EQ(r.written.size(), 1);
    keying_members::image_photo back;
    ASSERT_TRUE(back.load(r.written[0], false, false, false));
    EXPECT_EQ(back.width(), 64);
    EXPECT_EQ(back.height(), 48);
}

// "Keep size of subject" cuts at the subject's box; a photo of the bare
// backdrop has no subject, and is cut to the whole photo or its crop, never
// to the box of the photo before.
TEST(saving, keep_size_of_subject_without_a_subject_keeps_the_whole_photo_or_its_crop)
{
    save_fixture f;
    f.window->keep_subject_radio->click();
    f.window->margin_edit->setText("0");
    auto saved_size = [&] {
        const save_report r = f.window->workflow().save(QString());
        EXPECT_EQ(r.written.size(), 1);
        keying_members::image_photo back;
        if (r.written.isEmpty() || !back.load(r.written[0], false, false, false))
            return QSize();
        QFile::remove(r.written[0]);
        return QSize(back.width(), back.height());
    };
    EXPECT_EQ(saved_size(), QSize(20, 15)); // the grey square of IMG_1

    const QString bare = f.shoot() + "/IMG_2.png";
    kiv_test::make_photo(40, 30, [](int, int) { return kiv_test::backdrop_green; })
        .save(bare, std::string(), 100, kiv::save_libraries::fpng, false, false, true);
    f.open(bare);
    {
        log_capture log;
        EXPECT_EQ(saved_size(), QSize(40, 30));
        EXPECT_EQ(log.matching("No subject found in '" + bare + "'").size(), 1) << log.messages().join("\n").toStdString();
    }
    // The crop counts while the mask panel's "Shrink Mask" is on.
    f.window->shrink_mask_box->setChecked(true);
    f.window->engine().crop_rect = {4, 3, 20, 10};
    EXPECT_EQ(saved_size(), QSize(21, 11)); // the crop's columns 4 to 24 and rows 3 to 13
}

TEST(saving, cancel_before_and_between_formats)
{
    {
        save_fixture f;
        enable_formats(*f.window, true, true, true, false);
        connected_peer companion(*f.window);
        f.window->dialog_saving->progress_bar->setRange(0, 5);
        f.window->dialog_saving->progress_bar->setValue(1);
        f.window->dialog_saving->cancelled = true;
        const save_report r = f.window->workflow().save(QString());
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(names_in(f.out()).toStdString(), "");
        EXPECT_EQ(f.window->dialog_saving->progress_bar->value(), 1);
        kiv_test::spin(200);
        EXPECT_TRUE(actions_done(companion.peer).isEmpty());
    }
    {
        // The folder batch's dialog: Cancel clicked while the first format is written.
        save_fixture f;
        enable_formats(*f.window, true, true, true, false);
        f.window->dialog_saving->show(true);
        f.window->dialog_saving->progress_bar->setRange(0, 5);
        f.window->dialog_saving->progress_bar->setValue(0);
        QTimer::singleShot(0, f.window->dialog_saving, [&] { f.window->dialog_saving->cancel_button->click(); });
        const save_report r = f.window->workflow().save(QString());
        EXPECT_TRUE(r.cancelled);
        EXPECT_FALSE(f.window->dialog_saving->isVisible());
        EXPECT_EQ(names_in(f.out()).toStdString(), "IMG_1_mv_transparent_background.png");
        EXPECT_EQ(f.window->dialog_saving->progress_bar->value(), 0);
    }
    {
        // PNG and JPEG: the JPEG's pixels are being written beside the PNG
        // when Cancel comes; they leave nothing behind.
        save_fixture f;
        enable_formats(*f.window, true, false, true, false);
        f.window->dialog_saving->show(true);
        QTimer::singleShot(0, f.window->dialog_saving, [&] { f.window->dialog_saving->cancel_button->click(); });
        const save_report r = f.window->workflow().save(QString());
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(names_in(f.out()).toStdString(), "IMG_1_mv_transparent_background.png");
    }
}

// A JPEG after a PNG has its pixels written while the PNG is written: the
// file is the one a save of the JPEG alone writes, tags and all.
TEST(saving, a_jpeg_written_beside_a_png_is_the_jpeg_written_alone)
{
    save_fixture f;
    const auto bytes = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    enable_formats(*f.window, false, false, true, false);
    ASSERT_TRUE(f.window->workflow().save(QString()).failed.isEmpty());
    const QString jpeg = f.out() + "/IMG_1_mv.jpg";
    const QByteArray alone = bytes(jpeg);
    ASSERT_FALSE(alone.isEmpty()) << names_in(f.out()).toStdString();
    ASSERT_TRUE(QFile::remove(jpeg));

    for (const bool png_fast : {false, true}) {
        f.window->settings.setValue("settings_format_png_compression", png_fast ? 0 : 1);
        enable_formats(*f.window, true, false, true, false);
        const save_report r = f.window->workflow().save(QString());
        EXPECT_TRUE(r.failed.isEmpty());
        EXPECT_EQ(names_in(f.out()).toStdString(), "IMG_1_mv.jpg IMG_1_mv_transparent_background.png");
        EXPECT_TRUE(bytes(jpeg) == alone) << "fast PNG: " << png_fast;
        ASSERT_TRUE(QFile::remove(jpeg));
        ASSERT_TRUE(QFile::remove(f.out() + "/IMG_1_mv_transparent_background.png"));
    }
}

TEST(saving, companion_hears_of_every_save_and_of_the_files_it_could_not_write)
{
    save_fixture f;
    connected_peer companion(*f.window);
    message_box_recorder boxes(QMessageBox::Ok);

    f.window->workflow().save_single(false);
    EXPECT_TRUE(kiv_test::wait_for([&] { return actions_done(companion.peer).size() == 1; }));
    EXPECT_EQ(kiv_test::calls_received(companion.peer, "ActionDone")[0], (QVariantMap{{"Name", "ImageSaved"}}));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FALSE(f.window->dialog_saving->isVisible());
    EXPECT_FALSE(f.window->workflow().is_busy_saving);

    // A folder that cannot be written: the person at the window gets the box,
    // the companion the end of the save with the file that was not written.
    const QString file = f.out() + "/IMG_1_mv_transparent_background.png";
    QFile::remove(file);
    {
        kiv_test::folder_lock lock(f.out());
        if (!lock.ok)
            GTEST_SKIP() << "the folder cannot be made read-only here";
        f.window->workflow().save_single(false);
        EXPECT_TRUE(kiv_test::wait_for([&] { return actions_done(companion.peer).size() == 2; }));
    }
    EXPECT_EQ(kiv_test::calls_received(companion.peer, "ActionDone")[1],
              (QVariantMap{{"Name", "ImageSaved"}, {"Failed", QStringList{file}}}));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title.toStdString(), "Error");
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("Some files could not be saved:\n- " + file + ": "))
        << boxes.boxes[0].text.toStdString();
    EXPECT_EQ(names_in(f.out()).toStdString(), "");

    // A save refused before anything is written ends the same way.
    f.window->fixed_size_radio->setChecked(true);
    f.window->size_x_edit->setText("10");
    f.window->size_y_edit->setText("10");
    f.window->padding_edit->setText("5");
    f.window->workflow().save_single(false);
    EXPECT_TRUE(kiv_test::wait_for([&] { return actions_done(companion.peer).size() == 3; }));
    EXPECT_EQ(kiv_test::calls_received(companion.peer, "ActionDone")[2],
              (QVariantMap{{"Name", "ImageSaved"}, {"Failed", QStringList{f.stem() + ".png"}}}));
}

// Why a file could not be written is said in the person's language, in the
// box, the notice strip and the log alike.
TEST(saving, the_reason_of_a_failed_write_is_said_in_the_person_s_language)
{
    const struct {
        const char* code;
        const char* reason;
    } rows[] = {{"de", "ein Ordner trägt diesen Namen"}, {"fr", "un dossier porte ce nom"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        const kiv_test::installed_translators language(row.code);
        ASSERT_TRUE(language.installed);
        save_fixture f;
        message_box_recorder boxes(QMessageBox::Ok);
        log_capture log;
        // A folder stands where the output file goes.
        const QString file = f.out() + "/IMG_1_mv_transparent_background.png";
        ASSERT_TRUE(QDir().mkpath(file));
        const QString reason = QString::fromUtf8(row.reason);
        f.window->workflow().save_single(false);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_TRUE(boxes.boxes[0].text.contains(file + ": " + reason)) << boxes.boxes[0].text.toStdString();
        {
            MainWindow::unattended_scope unattended(*f.window);
            f.window->workflow().save_single(false);
        }
        EXPECT_EQ(boxes.boxes.size(), 1u);
        EXPECT_TRUE(f.window->notice->text().contains(file + ": " + reason)) << f.window->notice->text().toStdString();
        EXPECT_EQ(log.matching(reason).size(), 4) << log.messages().join('\n').toStdString();
    }
}

// A full disk is told as such in the person's language, for every format, in
// the box and in the log's line, whose frame is translated too; no English
// line beside it names the hidden file the picture was being written to.
TEST(saving, a_full_disk_is_told_in_the_person_s_language)
{
    const struct {
        const char* code;
        const char* reason;
        const char* logged; // %1 the file, %2 the reason
    } rows[] = {
        {"de", "die Datei konnte nicht geschrieben werden: der Datenträger ist voll",
         "Speichern von '%1' fehlgeschlagen: %2."},
        {"fr", "le fichier n'a pas pu être écrit\u00a0: le disque est plein",
         "Échec de l'enregistrement de '%1'\u00a0: %2."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        const kiv_test::installed_translators language(row.code);
        ASSERT_TRUE(language.installed);
        save_fixture f;
        enable_formats(*f.window, true, true, true, true);
        const kiv_test::full_file_system full(f.out());
        if (!full.ok)
            GTEST_SKIP() << full.why;
        message_box_recorder boxes(QMessageBox::Ok);
        log_capture log;
        std_stream_capture streams;
        f.window->workflow().save_single(false);
        const QString all = log.messages().join('\n') + '\n' + QString::fromUtf8(streams.take().err);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        const QString reason = QString::fromUtf8(row.reason);
        const QString stem = f.stem();
        for (const QString& file : {stem + "_transparent_background.png", stem + "_transparent_background.tif",
                                    stem + ".jpg", stem + ".bmp"}) {
            SCOPED_TRACE(file.toStdString());
            EXPECT_TRUE(boxes.boxes[0].text.contains(file + ": " + reason)) << boxes.boxes[0].text.toStdString();
            EXPECT_EQ(log.matching(QString::fromUtf8(row.logged).arg(file, reason)).size(), 1) << all.toStdString();
        }
        for (const char* english : {"Can't save", "No space left", "IO error", "FreeImage Error", "libpng", ".part."})
            EXPECT_FALSE(all.contains(QString::fromUtf8(english))) << english << "\n" << all.toStdString();
        EXPECT_EQ(names_in(f.out()).toStdString(), kiv_test::full_file_system::filler_name);
    }
}

TEST(saving, single_save_refuses_what_it_cannot_do)
{
    struct {
        bool photo;
        const char* x;
        const char* y;
        const char* padding;
        const char* box_start; // empty: the save runs
    } cases[] = {
        {false, "", "", "", "There's no output image which could be saved.\nYou need to load a photo first."},
        {true, "100", "100", "50", "The border is too big for the image size."},
        {true, "", "100", "0", "The border is too big for the image size."},
        {true, "100", "100", "49", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.x) + "x" + c.y + " padding " + c.padding);
        save_fixture f(c.photo);
        message_box_recorder boxes(QMessageBox::Ok);
        f.window->fixed_size_radio->setChecked(true);
        f.window->size_x_edit->setText(c.x);
        f.window->size_y_edit->setText(c.y);
        f.window->padding_edit->setText(c.padding);
        f.window->workflow().save_single(false);
        if (*c.box_start) {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].title.toStdString(), "Error");
            EXPECT_TRUE(boxes.boxes[0].text.startsWith(c.box_start)) << boxes.boxes[0].text.toStdString();
            EXPECT_EQ(names_in(f.out()).toStdString(), "");
        } else {
            EXPECT_TRUE(boxes.boxes.empty());
            EXPECT_EQ(names_in(f.out()).toStdString(), "IMG_1_mv_transparent_background.png");
        }
        EXPECT_FALSE(f.window->dialog_saving->isVisible());
    }
}

TEST(saving, identity_icc_table_during_the_save_and_the_old_one_after)
{
    save_fixture f;
    enable_formats(*f.window, true, true, false, false);
    // A table that is plainly not the identity: every colour shown as red.
    auto* table = reinterpret_cast<uint32_t*>(f.window->engine().icc_lut.data);
    for (size_t i = 0; i < (size_t(1) << 24); ++i)
        table[i] = 0xFFFF0000u;
    // The counted dialog lets events run between the formats; sample the table there.
    f.window->dialog_saving->show(true);
    uint32_t during = 0;
    QTimer::singleShot(0, f.window.get(),
                       [&] { during = reinterpret_cast<uint32_t*>(f.window->engine().icc_lut.data)[0x123456]; });
    f.window->workflow().save_single(false);
    EXPECT_EQ(during, 0xFF123456u);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(f.window->engine().icc_lut.data)[0x123456], 0xFFFF0000u);
    EXPECT_EQ(names_in(f.out()).toStdString(),
              "IMG_1_mv_transparent_background.png IMG_1_mv_transparent_background.tif");
    EXPECT_FALSE(f.window->dialog_saving->isVisible()); // a single save ends a running batch
}

TEST(saving, auto_save_only_while_on_and_no_save_runs)
{
    save_fixture f;
    QAbstractButton& auto_save_toggle = *f.window->toggle_auto_save; // the photo panel's "Auto Save"
    ASSERT_FALSE(auto_save_toggle.isChecked());

    f.window->workflow().auto_save();
    EXPECT_EQ(names_in(f.out()).toStdString(), "");
    auto_save_toggle.setChecked(true);
    f.window->dialog_saving->show(true); // a batch runs
    f.window->workflow().auto_save();
    EXPECT_EQ(names_in(f.out()).toStdString(), "");
    f.window->dialog_saving->hide();
    f.window->workflow().auto_save();
    EXPECT_EQ(names_in(f.out()).toStdString(), "IMG_1_mv_transparent_background.png");
    EXPECT_FALSE(f.window->dialog_saving->isVisible());
}

TEST(saving_dialog, modes_cancel_and_estimate)
{
    MainWindow window;
    sv_dialog_saving& d = *window.dialog_saving;
    d.show(false);
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.cancel_button->isVisible());
    EXPECT_FALSE(d.time_label->isVisible());
    EXPECT_EQ(d.progress_bar->maximum(), 0); // the busy indicator
    d.hide();

    static kiv::profiling_timer::clock::time_point fake;
    fake = kiv::profiling_timer::clock::now();
    kiv::profiling_timer::set_clock([] { return fake; });
    d.show(true);
    EXPECT_TRUE(d.cancel_button->isVisible());
    EXPECT_TRUE(d.time_label->isVisible());
    d.progress_bar->setRange(0, 10);
    struct {
        int done;
        int ms;
        const char* label;
    } steps[] = {{2, 4000, "4.0s / ~20.0s"}, {10, 21300, "21.3s / ~21.3s"}};
    const auto start = fake;
    for (const auto& s : steps) {
        fake = start + std::chrono::milliseconds(s.ms);
        d.progress_bar->setValue(s.done);
        d.calc_eta();
        EXPECT_EQ(d.time_label->text().toStdString(), s.label);
    }
    kiv::profiling_timer::set_clock(nullptr);

    QDir().mkpath("screenshots");
    d.grab().save("screenshots/saving_dialog.modes_cancel_and_estimate.png");

    d.cancel_button->click();
    EXPECT_TRUE(d.cancelled);
    EXPECT_FALSE(d.isVisible());
    d.show(true);
    EXPECT_FALSE(d.cancelled);
    EXPECT_EQ(d.time_label->text().toStdString(), "");
    d.hide();
}

// The pictures are whole when the metadata tool fails on their tags (it
// ends, hangs, stops itself, answers words that are not its own or writes
// garbage into what it is handed): every output is kept under its name and
// the person is told that its tags are missing and why, in their language;
// no failed write, disk or folder is blamed. A stuck tool is waited for once
// in the save, not once per file; one that failed on a PNG's tags before the
// PNG was written is not handed the PNG after.
TEST(saving, a_tool_that_fails_on_the_tags_keeps_the_pictures_and_says_so)
{
    using tool = kiv_test::fake_metadata_tool;
    const struct {
        const char* code;
        tool::on_write behaviour;
        const char* told; // the reason in the person's language
        int writes;       // how many writes the tool is asked for
    } rows[] = {
        {"en", tool::on_write::crash, "the metadata tool failed", 2},
        {"de", tool::on_write::crash, "das Metadaten-Werkzeug ist ausgefallen", 2},
        {"en", tool::on_write::hang, "the metadata tool stopped answering", 1},
        {"fr", tool::on_write::stop, "l'outil de métadonnées ne répond plus", 1},
        {"en", tool::on_write::nonsense, "the metadata tool could not write them", 3},
        {"en", tool::on_write::garbage, "the metadata tool failed", 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.code) + (row.behaviour == tool::on_write::crash      ? " crash"
                                              : row.behaviour == tool::on_write::hang     ? " hang"
                                              : row.behaviour == tool::on_write::stop     ? " stop"
                                              : row.behaviour == tool::on_write::nonsense ? " nonsense"
                                                                                          : " garbage"));
        const kiv_test::installed_translators language(row.code);
        save_fixture f;
        enable_formats(*f.window, true, false, true, false);
        // The photo is loaded with the installed tool; its stand-in takes the save.
        tool fake(f.root.path(), row.behaviour);
        ASSERT_TRUE(fake.ok);
        // A stuck tool is found within a second or two here.
        kiv::exiftool::set_timeout(1000);
        message_box_recorder boxes(QMessageBox::Ok);
        QTest::mouseClick(f.window->save_button, Qt::LeftButton);
        ASSERT_TRUE(kiv_test::wait_for([&] { return !boxes.boxes.empty() && !f.window->workflow().is_busy_saving; },
                                       120000));

        const QString png = f.stem() + "_transparent_background.png", jpeg = f.stem() + ".jpg";
        EXPECT_EQ(names_in(f.out()).toStdString(), "IMG_1_mv.jpg IMG_1_mv_transparent_background.png");
        for (const QString& file : {png, jpeg}) {
            keying_members::image_photo back;
            EXPECT_TRUE(back.load(file, false, false, false)) << file.toStdString();
            EXPECT_EQ(back.width(), 40) << file.toStdString();
        }
        ASSERT_EQ(boxes.boxes.size(), 1u);
        const QString& text = boxes.boxes[0].text;
        const QString told = QString::fromUtf8(row.told);
        EXPECT_TRUE(text.contains(png + ": " + told)) << text.toStdString();
        EXPECT_TRUE(text.contains(jpeg + ": " + told)) << text.toStdString();
        for (const char* blamed : {"could not be written", "konnte nicht geschrieben", "n'a pas pu être écrit",
                                   "disk", "Datenträger", "disque", "folder", "Ordner", "dossier"})
            EXPECT_FALSE(text.contains(QString::fromUtf8(blamed))) << blamed << "\n" << text.toStdString();
        // Ended at its first write, the stuck tool is not started again for
        // the second; the one that failed on the PNG's stub is asked for the
        // JPEG alone.
        EXPECT_EQ(fake.writes(), row.writes);
    }
}
