// A folder batch in a tethered session, on the real window with a companion
// on a real socket and a real watched folder: the batch, from the moment it
// is accepted until its end, is one stretch. What arrives meanwhile (a
// newcomer, a person's step or click, a file opened from the desktop, a
// close, the companion's calls) runs after it, once and in order, or is
// refused with a word; the companion's queries are answered meanwhile, and
// truthfully. Every photo the batch listed gets exactly one output, every
// newcomer its own.
#include "kiv/metadata/exiftool.h"
#include "panels/dialog_settings.h"
#include "support/log_capture.h"
#include "support/message_box_recorder.h"
#include "support/modal_answer.h"
#include "support/widget_lookup.h"
#include "support/window_system_input.h"
#include "tethered_session.h"
#include "window/dialog_saving.h"
#include "window/problem_notice.h"
#include "window/thumbnail_strip.h"
#include "kiv/widgets/button_dark.h"
#include "kiv/widgets/checkbox.h"
#include "kiv/widgets/combobox.h"
#include "kiv/widgets/fader.h"
#include "kiv/widgets/qt_hybrid.h"
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QFileOpenEvent>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using kiv_test::tethered_session;
using kiv_test::wait_for;

namespace {

constexpr QRgb colours[] = {qRgb(200, 40, 40), qRgb(40, 200, 40), qRgb(40, 40, 200), qRgb(220, 200, 40)};
constexpr QRgb newcomer_colour = qRgb(200, 40, 200);
constexpr int listed = 4;

bool batch_over(const MainWindow& w)
{
    const photo_workflow& flow = w.workflow();
    return flow.batch_posted_steps == 0 && flow.batch_start_photo.isEmpty() && !flow.is_busy_saving;
}

// Runs `during` once, inside the batch, right after the batch's n-th save:
// the batch's step waits while it runs, as it does during a long save. Not
// only_in_batch: inside the n-th save of any kind.
class batch_hold : public QObject {
public:
    batch_hold(photo_workflow& flow, int nth, std::function<void()> during, bool only_in_batch = true)
    {
        connect(&flow, &photo_workflow::action_done, this,
                [&flow, nth, during, only_in_batch, this](const QString& name) {
            if (name != "ImageSaved" || (only_in_batch && flow.batch_start_photo.isEmpty()) || ++seen != nth)
                return;
            during();
            held = true;
        });
    }
    bool held = false;

private:
    int seen = 0;
};

// p1..p4 in the photo folder, saved on load (else saved when left); the
// companion loads p1. With the second photo at the gate, p2 is a BMP, which
// the isolated decoder reads: a batch waits at its decode until the test
// opens the gate.
struct batch_session : tethered_session {
    QStringList photos;
    explicit batch_session(bool second_at_the_gate = false, bool save_on_load = true)
        : tethered_session(save_on_load)
    {
        for (int i = 0; i < listed; ++i)
            photos << photo(QString("p%1.%2").arg(i + 1).arg(i == 1 && second_at_the_gate ? "bmp" : "png"),
                            colours[i]);
        call("LoadFiles", {{"Photo", photos[0]}});
        EXPECT_EQ(images_saved(), save_on_load ? 1 : 0);
    }
    photo_workflow& flow() { return window->workflow(); }

    // Every listed photo has exactly one output, of its own colour.
    void expect_each_photo_saved_once() const
    {
        for (int i = 0; i < listed; ++i) {
            SCOPED_TRACE(photos[i].toStdString());
            EXPECT_EQ(outputs(photos[i]).size(), 1);
            EXPECT_EQ(output_colour(photos[i]), colours[i]);
        }
    }
    bool over_and_settled() const { return window && batch_over(*window) && settled(); }
};

// Whether the notice strip refuses with the word that a batch is running.
bool refused_with_a_word(const MainWindow& w)
{
    return w.notice && w.notice->isVisible() && w.notice->title() == "Folder being saved";
}

// Looks from its own timer, while the batch runs, for the batch's word in
// the strip, and keeps the window as the person sees it then.
class word_watch : public QObject {
public:
    explicit word_watch(batch_session& s)
    {
        connect(&tick, &QTimer::timeout, this, [this, &s] {
            if (shown || !s.window || !s.flow().batch_running() || !refused_with_a_word(*s.window))
                return;
            shown = true;
            shot = s.window->grab().toImage();
            in_strip = s.window->notice->mapTo(s.window, QPoint(3, s.window->notice->height() / 2));
        });
        tick.start(5);
    }
    // Said while the batch ran, gone with it; the screenshot kept as name.
    void expect_said_and_gone(batch_session& s, const QString& name) const
    {
        EXPECT_TRUE(shown) << "no word said why while the batch ran";
        EXPECT_TRUE(wait_for([&] { return !s.window->notice->isVisible(); })) << "the word stayed after the batch";
        if (shot.isNull())
            return;
        QDir().mkpath("screenshots");
        shot.save("screenshots/" + name + ".png");
        EXPECT_EQ(shot.pixelColor(in_strip), QColor(122, 74, 28));
    }
    bool shown = false;

private:
    QTimer tick;
    QImage shot;
    QPoint in_strip;
};

// The channel's wake-up for the call found the queue held and left the call
// waiting (the log says so): had nothing held it, it would have run there.
bool call_waits(const log_capture& log, qint32 id)
{
    return !log.matching(QString("' (%1) waits: ").arg(id)).isEmpty();
}

// The newcomer had settled and was held back for the work under way: had
// nothing held it, it would have been loaded there.
bool newcomer_waits(const log_capture& log, const QString& path)
{
    return !log.matching(QString("Newcomer '%1' waits for the work under way.").arg(path)).isEmpty();
}

bool newcomer_loading(const log_capture& log, const QString& path)
{
    return !log.matching(QString("Loading newcomer '%1'.").arg(path)).isEmpty();
}

// The companion asks "IsBusy" and waits for the answer; "no reply" when none came.
QVariant ask_is_busy(tethered_session& s)
{
    return s.call("Query", {{"Value", "IsBusy"}});
}

// Polls "IsBusy" until it says false, within a bound; false, with a failure
// that says so, when it never did.
bool busy_until_done(tethered_session& s, int limit_ms = 60000)
{
    QElapsedTimer polling;
    polling.start();
    for (int polls = 1;; ++polls) {
        const QVariant busy = ask_is_busy(s);
        if (busy.type() != QVariant::Bool) {
            ADD_FAILURE() << "IsBusy answered " << busy.toString().toStdString() << " at poll " << polls;
            return false;
        }
        if (!busy.toBool())
            return true;
        if (polling.elapsed() > limit_ms) {
            ADD_FAILURE() << "IsBusy still true after " << limit_ms << " ms (" << polls << " polls)";
            return false;
        }
    }
}

} // namespace

