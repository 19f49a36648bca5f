// A photo whose brush file cannot be written: its place holds a file of the
// user's or a link, or its folder takes no new file. On the window the
// constructor builds, through its own controls (the photo panel's open button,
// strokes dragged on the main view, Ctrl+Right and Ctrl+Left on the focused
// view, a thumbnail click) and with a companion on a real socket: corrections
// are never lost unless the person chooses so, each failure is told once and
// in the person's language, and a photo nothing was done to tells nothing.
#include "kiv/ipc/ipc_v2_server.h"
#include "kiv/ui/language.h"
#include "kiv/ui/message_box.h"
#include "kiv/widgets/button_dark.h"
#include "kiv/widgets/combobox.h"
#include "panels/dialog_settings.h"
#include "support/event_wait.h"
#include "support/file_bytes.h"
#include "support/folder_lock.h"
#include "support/full_file_system.h"
#include "support/installed_translators.h"
#include "support/ipc_peer.h"
#include "support/log_capture.h"
#include "support/std_stream_capture.h"
#include "support/message_box_recorder.h"
#include "support/modal_answer.h"
#include "support/odd_pictures.h"
#include "support/widget_lookup.h"
#include "window/kiv_graphics_view.h"
#include "window/main_window.h"
#include "window/problem_notice.h"
#include "window/thumbnail_strip.h"
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using kiv_test::wait_for;

namespace {

constexpr int photo_w = 120, photo_h = 80;
const QRect subject(40, 20, 40, 40);
constexpr int composite_view = 3;
// The strokes run across the backdrop above the subject, which is
// transparent in the composite view without them and green with them.
constexpr int stroke_rows[] = {6, 12};
const QPoint on_a_stroke(20, 6);

// A green-screen photo: a subject of its own colour on a pure green backdrop.
QString write_photo(const QString& path, QRgb colour)
{
    QImage photo(photo_w, photo_h, QImage::Format_RGB32);
    photo.fill(qRgb(0, 255, 0));
    for (int y = subject.top(); y <= subject.bottom(); ++y)
        for (int x = subject.left(); x <= subject.right(); ++x)
            photo.setPixel(x, y, colour);
    EXPECT_TRUE(photo.save(path, "JPEG", 100)) << path.toStdString();
    return path;
}

// What stands in the place of x.brush; nothing, for a folder that is then
// locked against new files, or on a disk that is full.
enum class place { text_file, link_to_text, dangling_link, png_of_the_user, nothing, full_disk };

const char* name_of(place p)
{
    switch (p) {
    case place::text_file: return "a text file of the user's";
    case place::link_to_text: return "a link to a text file";
    case place::dangling_link: return "a link to nothing";
    case place::png_of_the_user: return "a PNG of the user's";
    case place::nothing: return "nothing, in a folder that takes no new file";
    case place::full_disk: return "nothing, on a full disk";
    }
    return "";
}

// The place as it is: the bytes of a file, or where a link points.
QByteArray place_state(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return "link to " + info.symLinkTarget().toUtf8();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "nothing";
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
}

// The opaque green pixels of a picture: the strokes over the backdrop, which
// is transparent in the composite view without them.
int green_pixels(const QImage& picture)
{
    int n = 0;
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb c = argb.pixel(x, y);
            n += qAlpha(c) > 200 && qGreen(c) > 150 && qRed(c) < 100 && qBlue(c) < 100;
        }
    return n;
}

// The opaque pixels of a picture in x's subject colour.
int subject_pixels(const QImage& picture)
{
    int n = 0;
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb c = argb.pixel(x, y);
            n += qAlpha(c) > 200 && qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 100;
        }
    return n;
}

// x.jpg (red), x.brush of the user's and y.jpg (blue) in one folder; the
// window shown with x opened through the photo panel's button.
class unwritable_brush : public ::testing::Test {
protected:
    message_box_recorder boxes{QMessageBox::Ok};
    QTemporaryDir root;
    QString x, y, x_brush;
    bool store_cleared = [] {
        QSettings().clear();
        return true;
    }();
    // The disk of the folder, when it is to be full; it outlives the window.
    std::unique_ptr<kiv_test::full_file_system> disk;
    std::unique_ptr<MainWindow> window;

