// A folder batch in a tethered session, on the real window with a companion
// on a real socket and a real watched folder: the batch, from the moment it
// is accepted until its end, is one stretch. What arrives meanwhile (a
// newcomer, a person's step or click, a file opened from the desktop, a
// close, the companion's calls) runs after it, once and in order, or is
// refused with a word; the companion's queries are answered meanwhile, and
// truthfully. Every photo the batch listed gets exactly one output, every
// newcomer its own.
#include "kiv/metadata/exiftool.h"
#include "support/log_capture.h"
#include "support/message_box_recorder.h"
#include "support/modal_answer.h"
#include "support/window_system_input.h"
#include "tethered_session.h"
#include "window/dialog_saving.h"
#include "window/problem_notice.h"
#include "window/thumbnail_strip.h"
#include <QFileDialog>
#include <QElapsedTimer>
#include <QFileOpenEvent>
#include <QSettings>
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
// the batch's step waits while it runs, as it does during a long save.
class batch_hold : public QObject {
public:
    batch_hold(photo_workflow& flow, int nth, std::function<void()> during)
    {
        connect(&flow, &photo_workflow::action_done, this, [&flow, nth, during, this](const QString& name) {
            if (name != "ImageSaved" || flow.batch_start_photo.isEmpty() || ++seen != nth)
                return;
            during();
            held = true;
        });
    }
    bool held = false;

private:
    int seen = 0;
};

// p1..p4 in the photo folder, saved on load; the companion loads p1.
struct batch_session : tethered_session {
    QStringList photos;
    batch_session() : tethered_session(true)
    {
        for (int i = 0; i < listed; ++i)
            photos << photo(QString("p%1.png").arg(i + 1), colours[i]);
        call("LoadFiles", {{"Photo", photos[0]}});
        EXPECT_EQ(images_saved(), 1);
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

} // namespace

// A photo renamed into the watched folder after the batch's first save: the
// batch saves every photo it listed, each once; the newcomer is handled after
// the batch with its own save.
TEST(batch_stretch, a_newcomer_during_the_batch_is_saved_after_it_and_skips_nothing)
{
    batch_session s;
    QString newcomer;
    batch_hold hold(s.flow(), 1, [&] {
        newcomer = s.arrive("n.bmp", newcomer_colour);
        // Long enough for the newcomer to settle and be taken, were the
        // batch's steps open to it.
        wait_for([&] { return s.flow().photo_path == newcomer; }, 2500);
        EXPECT_NE(s.flow().photo_path, newcomer) << "the newcomer was loaded in the middle of the batch";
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
            EXPECT_TRUE(refused_with_a_word(*s.window));
            // The strip, as the person sees it over the window.
            QDir().mkpath("screenshots");
            const QImage shot = s.window->grab().toImage();
            shot.save(QString("screenshots/batch_stretch.refused_%1.png").arg(&r - rows));
            const QPoint inside = s.window->notice->mapTo(s.window, QPoint(3, s.window->notice->height() / 2));
            EXPECT_EQ(shot.pixelColor(inside), QColor(122, 74, 28));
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
    int polls = 0;
    while (s.call("Query", {{"Value", "IsBusy"}}).toBool())
        ++polls;
    EXPECT_EQ(s.images_saved(), 1 + listed) << "after " << polls << " polls";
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
    kiv_test::answer_modal<QFileDialog>([&](QFileDialog* d) {
        newcomer = s.arrive("n.bmp", newcomer_colour);
        wait_for([&] { return s.flow().photo_path == newcomer; }, 2500);
        EXPECT_NE(s.flow().photo_path.toStdString(), newcomer.toStdString()) << "loaded while the dialog was up";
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

// The metadata tool started through a gate: it marks that it began and waits
// until the test opens the gate, holding the first read or write that needs it.
class metadata_gate {
public:
    metadata_gate()
    {
        QFile script(dir.filePath("gated-exiftool"));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QString("open(my $f, '>', '%1'); close($f);\n"
                             "select(undef, undef, undef, 0.01) until -e '%2';\n"
                             "exec('perl', '/usr/bin/exiftool', @ARGV) or die;\n")
                         .arg(dir.filePath("started"), dir.filePath("open"))
                         .toUtf8());
        script.close();
        kiv::exiftool::shutdown();
        QSettings().setValue("exiftool_script", script.fileName());
    }
    ~metadata_gate()
    {
        open();
        kiv::exiftool::shutdown();
        QSettings().remove("exiftool_script");
    }
    bool started() const { return QFile::exists(dir.filePath("started")); }
    void open() const { QFile(dir.filePath("open")).open(QIODevice::WriteOnly); }

private:
    QTemporaryDir dir;
};

// A companion's command is a stretch of its own: a newcomer that arrives
// while "LoadBrush" waits for the metadata tool to read the brush file is
// loaded after the command, so the brush goes to the photo it was named for
// and the newcomer is saved with its own.
TEST(batch_stretch, a_newcomer_during_a_companion_s_brush_read_waits_for_it)
{
    batch_session s;
    s.gate.open();
    const QString brush = s.shoot() + "/named.brush";
    s.call("SaveBrush", {{"FileName", brush}});
    ASSERT_TRUE(QFile::exists(brush));
    metadata_gate tool;
    // The command waits inside the window, above this test's own wait: the
    // steps run from a timer, as events do during that wait.
    QString newcomer;
    bool loaded_during = false;
    QElapsedTimer since;
    log_capture log;
    const auto newcomer_loads = [&] { return !log.matching("Loading newcomer").isEmpty(); };
    kiv_test::script steps;
    steps.then([&] { return tool.started(); },
               [&] {
                   newcomer = s.arrive("n.bmp", newcomer_colour);
                   since.start();
               });
    steps.then([&] { return newcomer_loads() || since.elapsed() > 2500; },
               [&] {
                   loaded_during = newcomer_loads();
                   tool.open();
               });
    const qint32 id = s.send("LoadBrush", {{"Filename", brush}});
    ASSERT_TRUE(wait_for([&] { return kiv_test::reply_to(s.peer, id) != nullptr; }, 60000));
    EXPECT_FALSE(loaded_during) << "the newcomer loaded during the command";
    ASSERT_TRUE(wait_for([&] { return s.settled() && s.flow().photo_path == newcomer && s.images_saved() == 2; }, 60000));
    EXPECT_EQ(s.outputs(s.photos[0]).size(), 1);
    EXPECT_EQ(s.output_colour("n.bmp"), newcomer_colour);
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