// A photo renamed into the watched folder after the batch's first save: the
// batch saves every photo it listed, each once; the newcomer is handled after
// the batch with its own save.
TEST(batch_stretch, a_newcomer_during_the_batch_is_saved_after_it_and_skips_nothing)
{
    batch_session s;
    QString newcomer;
    log_capture log;
    batch_hold hold(s.flow(), 1, [&] {
        newcomer = s.arrive("n.bmp", newcomer_colour);
        // Until the newcomer has settled and would be taken, were the
        // batch's steps open to it.
        EXPECT_TRUE(wait_for([&] { return newcomer_waits(log, newcomer) || newcomer_loading(log, newcomer); }, 30000))
            << "the newcomer was never seen";
        EXPECT_FALSE(newcomer_loading(log, newcomer)) << "the newcomer was loaded in the middle of the batch";
        EXPECT_NE(s.flow().photo_path.toStdString(), newcomer.toStdString());
    });
    s.gate.open();
    s.send("DoAction", {{"Name", "ExportAllInFolder"}});
    ASSERT_TRUE(wait_for([&] { return hold.held && s.over_and_settled() && s.images_saved() == 1 + listed + 1; },
                         60000))
        << "saved " << s.images_saved();
    s.expect_each_photo_saved_once();
    EXPECT_EQ(s.outputs("n.bmp").size(), 1);
    EXPECT_EQ(s.output_colour("n.bmp"), newcomer_colour);
    EXPECT_EQ(s.flow().photo_path, newcomer);
    EXPECT_TRUE(s.flow().known_photo_files.count(newcomer));
}