    // A fresh folder and window each time; no window when a full disk
    // cannot be had here (disk->why says why).
    void open(place kind)
    {
        peer.reset();
        window.reset();
        disk.reset();
        QDir(root.path()).removeRecursively();
        QDir().mkpath(root.path());
        if (kind == place::full_disk) {
            // Room for the photos, then none.
            disk = std::make_unique<kiv_test::full_file_system>(root.path(), 64 << 10);
            if (!disk->ok)
                return;
        }
        x = write_photo(root.filePath("x.jpg"), qRgb(200, 60, 50));
        y = write_photo(root.filePath("y.jpg"), qRgb(50, 70, 210));
        if (disk)
            ASSERT_TRUE(disk->fill_up());
        x_brush = root.filePath("x.brush");
        switch (kind) {
        case place::text_file: kiv_test::write_file(x_brush, "my notes about x\n"); break;
        case place::link_to_text:
            kiv_test::write_file(root.filePath("notes.txt"), "my notes\n");
            ASSERT_TRUE(QFile::link(root.filePath("notes.txt"), x_brush));
            break;
        case place::dangling_link: ASSERT_TRUE(QFile::link(root.filePath("gone.png"), x_brush)); break;
        case place::png_of_the_user: {
            QImage grey(photo_w, photo_h, QImage::Format_Grayscale8);
            grey.fill(127);
            ASSERT_TRUE(grey.save(x_brush, "PNG"));
            break;
        }
        case place::nothing:
        case place::full_disk: break;
        }
        window = std::make_unique<MainWindow>();
        window->resize(1200, 800);
        window->show();
        ASSERT_TRUE(wait_for([&] { return window->restore_finished; }));
        open_with_the_button(x);
        ASSERT_TRUE(showing(x));
        boxes.boxes.clear(); // a brush file that is no brush may have been told about
    }

    // The photo panel's open button, the file chosen in its dialog.
    void open_with_the_button(const QString& photo)
    {
        // In the language installed, if any.
        QAbstractButton* open_button = kiv_test::button_with_tooltip(
            *window, QCoreApplication::translate("photo_panel",
                                                 "Load a photo. This is the photo taken with a regular lighting setup."));
        ASSERT_NE(open_button, nullptr);
        kiv_test::answer_modal<QFileDialog>([photo](QFileDialog* d) {
            d->selectFile(photo);
            static_cast<QDialog*>(d)->accept();
        });
        QTest::mouseClick(open_button, Qt::LeftButton);
    }

    QString shown() const { return window->workflow().photo_path; }
    bool showing(const QString& photo)
    {
        return wait_for([&] { return shown() == photo && window->engine().view_mode == composite_view; }, 60000);
    }

    QPoint at(QPointF scene) const { return window->main_view->mapFromScene(scene); }
    void mouse(QEvent::Type type, QPointF scene, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at(scene), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(window->main_view->viewport(), &event);
    }
    // Two strokes of the white brush across the backdrop, dragged as a person does.
    void paint_two_strokes()
    {
        QAbstractButton* white = window->tool_group->button(1);
        if (!white->isChecked())
            white->click();
        for (int row : stroke_rows) {
            mouse(QEvent::MouseButtonPress, QPointF(5, row), Qt::LeftButton, Qt::LeftButton);
            for (int x = 15; x <= 115; x += 10)
                mouse(QEvent::MouseMove, QPointF(x, row), Qt::NoButton, Qt::LeftButton);
            mouse(QEvent::MouseButtonRelease, QPointF(115, row), Qt::LeftButton, Qt::NoButton);
        }
        white->click(); // the tool off again
    }
    // Whether the main view shows the strokes (green where the backdrop is cut away).
    bool view_shows_strokes() const
    {
        const QImage shot = window->main_view->viewport()->grab().toImage();
        const QRgb c = shot.pixel(at(on_a_stroke));
        return qGreen(c) > 150 && qRed(c) < 100 && qBlue(c) < 100;
    }
    // The strip's thumbnail of the photo.
    QImage thumbnail(const QString& photo) const
    {
        const auto& map = window->workflow().thumbnails;
        const auto entry = map.find(photo.left(photo.lastIndexOf('.')));
        return entry == map.end() ? QImage() : entry->second;
    }
    // Ctrl and an arrow key on the focused main view of the active window.
    void step(Qt::Key key)
    {
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 120000));
        window->main_view->setFocus();
        QTest::keyClick(window->main_view, key, Qt::ControlModifier);
    }
    void click_thumbnail(const QString& photo)
    {
        widget_thumbnail* found = nullptr;
        ASSERT_TRUE(wait_for([&] {
            for (auto* t : window->findChildren<widget_thumbnail*>())
                if (t->photo_path == photo)
                    found = t;
            return found != nullptr;
        }));
        QTest::mouseClick(found, Qt::LeftButton);
    }
    // A companion connected over a real socket to the window's server.
    std::unique_ptr<kiv_test::raw_peer> peer;
    qint32 next_id = 1;
    bool connect_companion()
    {
        peer = std::make_unique<kiv_test::raw_peer>();
        window->workflow().register_ipc_commands(*window->remote_server);
        const QString name = kiv_test::start_server(*window->remote_server, kiv_test::endpoint::unwritable_brush);
        return !name.isEmpty() && kiv_test::connect_raw(*peer, *window->remote_server, name);
    }
    // The companion's "LoadFiles".
    void companion_loads(const QString& photo)
    {
        kiv_test::call_and_wait(*peer, next_id++, "LoadFiles", {{"Photo", photo}});
        ASSERT_TRUE(showing(photo));
    }
};

} // namespace

// The steps, at the window: leaving x asks; "Stay" keeps the photo and
// its strokes, "Leave and discard" leaves them behind, as chosen. The user's
// file is never touched.
TEST_F(unwritable_brush, leaving_painted_corrections_asks_the_person)
{
    const struct {
        const char* how;
        std::function<void()> leave;
    } ways[] = {{"Ctrl+Right on the view", [this] { step(Qt::Key_Right); }},
                {"a thumbnail click", [this] { click_thumbnail(y); }}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        open(place::text_file);
        const QByteArray user_file = place_state(x_brush);
        paint_two_strokes();
        ASSERT_TRUE(wait_for([&] { return view_shows_strokes(); }));

        boxes.answer = QMessageBox::Yes;
        way.leave();
        ASSERT_EQ(boxes.boxes.size(), 1u) << "one question, nothing else";
        const recorded_box& question = boxes.boxes[0];
        EXPECT_EQ(question.icon, QMessageBox::Question);
        EXPECT_TRUE(question.text.contains(QDir::toNativeSeparators(x_brush))) << question.text.toStdString();
        EXPECT_EQ(question.buttons.at(QMessageBox::Yes).toStdString(), "Stay on this photo");
        EXPECT_EQ(question.buttons.at(QMessageBox::No).toStdString(), "Leave and discard");
        EXPECT_EQ(question.default_button, QMessageBox::Yes);
        kiv_test::spin(100);
        EXPECT_EQ(shown(), x);
        EXPECT_TRUE(view_shows_strokes());
        EXPECT_TRUE(window->workflow().brush_modified);

        boxes.answer = QMessageBox::No;
        way.leave();
        ASSERT_TRUE(showing(y));
        EXPECT_EQ(boxes.boxes.size(), 2u);
        // Back on x: as chosen, without the strokes, and nothing more to tell.
        step(Qt::Key_Left);
        ASSERT_TRUE(showing(x));
        ASSERT_TRUE(wait_for([&] { return !view_shows_strokes(); }));
        EXPECT_EQ(green_pixels(thumbnail(x)), 0);
        EXPECT_EQ(boxes.boxes.size(), 2u);
        EXPECT_EQ(place_state(x_brush), user_file);
    }
}