// What a person presses during the batch (a step, a thumbnail, Delete) is
// refused with a word; a file opened from the desktop waits for the batch's
// end and is loaded then. Nothing is deleted, no photo skipped.
TEST(batch_stretch, a_step_a_click_delete_or_a_desktop_file_during_the_batch_never_turn_it)
{
    struct row {
        const char* what;
        bool refused; // with a word; otherwise it runs after the batch
        std::function<void(batch_session&, const QString& other)> act;
        // The pressed control's state, the same before and after when refused.
        std::function<QString(batch_session&)> state = [](batch_session&) { return QString(); };
    };
    // A drag along a fader, as a person makes it.
    const auto drag = [](QWidget& fader) {
        const QPoint from(3, fader.height() / 2), to(fader.width() - 3, fader.height() / 2);
        QTest::mousePress(&fader, Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&fader, &move);
        QTest::mouseRelease(&fader, Qt::LeftButton, Qt::NoModifier, to);
    };
    const row rows[] = {
        {"Ctrl+Right on the window, made active", true,
         [](batch_session& s, const QString&) {
             QApplication::setActiveWindow(s.window);
             wait_for([&] { return s.window->isActiveWindow(); });
             kiv_test::queue_key_click(*s.window, Qt::Key_Right, Qt::ControlModifier);
             wait_for([&] { return refused_with_a_word(*s.window) || s.flow().photo_path != s.photos[0]; });
         }},
        {"a thumbnail click", true,
         [](batch_session& s, const QString&) {
             widget_thumbnail* third = nullptr;
             for (auto* t : s.window->findChildren<widget_thumbnail*>())
                 if (t->photo_path == s.photos[2])
                     third = t;
             ASSERT_NE(third, nullptr);
             QTest::mouseClick(third, Qt::LeftButton);
         }},
        {"Delete", true, [](batch_session& s, const QString&) { QTest::mouseClick(s.window->delete_button, Qt::LeftButton); }},
        // Controls whose own handlers refuse nothing: only the batch's hold on
        // the window's input keeps them as they were.
        {"Auto Save pressed", true,
         [](batch_session& s, const QString&) { QTest::mouseClick(s.window->toggle_auto_save, Qt::LeftButton); },
         [](batch_session& s) { return QString::number(s.window->toggle_auto_save->isChecked()); }},
        {"the enlarge fader dragged", true,
         [drag](batch_session& s, const QString&) { drag(*s.window->enlarge_fader); },
         [](batch_session& s) {
             return QString("%1 %2").arg(s.window->enlarge_fader->value()).arg(s.window->mask_enlarge_edit->text());
         }},
        {"a file opened from the desktop", false,
         [](batch_session& s, const QString& other) {
             QFileOpenEvent open(other);
             QCoreApplication::sendEvent(s.window, &open);
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        batch_session s;
        QDir().mkpath(s.root.path() + "/elsewhere");
        const QString other = s.root.path() + "/elsewhere/o.png";
        kiv_test::write_picture(other, newcomer_colour);
        QString shown_after;
        const QString before = r.state(s);
        const word_watch word(s);
        batch_hold hold(s.flow(), 1, [&] {
            r.act(s, other);
            shown_after = s.flow().photo_path;
        });
        s.send("DoAction", {{"Name", "ExportAllInFolder"}});
        const int saves = 1 + listed + (r.refused ? 0 : 1);
        ASSERT_TRUE(wait_for([&] { return hold.held && s.over_and_settled() && s.images_saved() == saves; }, 60000))
            << "saved " << s.images_saved();
        EXPECT_EQ(shown_after, s.photos[0]) << "the batch's photo was replaced in its middle";
        s.expect_each_photo_saved_once();
        for (const QString& photo : s.photos)
            EXPECT_TRUE(QFileInfo::exists(photo)) << photo.toStdString();
        if (r.refused) {
            EXPECT_EQ(r.state(s).toStdString(), before.toStdString()) << "the control changed during the batch";
            // The strip, as the person saw it over the window.
            word.expect_said_and_gone(s, QString("batch_stretch.refused_%1").arg(&r - rows));
            EXPECT_TRUE(s.boxes.boxes.empty()) << s.boxes.boxes.front().title.toStdString();
        } else {
            EXPECT_EQ(s.flow().photo_path, other);
            EXPECT_EQ(s.output_colour("o.png"), newcomer_colour);
        }
    }
}

// "IsBusy" right behind "ExportAllInFolder" (one write, so both wait in the
// channel together) says true, and a companion that polls it until it says
// false finds every photo saved.
TEST(batch_stretch, is_busy_from_the_batch_s_acceptance_to_its_end)
{
    batch_session s;
    s.peer.send(kiv_test::call_frame(s.next_id, "DoAction", QVariantMap{{"Name", "ExportAllInFolder"}}) +
                kiv_test::call_frame(s.next_id + 1, "Query", QVariantMap{{"Value", "IsBusy"}}));
    const qint32 busy_id = s.next_id + 1;
    s.next_id += 2;
    ASSERT_TRUE(wait_for([&] { return kiv_test::reply_to(s.peer, busy_id) != nullptr; }));
    EXPECT_TRUE(kiv_test::reply_to(s.peer, busy_id)->value.toBool());
    ASSERT_TRUE(busy_until_done(s));
    EXPECT_EQ(s.images_saved(), 1 + listed);
    s.expect_each_photo_saved_once();
}

// A single save is a stretch too: a newcomer that arrives while the "Save
// Image" dialog (Ctrl+Shift+S) is up waits for the save, which writes the
// photo it began with; then the newcomer is loaded and saved on its own.
TEST(batch_stretch, a_newcomer_during_a_save_dialog_waits_for_the_save)
{
    batch_session s;
    s.gate.open();
    const QString chosen = s.root.path() + "/p1.png";
    QString newcomer;
    bool answered = false;
    log_capture log;
    kiv_test::answer_modal<QFileDialog>([&](QFileDialog* d) {
        newcomer = s.arrive("n.bmp", newcomer_colour);
        EXPECT_TRUE(wait_for([&] { return newcomer_waits(log, newcomer) || newcomer_loading(log, newcomer); }, 30000))
            << "the newcomer was never seen";
        EXPECT_FALSE(newcomer_loading(log, newcomer)) << "loaded while the dialog was up";
        d->selectFile(chosen);
        static_cast<QDialog*>(d)->accept();
        answered = true;
    });
    QApplication::setActiveWindow(s.window);
    ASSERT_TRUE(wait_for([&] { return s.window->isActiveWindow(); }));
    kiv_test::queue_key_click(*s.window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(wait_for([&] { return answered && s.settled() && s.flow().photo_path == newcomer; }, 60000));
    // The file the dialog named, beside the photo folder.
    const QStringList written = QDir(s.root.path()).entryList({"*.png"}, QDir::Files);
    ASSERT_EQ(written.size(), 1) << written.join(' ').toStdString();
    const QImage saved(s.root.path() + "/" + written.front());
    EXPECT_EQ(saved.pixel(saved.width() / 2, saved.height() / 2) | 0xff000000u, colours[0]);
    EXPECT_EQ(s.output_colour("n.bmp"), newcomer_colour);
}

// A companion's command is a stretch of its own: a newcomer that arrives
// while "LoadBrush" waits for the metadata tool to read the brush file is
// loaded after the command, so the brush goes to the photo it was named for
// and the newcomer is saved with its own. "IsBusy" says true while the
// command runs and while the newcomer waits behind it, until it is saved.
TEST(batch_stretch, a_newcomer_during_a_companion_s_brush_read_waits_for_it)
{
    batch_session s;
    s.gate.open();
    const QString brush = s.shoot() + "/named.brush";
    s.call("SaveBrush", {{"FileName", brush}});
    ASSERT_TRUE(QFile::exists(brush));
    kiv_test::metadata_gate tool;
    // The command waits inside the window, above this test's own wait: the
    // steps run from a timer, as events do during that wait.
    QString newcomer;
    bool loaded_during = false;
    QVariant busy_during;
    log_capture log;
    QElapsedTimer since;
    kiv_test::script steps;
    steps.then([&] { return tool.started(); },
               [&] {
                   newcomer = s.arrive("n.bmp", newcomer_colour);
                   since.start();
               });
    steps.then([&] { return newcomer_waits(log, newcomer) || newcomer_loading(log, newcomer) || since.elapsed() > 30000; },
               [&] {
                   EXPECT_LT(since.elapsed(), 30000) << "the newcomer was never seen";
                   loaded_during = newcomer_loading(log, newcomer);
                   busy_during = ask_is_busy(s);
                   tool.open();
               });
    const qint32 id = s.send("LoadBrush", {{"Filename", brush}});
    ASSERT_TRUE(wait_for([&] { return kiv_test::reply_to(s.peer, id) != nullptr; }, 60000));
    // At once behind the command, before the newcomer has been saved.
    const QVariant busy_after = ask_is_busy(s);
    const int saved_when_answered = s.images_saved();
    EXPECT_TRUE(steps.done());
    EXPECT_FALSE(loaded_during) << "the newcomer loaded during the command";
    EXPECT_EQ(busy_during, QVariant(true)) << "while the command ran with the newcomer waiting";
    EXPECT_TRUE(busy_after == QVariant(true) || saved_when_answered == 2)
        << "false with the newcomer still to be saved";
    ASSERT_TRUE(busy_until_done(s));
    EXPECT_EQ(s.images_saved(), 2);
    EXPECT_TRUE(s.settled());
    EXPECT_EQ(s.flow().photo_path, newcomer);
    EXPECT_EQ(s.outputs(s.photos[0]).size(), 1);
    EXPECT_EQ(s.output_colour("n.bmp"), newcomer_colour);
}

// "IsBusy" in the same write as the calls before it is answered while the
// work they asked for is still to come, and says true: the save that
// "SaveBeforeFolderChange" accepted and posted (nothing else runs yet), and
// a load that waits in the channel behind a call that saves nothing. The
// work runs after it.
TEST(batch_stretch, is_busy_behind_an_accepted_save_and_behind_a_waiting_load)
{
    const struct {
        const char* what;
        bool save_on_load; // saved on load: "SaveBeforeFolderChange" saves nothing
        bool load_behind;  // the companion's load of p3 between it and "IsBusy"
    } rows[] = {
        {"the save before a folder change, posted", false, false},
        {"a load waiting in the channel", true, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        batch_session s(false, r.save_on_load);
        s.gate.open();
        const int saved_before = s.images_saved();
        const qint32 save = s.next_id++;
        QByteArray write = kiv_test::call_frame(save, "SaveBeforeFolderChange", QVariantMap());
        const qint32 load = r.load_behind ? s.next_id++ : 0;
        if (r.load_behind)
            write += kiv_test::call_frame(load, "LoadFiles", QVariantMap{{"Photo", s.photos[2]}});
        const qint32 busy = s.next_id++;
        write += kiv_test::call_frame(busy, "Query", QVariantMap{{"Value", "IsBusy"}});
        s.peer.send(write);
        ASSERT_TRUE(wait_for(
            [&] {
                return kiv_test::reply_to(s.peer, busy) && (!load || kiv_test::reply_to(s.peer, load)) &&
                       s.settled() && s.images_saved() == saved_before + 1;
            },
            60000))
            << "saved " << s.images_saved();
        EXPECT_EQ(kiv_test::reply_to(s.peer, save)->value, QVariant(!r.save_on_load));
        EXPECT_EQ(kiv_test::reply_to(s.peer, busy)->value, QVariant(true)) << "with the work still to come";
        if (r.load_behind) {
            EXPECT_EQ(s.flow().photo_path.toStdString(), s.photos[2].toStdString());
            EXPECT_EQ(s.output_colour(s.photos[2]), colours[2]);
        } else {
            EXPECT_EQ(s.output_colour(s.photos[0]), colours[0]);
        }
    }
}

// Windows a person can have open when the companion starts a batch: the
// settings dialog and the file dialogs of the panels. What is chosen there
// during the batch is refused with the batch's word; the batch makes every
// output with the settings it was accepted with. The batch is held at its
// second photo's decode while the person answers.
TEST(batch_stretch, a_window_open_when_the_companion_starts_a_batch_changes_none_of_its_outputs)
{
    struct row {
        const char* what;
        const char* button; // the tooltip of the control that opens it
        // Done before the window is opened.
        std::function<void(batch_session&)> prepare;
        // Done in the window while the batch runs; `during` checks the refusal.
        std::function<void(batch_session&, QWidget* window)> answer;
        // After the batch: the window's answer is refused no longer (when still open).
        std::function<void(batch_session&, QWidget* window)> after;
        std::function<void(batch_session&)> check;
    };
    const auto choose_file = [](const QString& file) {
        return [file](batch_session&, QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(d, nullptr);
            d->selectFile(file);
            static_cast<QDialog*>(d)->accept();
        };
    };
    const auto nothing = [](batch_session&, QWidget*) {};
    QTemporaryDir elsewhere;
    const QString look = elsewhere.filePath("grey.cube");
    {
        QFile cube(look);
        ASSERT_TRUE(cube.open(QIODevice::WriteOnly));
        cube.write("LUT_3D_SIZE 2\n");
        for (int i = 0; i < 8; ++i)
            cube.write("0.5 0.5 0.5\n");
    }
    const QString wall = elsewhere.filePath("wall.png");
    kiv_test::write_picture(wall, qRgb(255, 255, 255));
    const QString shown_wall = elsewhere.filePath("shown.png");
    kiv_test::write_picture(shown_wall, qRgb(30, 30, 30));
    const auto no_preparation = [](batch_session&) {};
    // A background picture chosen as a person chooses it, then the
    // transparent background chosen over it: the picture stays loaded.
    const auto picture_loaded_not_shown = [shown_wall](batch_session& s) {
        kiv_test::answer_modal<QFileDialog>([shown_wall](QFileDialog* d) {
            d->selectFile(shown_wall);
            static_cast<QDialog*>(d)->accept();
        });
        // The panel shows the picture it loaded: a click of the image type,
        // which clicks it once more after moving the view to the picture.
        QSignalSpy shown(kiv_test::button_with_tooltip(*s.window, "Set background to loaded image"),
                         &QAbstractButton::clicked);
        QTest::mouseClick(kiv_test::button_with_tooltip(*s.window, "Load background image"), Qt::LeftButton);
        ASSERT_TRUE(wait_for([&] { return shown.count() == 2; }));
        ASSERT_EQ(s.window->main_view_background_type(), 3);
        QTest::mouseClick(kiv_test::button_with_tooltip(*s.window, "Set background to transparent"), Qt::LeftButton);
        ASSERT_EQ(s.window->main_view_background_type(), 0);
        ASSERT_EQ(s.window->background_path_edit->text().toStdString(), shown_wall.toStdString());
    };
    const QString exported = elsewhere.filePath("exported.kivlut");
    const row rows[] = {
        {"the settings dialog: JPEG ticked, the suffix changed, Ok", "Open the settings dialog", no_preparation,
         [](batch_session&, QWidget* w) {
             auto* d = qobject_cast<sv_dialog_settings*>(w);
             ASSERT_NE(d, nullptr);
             QTest::mouseClick(d->jpeg_box, Qt::LeftButton);
             ASSERT_TRUE(d->jpeg_box->isChecked());
             d->postfix_edit->selectAll();
             QTest::keyClicks(d->postfix_edit, "_zz");
             QTest::mouseClick(d->ok_button, Qt::LeftButton);
             EXPECT_TRUE(d->isVisible()) << "the dialog closed: its settings were taken during the batch";
         },
         [](batch_session&, QWidget* w) {
             auto* d = qobject_cast<sv_dialog_settings*>(w);
             ASSERT_NE(d, nullptr);
             QTest::mouseClick(d->ok_button, Qt::LeftButton);
         },
         [](batch_session& s) {
             // Taken after the batch.
             EXPECT_TRUE(s.window->settings.value("settings_format_jpeg").toBool());
             EXPECT_EQ(s.window->settings.value("settings_file_postfix").toString().toStdString(), "_zz");
         }},
        {"the look file chosen", "Load a lookup table with will be applied to the foreground image", no_preparation,
         choose_file(look), nothing, [](batch_session& s) { EXPECT_TRUE(s.window->lut_path_edit->text().isEmpty()); }},
        {"the background picture chosen", "Load background image", no_preparation, choose_file(wall), nothing,
         [](batch_session& s) {
             EXPECT_EQ(s.window->main_view_background_type(), 0);
             EXPECT_TRUE(s.window->background_path_edit->text().isEmpty());
         }},
        {"the output folder chosen", "Select image output directory. All processed images will be saved into this folder.",
         no_preparation,
         [&elsewhere](batch_session&, QWidget* w) {
             auto* d = qobject_cast<QFileDialog*>(w);
             ASSERT_NE(d, nullptr);
             d->setDirectory(elsewhere.path());
             static_cast<QDialog*>(d)->accept();
         },
         nothing, [](batch_session& s) { EXPECT_EQ(s.flow().save_folder.toStdString(), (s.out() + "/").toStdString()); }},
        {"the look export's file chosen", "Creates a LUT out of the black and white point optimizer, recover colors\nand "
                                          "desaturate key settings and the loaded LUT.",
         no_preparation,
         choose_file(exported), nothing, [&](batch_session&) { EXPECT_FALSE(QFile::exists(exported)); }},
        {"a photo chosen to open", "Load a photo. This is the photo taken with a regular lighting setup.", no_preparation,
         [choose_file](batch_session& s, QWidget* w) { choose_file(s.photos[2])(s, w); }, nothing,
         [](batch_session& s) { EXPECT_EQ(s.flow().photo_path, s.photos[0]); }},
        // The panel must not go on to show the picture it was refused, nor
        // the one loaded before.
        {"another background picture chosen over one loaded, not shown", "Load background image",
         picture_loaded_not_shown, choose_file(wall), nothing,
         [shown_wall](batch_session& s) {
             EXPECT_EQ(s.window->main_view_background_type(), 0);
             EXPECT_EQ(s.window->background_path_edit->text().toStdString(), shown_wall.toStdString());
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        QSettings().clear(); // nothing of the row before
        batch_session s(true);
        r.prepare(s);
        QAbstractButton* button = kiv_test::button_with_tooltip(*s.window, r.button);
        ASSERT_NE(button, nullptr);
        const word_watch word(s);
        QPointer<QWidget> open_window;
        kiv_test::script steps;
        // The companion starts the batch while the window is up.
        steps.then(
            [&] {
                open_window = QApplication::activeModalWidget();
                return open_window && open_window->isVisible();
            },
            [&] { s.send("DoAction", {{"Name", "ExportAllInFolder"}}); });
        // The batch waits at its second photo; the person answers meanwhile.
        steps.then([&] { return s.gate.started(); },
                   [&] {
                       r.answer(s, open_window);
                       EXPECT_TRUE(s.flow().batch_running());
                       s.gate.open();
                   });
        steps.then([&] { return s.over_and_settled(); },
                   [&] {
                       if (open_window && open_window->isVisible())
                           r.after(s, open_window);
                   });
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(wait_for([&] { return steps.done() && s.over_and_settled() && !open_window; }, 60000))
            << "saved " << s.images_saved();
        // The strip over the window, where the person saw it.
        word.expect_said_and_gone(s, QString("batch_stretch.window_refused_%1").arg(&r - rows));
        r.check(s);
        // Each photo once, in the one format and under the one name it began with.
        s.expect_each_photo_saved_once();
        const QStringList written = QDir(s.out()).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(written.size(), listed) << written.join(' ').toStdString();
        if (written.isEmpty())
            continue;
        const QString tail = written.front().mid(2);
        for (const QString& file : written)
            EXPECT_EQ(file.mid(2).toStdString(), tail.toStdString()) << file.toStdString();
        EXPECT_TRUE(tail.endsWith(".png")) << tail.toStdString();
    }
}

// Runs `during` once, when the widget is shown.
class on_show : public QObject {
public:
    on_show(QWidget& widget, std::function<void()> during) : during_(std::move(during)) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show && during_) {
            std::function<void()> once = std::move(during_);
            during_ = nullptr;
            once();
        }
        return false;
    }

private:
    std::function<void()> during_;
};

// A box a person opens from a dialog, open since before the companion
// started a batch: the press that opens it comes during one of the batch's
// steps (the first, as it shows its saving window, or a later one, after a
// save), as the window system queues it. It waits for the step; the box
// opens between two photos and the batch saves on while it is up, and the
// companion's calls are answered; the person answers whenever they like.
TEST(batch_stretch, a_box_opened_from_a_dialog_during_the_batch_never_holds_it)
{
    QTemporaryDir elsewhere;
    const QString existing = elsewhere.filePath("existing.kivlut");
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    struct row {
        const char* what;
        const char* button; // the tooltip of the window's control that opens the dialog
        // The person's press in the dialog, queued.
        std::function<void(QWidget* dialog)> press;
        // The box it opens, and the person's answer once the batch is over.
        std::function<bool(QWidget* box)> is_box;
        std::function<void(QWidget* box)> answer;
        bool as_the_batch_shows_its_window = false; // else after its first save
    };
    const auto reject = [](QWidget* w) { static_cast<QDialog*>(w)->reject(); };
    const row rows[] = {
        {"the fallback brush's open button in the settings dialog", "Open the settings dialog",
         [](QWidget* d) { kiv_test::queue_mouse_click(*qobject_cast<sv_dialog_settings*>(d)->fallback_open_button); },
         [](QWidget* box) { return qobject_cast<QFileDialog*>(box) != nullptr; }, reject},
        {"the fallback brush's open button, as the batch shows its saving window", "Open the settings dialog",
         [](QWidget* d) { kiv_test::queue_mouse_click(*qobject_cast<sv_dialog_settings*>(d)->fallback_open_button); },
         [](QWidget* box) { return qobject_cast<QFileDialog*>(box) != nullptr; }, reject, true},
        {"a grid colour in the settings dialog", "Open the settings dialog",
         [](QWidget* d) { kiv_test::queue_mouse_click(*qobject_cast<sv_dialog_settings*>(d)->grid_swatch_1); },
         [](QWidget* box) { return qobject_cast<QColorDialog*>(box) != nullptr; }, reject},
        {"a file that exists named in the look export's file dialog",
         "Creates a LUT out of the black and white point optimizer, recover colors\nand desaturate key settings and "
         "the loaded LUT.",
         [existing](QWidget* d) {
             auto* f = qobject_cast<QFileDialog*>(d);
             ASSERT_NE(f, nullptr);
             f->selectFile(existing);
             auto* buttons = f->findChild<QDialogButtonBox*>();
             ASSERT_NE(buttons, nullptr);
             for (QAbstractButton* b : buttons->buttons())
                 if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
                     kiv_test::queue_mouse_click(*b);
         },
         // "... already exists. Do you want to replace it?"
         [](QWidget* box) { return qobject_cast<QMessageBox*>(box) != nullptr; },
         [](QWidget* box) { qobject_cast<QMessageBox*>(box)->button(QMessageBox::No)->click(); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        QSettings().clear(); // nothing of the row before
        batch_session s;
        s.gate.open();
        QAbstractButton* button = kiv_test::button_with_tooltip(*s.window, r.button);
        ASSERT_NE(button, nullptr);
        QPointer<QWidget> dialog, box;
        bool pressed = false;
        batch_hold hold(s.flow(), 1, [&] {
            if (!r.as_the_batch_shows_its_window)
                r.press(dialog);
            pressed = true;
        });
        on_show shown(*s.window->dialog_saving, [&] {
            if (r.as_the_batch_shows_its_window)
                r.press(dialog);
        });
        qint32 call = 0;
        bool ended_with_the_box_up = false;
        QElapsedTimer since;
        kiv_test::script steps;
        steps.then(
            [&] {
                dialog = QApplication::activeModalWidget();
                return dialog && dialog->isVisible();
            },
            [&] { s.send("DoAction", {{"Name", "ExportAllInFolder"}}); });
        steps.then(
            [&] {
                QWidget* up = QApplication::activeModalWidget();
                if (!up || up == dialog || !up->isVisible() || !r.is_box(up))
                    return false;
                box = up;
                return true;
            },
            [&] {
                call = s.send("SetPath", {{"Name", "ExportLocation"}, {"Value", s.out()}});
                since.start();
            });
        // Within a bound: a batch that waits for the box ends only once it is answered.
        steps.then(
            [&] { return (s.over_and_settled() && kiv_test::reply_to(s.peer, call)) || since.elapsed() > 30000; },
            [&] {
                ended_with_the_box_up = box && box->isVisible() && s.over_and_settled() && kiv_test::reply_to(s.peer, call);
                if (box)
                    r.answer(box);
            });
        steps.then([&] { return QApplication::activeModalWidget() == dialog; }, [&] { reject(dialog); });
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(wait_for([&] { return steps.done() && !dialog && s.over_and_settled(); }, 90000))
            << "saved " << s.images_saved();
        EXPECT_TRUE(pressed);
        EXPECT_TRUE(ended_with_the_box_up) << "the batch or the companion's call waited for the box";
        s.expect_each_photo_saved_once();
        EXPECT_EQ(s.images_saved(), 1 + listed);
        QFile kept(existing);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("kept"));
    }
}

// The companion's queries in the same write as the call that starts the
// batch (behind a load or a brush save): answered while the batch runs, and
// truthfully. The batch is held at its second photo's decode until they are.
TEST(batch_stretch, queries_behind_the_call_that_starts_a_batch_are_answered_during_it)
{
    const struct {
        const char* first;
        QVariantMap (*arguments)(const batch_session&);
    } rows[] = {
        {"LoadFiles", [](const batch_session& s) { return QVariantMap{{"Photo", s.photos[0]}}; }},
        {"SaveBrush", [](const batch_session&) { return QVariantMap(); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.first);
        batch_session s(true);
        const int saved_before = s.images_saved();
        const qint32 first = s.next_id;
        const QStringList queries{"IsBusy", "Version", "AutoModeActive"};
        QByteArray write = kiv_test::call_frame(first, r.first, r.arguments(s)) +
                           kiv_test::call_frame(first + 1, "DoAction", QVariantMap{{"Name", "ExportAllInFolder"}});
        for (int i = 0; i < queries.size(); ++i)
            write += kiv_test::call_frame(first + 2 + i, "Query", QVariantMap{{"Value", queries[i]}});
        s.next_id += 2 + queries.size();
        const auto all_answered = [&] {
            for (int i = 0; i < queries.size(); ++i)
                if (!kiv_test::reply_to(s.peer, first + 2 + i))
                    return false;
            return true;
        };
        // The batch cannot end before the gate opens. It waits inside the
        // window, above this test's own wait: the gate is opened from a
        // timer once the answers are in, or at the bound.
        // Then, still during the batch, the companion's load of p3 and
        // "IsBusy" behind it: the load waits for the batch, the question not.
        bool answered = false, answered_behind_the_load = false;
        qint32 load = 0, busy = 0;
        QElapsedTimer since;
        since.start();
        kiv_test::script steps;
        steps.then([&] { return all_answered() || since.elapsed() > 30000; },
                   [&] {
                       answered = all_answered();
                       load = s.next_id++;
                       busy = s.next_id++;
                       s.peer.send(kiv_test::call_frame(load, "LoadFiles", QVariantMap{{"Photo", s.photos[2]}}) +
                                   kiv_test::call_frame(busy, "Query", QVariantMap{{"Value", "IsBusy"}}));
                       since.restart();
                   });
        steps.then([&] { return kiv_test::reply_to(s.peer, busy) || since.elapsed() > 30000; },
                   [&] {
                       answered_behind_the_load = kiv_test::reply_to(s.peer, busy) && !kiv_test::reply_to(s.peer, load);
                       s.gate.open();
                   });
        s.peer.send(write);
        ASSERT_TRUE(wait_for(
            [&] {
                return steps.done() && s.over_and_settled() && kiv_test::reply_to(s.peer, load) &&
                       s.images_saved() >= saved_before + listed + 1;
            },
            90000));
        EXPECT_TRUE(answered) << "no answer within 30 s while the batch waited at its second photo";
        EXPECT_TRUE(answered_behind_the_load) << "IsBusy behind the waiting load was not answered during the batch";
        if (answered_behind_the_load) {
            EXPECT_EQ(kiv_test::reply_to(s.peer, busy)->value, QVariant(true)) << "IsBusy behind the waiting load";
        }
        EXPECT_EQ(s.flow().photo_path, s.photos[2]) << "the load, after the batch";
        if (!answered)
            continue;
        EXPECT_EQ(kiv_test::reply_to(s.peer, first + 2)->value, QVariant(true)) << "IsBusy";
        EXPECT_EQ(kiv_test::reply_to(s.peer, first + 3)->value, QVariant(QCoreApplication::applicationVersion()));
        EXPECT_EQ(kiv_test::reply_to(s.peer, first + 4)->value, QVariant(true)) << "AutoModeActive";
        s.expect_each_photo_saved_once();
    }
}

// During a wait of the window: the companion loads p3 and a newcomer
// arrives. Returns, with the photo shown then, once the channel has looked
// at the load and the newcomer has settled, each waiting or run.
QString load_and_newcomer_meanwhile(batch_session& s, const log_capture& log, qint32& load, QString& newcomer)
{
    load = s.send("LoadFiles", {{"Photo", s.photos[2]}});
    newcomer = s.arrive("n.bmp", newcomer_colour);
    EXPECT_TRUE(wait_for(
        [&] {
            return (call_waits(log, load) || s.flow().photo_path != s.photos[0]) &&
                   (newcomer_waits(log, newcomer) || newcomer_loading(log, newcomer));
        },
        30000))
        << "neither seen nor run";
    EXPECT_FALSE(newcomer_loading(log, newcomer)) << "the newcomer loaded meanwhile";
    return s.flow().photo_path;
}

// The batch's question (current settings or the brush files') is a door:
// the companion's load and a newcomer that arrive while it is up wait for
// the batch, which saves the folder the person asked for; then they run.
TEST(batch_stretch, what_arrives_during_the_batch_s_question_waits_for_the_batch)
{
    batch_session s;
    s.gate.open();
    s.call("SaveBrush", {}); // a brush file in the folder: the question is asked
    ASSERT_TRUE(QFile::exists(s.shoot() + "/p1.brush"));
    log_capture log;
    QString newcomer;
    qint32 load = 0;
    QString shown_while_open;
    s.boxes.answer = QMessageBox::Yes; // current settings
    s.boxes.while_open = [&](const recorded_box&) { shown_while_open = load_and_newcomer_meanwhile(s, log, load, newcomer); };
    QTest::mouseClick(s.window->process_folder_button, Qt::LeftButton);
    s.boxes.while_open = nullptr;
    ASSERT_EQ(s.boxes.boxes.size(), 1u);
    EXPECT_EQ(s.boxes.boxes[0].title.toStdString(), "Use current settings or settings from brush files?");
    EXPECT_EQ(shown_while_open.toStdString(), s.photos[0].toStdString()) << "loaded while the question was up";
    // The batch (4, not the newcomer), then the companion's load of p3 and
    // the newcomer, each saved on load, in the order they come to run.
    ASSERT_TRUE(wait_for(
        [&] {
            return s.settled() && kiv_test::reply_to(s.peer, load) && newcomer_loading(log, newcomer) &&
                   s.images_saved() >= 1 + listed + 2;
        },
        60000))
        << "saved " << s.images_saved();
    EXPECT_EQ(s.images_saved(), 1 + listed + 2);
    s.expect_each_photo_saved_once();
    EXPECT_EQ(s.output_colour("n.bmp"), newcomer_colour);
}

// The automatic save is a door too: when the person opens another photo
// with "Auto Save" on, the photo being left is saved first; the companion's
// load and a newcomer that arrive during that save wait for its end, and the
// save writes the photo it began with.
TEST(batch_stretch, what_arrives_during_an_automatic_save_waits_for_it)
{
    batch_session s(false, false);
    s.gate.open();
    log_capture log;
    QString newcomer, shown_during;
    qint32 load = 0;
    batch_hold hold(
        s.flow(), 1, [&] { shown_during = load_and_newcomer_meanwhile(s, log, load, newcomer); }, false);
    // The open dialog comes after the save; the person changes their mind.
    kiv_test::answer_modal<QFileDialog>([](QFileDialog* d) { d->reject(); });
    QAbstractButton* open = kiv_test::button_with_tooltip(
        *s.window, "Load a photo. This is the photo taken with a regular lighting setup.");
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
    ASSERT_TRUE(hold.held);
    EXPECT_EQ(shown_during.toStdString(), s.photos[0].toStdString()) << "loaded during the automatic save";
    // Then the load of p3 and the newcomer, in the order they come to run.
    ASSERT_TRUE(wait_for(
        [&] { return s.settled() && kiv_test::reply_to(s.peer, load) && newcomer_loading(log, newcomer); }, 60000));
    EXPECT_EQ(s.output_colour(s.photos[0]), colours[0]);
}

// The window manager's close during the batch ends the batch after the photo
// being saved, then closes. The companion's "Quit" waits for the batch's end.
// The same close of the saving dialog is its Cancel: the batch ends and the
// window stays. Last in the file: "Quit" ends the application's loop, and no
// modal dialog runs after it.
TEST(batch_stretch, a_close_during_the_batch_is_never_lost)
{
    struct row {
        const char* what;
        std::function<void(batch_session&)> close;
        bool window_goes;
        bool all_saved;
    };
    const row rows[] = {
        {"the window's close", [](batch_session& s) { kiv_test::queue_close(*s.window); }, true, false},
        {"the companion's Quit", [](batch_session& s) { s.send("DoAction", {{"Name", "Quit"}}); }, true, true},
        {"the saving dialog's close", [](batch_session& s) { kiv_test::queue_close(*s.window->dialog_saving); },
         false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        batch_session s;
        log_capture log;
        batch_hold hold(s.flow(), 2, [&] {
            r.close(s);
            kiv_test::spin(200);
        });
        s.send("DoAction", {{"Name", "ExportAllInFolder"}});
        ASSERT_TRUE(wait_for([&] { return hold.held && (s.window.isNull() || s.over_and_settled()); }, 60000));
        if (r.window_goes)
            EXPECT_TRUE(wait_for([&] { return s.window.isNull(); }, 30000)) << "the close was lost";
        else
            EXPECT_FALSE(s.window.isNull());
        // The first two photos were saved before the close; each once, whole.
        for (int i = 0; i < (r.all_saved ? listed : 2); ++i)
            EXPECT_EQ(s.output_colour(s.photos[i]), colours[i]) << s.photos[i].toStdString();
        for (int i = 2; i < listed && !r.all_saved; ++i)
            EXPECT_TRUE(s.outputs(s.photos[i]).isEmpty()) << s.photos[i].toStdString();
        EXPECT_EQ(QDir(s.out()).entryList(QDir::Hidden | QDir::Files).filter(".part").size(), 0);
    }
}