// "Leave and discard" lets the corrections go, not the photo: once it is
// opened again its thumbnail shows it, without them, whether the photo left
// for could be read or was refused (a 4-bit BMP), and whether the brush
// file's place is a file of the user's or a folder that takes no new file.
TEST_F(unwritable_brush, after_leave_and_discard_the_thumbnail_shows_the_photo_again)
{
    const auto strip_picture = [this](const QString& photo) {
        widget_thumbnail* found = nullptr;
        for (auto* t : window->findChildren<widget_thumbnail*>())
            if (t->photo_path == photo)
                found = t;
        return found ? found->grab().toImage() : QImage();
    };
    bool not_lockable = false;
    for (place kind : {place::text_file, place::nothing})
        for (bool refused : {false, true}) {
            SCOPED_TRACE(std::string(name_of(kind)) + (refused ? ", towards a refused file" : ", towards y"));
            open(kind);
            QString towards = y;
            if (refused) {
                towards = root.filePath("four_bit.bmp");
                for (const kiv_test::odd_picture& p : kiv_test::odd_pictures()) {
                    if (QLatin1String(p.file_name) == QFileInfo(towards).fileName()) {
                        ASSERT_TRUE(p.write(towards));
                    }
                }
                ASSERT_TRUE(QFileInfo(towards).isFile());
            }
            std::unique_ptr<kiv_test::folder_lock> lock;
            if (kind == place::nothing) {
                lock = std::make_unique<kiv_test::folder_lock>(root.path());
                if (!lock->ok) {
                    not_lockable = true;
                    continue;
                }
            }
            ASSERT_TRUE(wait_for([&] { return subject_pixels(thumbnail(x)) > 0; })) << "x's thumbnail at first";
            paint_two_strokes();
            ASSERT_TRUE(wait_for([&] { return green_pixels(thumbnail(x)) > 0; }));

            boxes.answer = QMessageBox::No; // "Leave and discard"
            open_with_the_button(towards);
            ASSERT_TRUE(wait_for([&] { return shown() == towards; }, 60000));
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(green_pixels(thumbnail(x)), 0) << "the strip shows the discarded strokes";

            click_thumbnail(x);
            ASSERT_TRUE(showing(x));
            EXPECT_TRUE(wait_for([&] { return subject_pixels(thumbnail(x)) > 0; })) << "x's thumbnail is empty";
            EXPECT_EQ(green_pixels(thumbnail(x)), 0);
            EXPECT_TRUE(wait_for([&] { return subject_pixels(strip_picture(x)) > 0; })) << "the strip draws no x";
            EXPECT_EQ(boxes.boxes.size(), 1u);
        }
    if (not_lockable)
        GTEST_SKIP() << "the folder cannot be locked here: its rows were left out";
}

// The questions are doors: what arrives while one is open (here the
// companion's "LoadFiles") waits until the step or the close it belongs to
// has ended, and then runs as it would have: the step's question, the
// close's question about the corrections, and the close's "Save current
// image?".
TEST_F(unwritable_brush, what_arrives_during_a_question_waits_for_the_step_or_close)
{
    const struct {
        const char* what;
        bool painted;
        std::function<void()> ask;
        QMessageBox::StandardButton stay;
    } rows[] = {
        {"the step's question", true, [this] { step(Qt::Key_Right); }, QMessageBox::Yes},
        {"the close's question", true, [this] { window->close(); }, QMessageBox::Yes},
        {"Save current image?", false,
         [this] {
             window->toggle_auto_save->click();
             window->close();
         },
         QMessageBox::Abort},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        open(place::text_file);
        ASSERT_TRUE(connect_companion());
        if (row.painted)
            paint_two_strokes();
        QStringList seen_meanwhile;
        log_capture log;
        kiv::message_box::set_test_hook([&](const kiv::message_box&) {
            const qint32 id = next_id++;
            peer->send(kiv_test::call_frame(id, "LoadFiles", QVariantMap{{"Photo", y}}));
            // Until the channel has looked at the call: it waits there, or runs.
            const QString waits = QString("'LoadFiles' (%1) waits: ").arg(id);
            EXPECT_TRUE(wait_for([&] { return !log.matching(waits).isEmpty() || shown() != x; }, 30000))
                << "the call never reached the window";
            seen_meanwhile << shown();
            return row.stay;
        });
        row.ask();
        EXPECT_EQ(seen_meanwhile.join(' ').toStdString(), x.toStdString());
        EXPECT_TRUE(window->isVisible());
        // Then the companion's load, unattended: x's corrections are kept.
        EXPECT_TRUE(showing(y));
        message_box_recorder after; // answers and records again
        if (!row.painted)
            continue;
        EXPECT_TRUE(window->notice->title() == "Corrections kept in memory");
        companion_loads(x);
        EXPECT_TRUE(wait_for([&] { return view_shows_strokes(); }));
        EXPECT_TRUE(after.boxes.empty());
    }
}

// Unattended (the companion loads the photos) nobody can be asked: the
// program goes on, keeps the corrections in memory and says so once; coming
// back to x shows them in the view and the thumbnail.
TEST_F(unwritable_brush, unattended_leaving_keeps_the_corrections_for_the_photo)
{
    open(place::text_file);
    const QByteArray user_file = place_state(x_brush);
    ASSERT_TRUE(connect_companion());
    paint_two_strokes();
    ASSERT_TRUE(wait_for([&] { return view_shows_strokes(); }));
    log_capture log;

    companion_loads(y);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(window->notice->count(), 1);
    EXPECT_EQ(window->notice->title().toStdString(), "Corrections kept in memory");
    EXPECT_TRUE(window->notice->text().contains("x.jpg")) << window->notice->text().toStdString();
    EXPECT_TRUE(window->notice->text().contains("not saved")) << window->notice->text().toStdString();
    EXPECT_GT(green_pixels(thumbnail(x)), 0) << "the strip shows x with its strokes meanwhile";
    QDir().mkpath("screenshots");
    window->grab().save("screenshots/unwritable_brush.corrections_kept_in_memory.png");

    companion_loads(x);
    EXPECT_TRUE(wait_for([&] { return view_shows_strokes(); }));
    EXPECT_GT(green_pixels(thumbnail(x)), 0);
    EXPECT_TRUE(window->workflow().brush_modified) << "still only in memory";
    EXPECT_EQ(window->notice->count(), 1);
    EXPECT_EQ(log.matching("Corrections kept in memory").size(), 1);
    EXPECT_EQ(place_state(x_brush), user_file);
    EXPECT_TRUE(boxes.boxes.empty());

    // Once the place is free, leaving writes them, and they are kept no more.
    ASSERT_TRUE(QFile::remove(x_brush));
    companion_loads(y);
    EXPECT_TRUE(QFileInfo(x_brush).isFile());
    EXPECT_EQ(window->notice->count(), 1);
    companion_loads(x);
    EXPECT_TRUE(wait_for([&] { return view_shows_strokes(); }));
    EXPECT_FALSE(window->workflow().brush_modified) << "read back from its file";
}

// Leaving a photo that nothing was done to tells nothing, whatever stands in
// its brush file's place, attended or not; the place is left as it is.
TEST_F(unwritable_brush, a_photo_nothing_was_done_to_tells_nothing)
{
    for (place kind : {place::text_file, place::link_to_text, place::dangling_link, place::png_of_the_user}) {
        SCOPED_TRACE(name_of(kind));
        open(kind);
        const QByteArray before = place_state(x_brush);
        log_capture log;
        step(Qt::Key_Right);
        ASSERT_TRUE(showing(y));
        step(Qt::Key_Left);
        ASSERT_TRUE(showing(x)) << shown().toStdString();

        ASSERT_TRUE(connect_companion());
        companion_loads(y);
        companion_loads(x);
        kiv_test::spin(50);
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text.toStdString();
        EXPECT_TRUE(window->notice->isHidden()) << window->notice->text().toStdString();
        EXPECT_TRUE(log.matching("corrections").isEmpty()) << log.matching("corrections").join('\n').toStdString();
        EXPECT_EQ(place_state(x_brush), before);
    }
}

// Painted, saved by the companion and left unattended, twice over. The
// companion's "SaveBrush" is answered with the failure; leaving x meets the
// same failure again, and what becomes of the corrections is only logged:
// one notice a round.
TEST_F(unwritable_brush, each_failure_is_told_once)
{
    open(place::png_of_the_user);
    ASSERT_TRUE(connect_companion());
    log_capture log;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        paint_two_strokes();
        kiv_test::call_and_wait(*peer, next_id++, "SaveBrush", {});
        ASSERT_EQ(window->notice->count(), round);
        EXPECT_EQ(window->notice->title().toStdString(), "Brush not saved");
        companion_loads(y);
        EXPECT_EQ(window->notice->count(), round) << window->notice->title().toStdString();
        companion_loads(x);
        EXPECT_EQ(window->notice->count(), round);
        EXPECT_TRUE(wait_for([&] { return view_shows_strokes(); })) << "the corrections kept in memory";
    }
    EXPECT_EQ(log.matching("Told already").size(), 2);
    EXPECT_TRUE(boxes.boxes.empty());
}

// The reasons inside the question and the notice are in the person's
// language, for each way the brush file's place can refuse it, and so is the
// log's line around the reason.
TEST_F(unwritable_brush, the_reasons_are_told_in_the_person_s_language)
{
    // The log's line: %1 the brush file, %2 the reason.
    const QString logged_de = QString::fromUtf8("Die Pinseldatei %1 konnte nicht geschrieben werden: %2"),
                  logged_fr = QString::fromUtf8("Impossible d'écrire le fichier de pinceau %1\u00a0: %2");
    // The log's line of a failure told already: %1 the first line of the notice.
    const QString told_de = QString::fromUtf8("Bereits gemeldet: %1"),
                  told_fr = QString::fromUtf8("Déjà signalé\u00a0: %1");
    const struct {
        const char* code;
        place kind;
        const char* reason;
    } rows[] = {
        {"de", place::text_file,
         "sie ist vorhanden und keine von diesem Programm geschriebene Pinseldatei; sie bleibt unverändert"},
        {"de", place::dangling_link,
         "sie ist ein symbolischer Link und keine von diesem Programm geschriebene Pinseldatei; sie bleibt unverändert"},
        {"de", place::nothing, "daneben kann keine Datei angelegt werden: keine Berechtigung"},
        {"fr", place::text_file,
         "il existe et n'est pas un fichier de pinceau écrit par ce programme\u00a0; il est laissé tel quel"},
        {"fr", place::link_to_text,
         "c'est un lien symbolique, pas un fichier de pinceau écrit par ce programme\u00a0; il est laissé tel quel"},
        {"fr", place::nothing, "aucun fichier ne peut être créé à côté\u00a0: permission refusée"},
        {"de", place::full_disk, "der Datenträger ist voll"},
        {"fr", place::full_disk, "le disque est plein"},
    };
    bool not_lockable = false;
    std::string no_full_disk;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.code) + ", " + name_of(row.kind));
        const kiv_test::installed_translators language(row.code);
        ASSERT_TRUE(language.installed);
        open(row.kind);
        if (row.kind == place::full_disk && !disk->ok) {
            no_full_disk = disk->why;
            continue;
        }
        std::unique_ptr<kiv_test::folder_lock> lock;
        if (row.kind == place::nothing) {
            lock = std::make_unique<kiv_test::folder_lock>(root.path());
            if (!lock->ok) {
                not_lockable = true;
                continue;
            }
        }
        const QString reason = "(" + QString::fromUtf8(row.reason) + ")";
        const bool german = std::string(row.code) == "de";
        const QString logged = (german ? logged_de : logged_fr).arg(x_brush, QString::fromUtf8(row.reason));
        const QString told_already = german ? told_de : told_fr;
        log_capture log;
        std_stream_capture streams;
        paint_two_strokes();

        boxes.answer = QMessageBox::Yes; // stay
        step(Qt::Key_Right);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_TRUE(boxes.boxes[0].text.contains(reason)) << boxes.boxes[0].text.toStdString();

        // The companion asks for the brush to be saved: told in the notice
        // strip; leaving x then meets the same failure, told already, and
        // only logs it.
        ASSERT_TRUE(connect_companion());
        kiv_test::call_and_wait(*peer, next_id++, "SaveBrush", {});
        ASSERT_EQ(window->notice->count(), 1);
        EXPECT_TRUE(window->notice->text().contains(reason)) << window->notice->text().toStdString();
        companion_loads(y);
        EXPECT_EQ(window->notice->count(), 1);
        EXPECT_EQ(boxes.boxes.size(), 1u);
        const QString printed = QString::fromUtf8(streams.take().err);
        const QString all = log.messages().join('\n') + '\n' + printed;
        EXPECT_FALSE(log.matching(logged).isEmpty()) << all.toStdString();
        EXPECT_EQ(log.matching(told_already.arg(QString())).size(), 1) << all.toStdString();
        // No English line around it: neither the program's nor a library's,
        // and no line names the hidden file the brush was being written to.
        for (const char* english : {"could not be written", "Told already", "libpng", "Can't save", "/.x.brush."})
            EXPECT_FALSE(all.contains(QString::fromUtf8(english))) << english << "\n" << all.toStdString();
    }
    if (not_lockable)
        GTEST_SKIP() << "the folder cannot be locked here: its rows were left out";
    if (!no_full_disk.empty())
        GTEST_SKIP() << no_full_disk << ": the full disk's rows were left out";
}

// A folder batch runs unattended: the corrections of a photo whose brush file
// it cannot write are kept in memory and shown when the batch comes round to
// it, with the current settings or with those of the brush files; the
// failure is told once and the user's file is left as it is.
TEST_F(unwritable_brush, a_folder_batch_keeps_the_corrections_it_cannot_write)
{
    const struct {
        const char* settings;
        QMessageBox::StandardButton answer;
    } rows[] = {{"current settings", QMessageBox::Yes}, {"settings from brush files", QMessageBox::No}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.settings);
        open(place::text_file);
        const QByteArray user_file = place_state(x_brush);
        window->workflow().save_folder = root.filePath("out") + "/";
        paint_two_strokes();
        boxes.answer = row.answer;
        QTest::mouseClick(window->process_folder_button, Qt::LeftButton);
        // Two photos may be saved within one wait's turn: the batch's end is
        // waited for, not its busy state on the way.
        ASSERT_TRUE(wait_for(
            [&] {
                const photo_workflow& flow = window->workflow();
                return flow.batch_posted_steps == 0 && !flow.is_busy_saving && flow.batch_start_photo.isEmpty();
            },
            60000));
        EXPECT_EQ(QDir(root.filePath("out")).entryList(QDir::Files).size(), 2);
        ASSERT_EQ(boxes.boxes.size(), 1u) << "only the question before the batch";
        EXPECT_EQ(shown(), x);
        EXPECT_TRUE(wait_for([&] { return view_shows_strokes(); }));
        EXPECT_EQ(window->notice->count(), 1);
        EXPECT_EQ(window->notice->title().toStdString(), "Brush not saved");
        EXPECT_EQ(place_state(x_brush), user_file);
    }
}

// Closing the window is leaving too: with corrections that no file took, of
// the photo shown or kept for another, the person is asked, and "Stay" keeps
// the window open with them.
TEST_F(unwritable_brush, closing_with_corrections_no_file_took_asks)
{
    open(place::text_file);
    ASSERT_TRUE(connect_companion());
    paint_two_strokes();
    companion_loads(y); // x's corrections kept in memory
    paint_two_strokes();          // and y's, whose brush file can be written
    const struct {
        QMessageBox::StandardButton answer;
        bool closed;
    } answers[] = {{QMessageBox::Yes, false}, {QMessageBox::No, true}};
    for (const auto& a : answers) {
        boxes.boxes.clear();
        boxes.answer = a.answer;
        window->close();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].buttons.at(QMessageBox::Yes).toStdString(), "Stay");
        EXPECT_EQ(boxes.boxes[0].buttons.at(QMessageBox::No).toStdString(), "Close and discard");
        EXPECT_TRUE(boxes.boxes[0].text.contains("x.jpg")) << boxes.boxes[0].text.toStdString();
        EXPECT_EQ(window->isVisible(), !a.closed);
    }
    // y's strokes reached its brush file on the way.
    EXPECT_TRUE(QFileInfo(root.filePath("y.brush")).isFile());

    // The photo shown, its brush file not writable: the question of closing on it.
    open(place::text_file);
    paint_two_strokes();
    boxes.answer = QMessageBox::Yes;
    window->close();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].buttons.at(QMessageBox::No).toStdString(), "Close and discard");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(view_shows_strokes());
}

namespace {

// Answers each box by its title and records the titles in order; a title
// not listed is answered with Yes.
struct answers_by_title {
    std::map<QString, QMessageBox::StandardButton> answers;
    QStringList titles;
    std::vector<recorded_box> boxes;
    std::function<void(const QString& title)> meanwhile; // runs while the box is up
    answers_by_title()
    {
        kiv::message_box::set_test_hook([this](const kiv::message_box& box) {
            recorded_box r;
            r.title = box.windowTitle();
            r.text = box.text();
            for (QAbstractButton* b : box.buttons())
                r.buttons[box.standardButton(b)] = b->text();
            boxes.push_back(r);
            titles << r.title;
            if (meanwhile)
                meanwhile(r.title);
            const auto a = answers.find(r.title);
            return a == answers.end() ? QMessageBox::Yes : a->second;
        });
    }
    ~answers_by_title() { kiv::message_box::set_test_hook({}); }
};

} // namespace

// A close that is called off changes nothing: "Close and discard" for the
// corrections, then Abort at "Save current image?", keeps the window, the
// strokes, their thumbnail and the log as they were. The close's question
// speaks of closing. Once the window does close, the discarded corrections'
// brush file is not tried again.
TEST_F(unwritable_brush, a_close_called_off_changes_nothing)
{
    open(place::text_file);
    window->workflow().save_folder = root.filePath("out") + "/";
    window->workflow().set_output_filename();
    window->toggle_auto_save->click();
    ASSERT_TRUE(window->toggle_auto_save->isChecked());
    paint_two_strokes();
    ASSERT_TRUE(wait_for([&] { return view_shows_strokes() && green_pixels(thumbnail(x)) > 0; }));
    const QByteArray user_file = place_state(x_brush);
    log_capture log;
    {
        answers_by_title answer;
        answer.answers = {{"Corrections not saved", QMessageBox::No}, {"Save current image?", QMessageBox::Abort}};
        window->close();
        EXPECT_EQ(answer.titles.join(" | ").toStdString(), "Corrections not saved | Save current image?");
        ASSERT_FALSE(answer.boxes.empty());
        const recorded_box& question = answer.boxes.front();
        EXPECT_EQ(question.buttons.at(QMessageBox::Yes).toStdString(), "Stay");
        EXPECT_EQ(question.buttons.at(QMessageBox::No).toStdString(), "Close and discard");
        EXPECT_TRUE(question.text.contains("Closing")) << question.text.toStdString();
        EXPECT_FALSE(question.text.contains("Leaving")) << question.text.toStdString();
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(view_shows_strokes());
    EXPECT_GT(green_pixels(thumbnail(x)), 0) << "the strip still shows the strokes";
    EXPECT_TRUE(window->workflow().brush_modified);
    EXPECT_TRUE(log.matching("discarded").isEmpty()) << log.matching("discarded").join('\n').toStdString();
    EXPECT_TRUE(QDir(root.filePath("out")).entryList(QDir::Files).isEmpty());

    {
        answers_by_title answer;
        answer.answers = {{"Corrections not saved", QMessageBox::No}, {"Save current image?", QMessageBox::No}};
        window->close();
        EXPECT_EQ(answer.titles.join(" | ").toStdString(), "Corrections not saved | Save current image?");
    }
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(log.matching("discarded").size(), 1);
    const int tries = log.matching("could not be written").size();
    window.reset(); // the window's end
    EXPECT_EQ(log.matching("could not be written").size(), tries) << "the discarded corrections were written again";
    EXPECT_EQ(place_state(x_brush), user_file);
}

// "Quit now" after a change of language leaves through the window's close:
// its questions are asked. Auto Save on: "Save current image?", and Yes
// saves; corrections no file takes: the question, and "Stay" keeps the
// window and the strokes.
TEST_F(unwritable_brush, quit_now_after_a_language_change_asks_the_close_questions)
{
    const struct {
        const char* what;
        bool painted;
        QStringList asked;
        bool closes;
    } rows[] = {
        {"Auto Save on", false, {"Application language changed", "Save current image?"}, true},
        {"corrections no file takes", true, {"Application language changed", "Corrections not saved"}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        open(place::text_file);
        window->workflow().save_folder = root.filePath("out") + "/";
        window->workflow().set_output_filename();
        if (row.painted)
            paint_two_strokes();
        else
            window->toggle_auto_save->click();
        answers_by_title answer;
        answer.answers = {{"Application language changed", QMessageBox::No}, // "Quit now"
                          {"Corrections not saved", QMessageBox::Yes},        // "Stay"
                          {"Save current image?", QMessageBox::Yes}};
        kiv_test::answer_modal<sv_dialog_settings>([](sv_dialog_settings* dialog) {
            const QString other = kiv::get_language_suffix("lang") == "de" ? "fr" : "de";
            dialog->language_combo->setCurrentIndex(dialog->language_combo->findData(other));
            dialog->ok_button->click();
        });
        window->settings_button->click();
        EXPECT_EQ(answer.titles.join(" | ").toStdString(), row.asked.join(" | ").toStdString());
        EXPECT_EQ(window->isVisible(), !row.closes);
        if (row.closes)
            EXPECT_EQ(QDir(root.filePath("out")).entryList(QDir::Files).size(), 1u) << "the image was saved";
        else
            EXPECT_TRUE(view_shows_strokes());
        QSettings().remove("lang");
    }
}
