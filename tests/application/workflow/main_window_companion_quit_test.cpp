// The companion's "Quit" in a tethered session, on the real window with a
// companion on a real socket and a real watched folder: "IsBusy" says true
// from the moment the Quit is accepted until the close has saved; the last
// photos of a shoot, renamed into the folder just before the Quit, are
// loaded and saved before the window goes; one still being written when the
// Quit stops waiting is named in the log, and the next session takes it as
// new. "Quit" ends the application's loop: no test here runs a modal dialog.
#include "kiv/base/global_storage.h"
#include "kiv/ipc/ipc_v2_server.h"
#include "kiv/metadata/exiftool.h"
#include "support/log_capture.h"
#include "support/message_box_recorder.h"
#include "program_loop.h"
#include "tethered_session.h"
#include <QBuffer>
#include <QFile>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

using kiv_test::program_loop;
using kiv_test::tethered_session;
using kiv_test::wait_for;

namespace {

constexpr QRgb photo_colour = qRgb(200, 40, 40);
constexpr QRgb newcomer_colour = qRgb(200, 40, 200);

QVariant ask_is_busy(tethered_session& s)
{
    return s.call("Query", {{"Value", "IsBusy"}});
}

// Runs `during` once, inside the n-th save after it was made.
class save_hold : public QObject {
public:
    save_hold(photo_workflow& flow, std::function<void()> during)
    {
        connect(&flow, &photo_workflow::action_done, this, [during, this](const QString& name) {
            if (name != "ImageSaved" || held)
                return;
            held = true;
            during();
        });
    }
    bool held = false;
};

// A picture written into the folder a few bytes at a time from a thread of
// its own, as a slow copy writes it, until finish() writes the rest.
class slow_copy {
public:
    slow_copy(const QString& path, QRgb colour)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        file.setFileName(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        writer = std::thread([this] {
            int written = 0;
            while (!done && written < bytes.size() - 16) {
                file.write(bytes.constData() + written, 8);
                file.flush();
                written += 8;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            file.write(bytes.constData() + written, bytes.size() - written);
            file.close();
        });
    }
    ~slow_copy() { finish(); }
    void finish()
    {
        done = true;
        if (writer.joinable())
            writer.join();
    }

private:
    QByteArray bytes;
    QFile file;
    std::atomic<bool> done{false};
    std::thread writer;
};

} // namespace

// "IsBusy" right behind "Quit" (one write) and at the close's save, which
// saves the photo unattended: true both times; the photo is saved once and
// the window goes.
TEST(companion_quit, is_busy_from_the_quit_until_its_close_has_saved)
{
    tethered_session s(false); // saved when left: the close saves it
    const QString p1 = s.photo("p1.png", photo_colour);
    s.call("LoadFiles", {{"Photo", p1}});
    ASSERT_EQ(s.images_saved(), 0);
    QVariant busy_at_the_save;
    save_hold hold(s.window->workflow(), [&] { busy_at_the_save = ask_is_busy(s); });
    const qint32 quit = s.next_id;
    s.peer.send(kiv_test::call_frame(quit, "DoAction", QVariantMap{{"Name", "Quit"}}) +
                kiv_test::call_frame(quit + 1, "Query", QVariantMap{{"Value", "IsBusy"}}));
    s.next_id += 2;
    ASSERT_TRUE(wait_for([&] { return kiv_test::reply_to(s.peer, quit + 1) != nullptr; }));
    EXPECT_EQ(kiv_test::reply_to(s.peer, quit + 1)->value, QVariant(true)) << "right behind the Quit";
    ASSERT_TRUE(wait_for([&] { return s.window.isNull(); }, 30000)) << "the window stayed";
    EXPECT_TRUE(hold.held) << "the close saved nothing";
    EXPECT_EQ(busy_at_the_save, QVariant(true)) << "at the close's save";
    EXPECT_EQ(s.images_saved(), 1);
    EXPECT_EQ(s.output_colour("p1.png"), photo_colour);
}

// A newcomer renamed into the watched folder right before the Quit, saved on
// load or when left: the Quit waits for it to settle, loads and saves it,
// then the window goes, and only then the program's loop ends. Nothing is
// left to name.
TEST(companion_quit, a_newcomer_renamed_in_just_before_the_quit_is_saved_before_the_window_goes)
{
    for (const bool save_on_load : {true, false}) {
        SCOPED_TRACE(save_on_load ? "saved on load" : "saved when left");
        program_loop loop;
        tethered_session s(save_on_load);
        s.gate.open();
        const QString p1 = s.photo("p1.png", photo_colour);
        s.call("LoadFiles", {{"Photo", p1}});
        log_capture log;
        const QString newcomer = s.arrive("n.bmp", newcomer_colour);
        s.send("DoAction", {{"Name", "Quit"}});
        ASSERT_TRUE(loop.run(s.window)) << "the program's loop did not end: the window stayed";
        EXPECT_TRUE(loop.closed_when_it_ended) << "the program's loop ended before the window's close";
        EXPECT_TRUE(s.window.isNull());
        EXPECT_EQ(s.output_colour("n.bmp"), newcomer_colour) << "the newcomer was not saved";
        EXPECT_EQ(s.output_colour("p1.png"), photo_colour);
        EXPECT_TRUE(log.matching("was not processed").isEmpty()) << log.matching("was not processed").join('\n').toStdString();
        EXPECT_FALSE(QSettings().contains("newcomers_not_processed"));
    }
}

// A newcomer still being written when the Quit stops waiting for it: the log
// names it, and the next session, opening the folder, takes it as new, loads
// it and saves it; then it is remembered no more.
TEST(companion_quit, a_newcomer_still_written_at_the_quit_is_named_and_new_to_the_next_session)
{
    tethered_session s(true);
    s.gate.open();
    const QString p1 = s.photo("p1.png", photo_colour);
    s.call("LoadFiles", {{"Photo", p1}});
    const QString newcomer = s.shoot() + "/n.bmp";
    {
        log_capture log;
        s.window->workflow().quit_newcomer_wait_ms = 1000;
        slow_copy copy(newcomer, newcomer_colour);
        // Seen by the window before the Quit, still growing.
        ASSERT_TRUE(wait_for([&] { return s.window->workflow().is_busy_newcomer_queue; }));
        s.send("DoAction", {{"Name", "Quit"}});
        ASSERT_TRUE(wait_for([&] { return s.window.isNull(); }, 60000)) << "the window stayed";
        copy.finish();
        const QStringList named = log.matching("arrived and was not processed");
        ASSERT_EQ(named.size(), 1) << log.messages().join('\n').toStdString();
        EXPECT_TRUE(named.front().contains(newcomer)) << named.front().toStdString();
        EXPECT_TRUE(s.outputs("n.bmp").isEmpty());
    }
    EXPECT_EQ(QSettings().value("newcomers_not_processed").toStringList(), QStringList{newcomer});

    log_capture log;
    s.next_session(true);
    s.call("LoadFiles", {{"Photo", p1}});
    // Taken at the window's start or after the load of p1, whichever comes first.
    ASSERT_TRUE(wait_for([&] { return s.settled() && s.output_colour("n.bmp") == newcomer_colour; }, 60000))
        << "the next session passed it over";
    EXPECT_EQ(log.matching("was not processed: it is taken as new").size(), 1) << log.messages().join('\n').toStdString();
    EXPECT_FALSE(QSettings().contains("newcomers_not_processed"));
}

// "IsBusy" counts what is still to come, and only that. Asked in a write of
// its own right after the Quit's reply, while the close is posted and has
// not run, it says true. On an idle program, with "Version" waiting behind
// it in the same write, it says false: a query is no work.
TEST(companion_quit, is_busy_counts_the_posted_close_and_no_waiting_query)
{
    {
        SCOPED_TRACE("idle, Version behind it in the same write");
        tethered_session s(true);
        ASSERT_TRUE(wait_for([&] { return s.settled(); }));
        ASSERT_EQ(ask_is_busy(s), QVariant(false));
        const qint32 busy = s.next_id;
        s.peer.send(kiv_test::call_frame(busy, "Query", QVariantMap{{"Value", "IsBusy"}}) +
                    kiv_test::call_frame(busy + 1, "Query", QVariantMap{{"Value", "Version"}}));
        s.next_id += 2;
        ASSERT_TRUE(wait_for([&] { return kiv_test::reply_to(s.peer, busy) && kiv_test::reply_to(s.peer, busy + 1); }));
        EXPECT_EQ(kiv_test::reply_to(s.peer, busy)->value.toString().toStdString(), "false");
    }
    // The close runs 50 ms after the Quit: a machine that stalls longer than
    // that between the Quit's reply and the question has the close answered
    // first, which says nothing about the question; the session is then
    // tried again.
    bool judged = false;
    for (int attempt = 1; attempt <= 5 && !judged; ++attempt) {
        SCOPED_TRACE(QString("right after the Quit's reply, in a write of its own (attempt %1)").arg(attempt).toStdString());
        tethered_session s(true);
        log_capture log;
        bool closed = false, answered_before_the_close = false;
        class close_watch : public QObject {
        public:
            std::function<void()> seen;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Close && seen)
                    seen();
                return false;
            }
        } watch;
        watch.seen = [&] {
            if (!closed)
                answered_before_the_close = !log.matching("ipc_query IsBusy=").isEmpty();
            closed = true;
        };
        s.window->installEventFilter(&watch);
        const qint32 quit = s.send("DoAction", {{"Name", "Quit"}});
        ASSERT_TRUE(wait_for([&] { return kiv_test::reply_to(s.peer, quit) || s.window.isNull(); }));
        ASSERT_TRUE(kiv_test::reply_to(s.peer, quit));
        const qint32 busy = s.send("Query", {{"Value", "IsBusy"}});
        ASSERT_TRUE(wait_for([&] { return kiv_test::reply_to(s.peer, busy) || s.window.isNull(); }, 30000));
        if (closed && !answered_before_the_close)
            continue;
        judged = true;
        ASSERT_TRUE(kiv_test::reply_to(s.peer, busy));
        EXPECT_EQ(kiv_test::reply_to(s.peer, busy)->value.toString().toStdString(), "true")
            << "with the Quit's close still to come";
        EXPECT_TRUE(wait_for([&] { return s.window.isNull(); }, 30000)) << "the window stayed";
    }
    EXPECT_TRUE(judged) << "the close came first in every attempt";
}

// A newcomer that a camera link has just created and not yet written when
// the Quit comes: the Quit waits for it as for one being written, names it
// when it stops waiting, and the next session, finding it written, saves it.
TEST(companion_quit, a_newcomer_still_empty_at_the_quit_is_waited_for_named_and_new_to_the_next_session)
{
    tethered_session s(true);
    s.gate.open();
    const QString p1 = s.photo("p1.png", photo_colour);
    s.call("LoadFiles", {{"Photo", p1}});
    const QString newcomer = s.shoot() + "/n.bmp";
    {
        log_capture log;
        s.window->workflow().quit_newcomer_wait_ms = 1000;
        QFile opened(newcomer);
        ASSERT_TRUE(opened.open(QIODevice::WriteOnly)); // nothing written yet
        ASSERT_TRUE(wait_for([&] { return s.window->workflow().newcomers.waiting(); })) << "never seen";
        s.send("DoAction", {{"Name", "Quit"}});
        ASSERT_TRUE(wait_for([&] { return s.window.isNull(); }, 60000)) << "the window stayed";
        EXPECT_EQ(log.matching("Quit: newcomers still being written after 1000 ms").size(), 1)
            << "the Quit did not wait for it";
        const QStringList named = log.matching("arrived and was not processed");
        ASSERT_EQ(named.size(), 1) << log.messages().join('\n').toStdString();
        EXPECT_TRUE(named.front().contains(newcomer)) << named.front().toStdString();
    }
    EXPECT_EQ(QSettings().value("newcomers_not_processed").toStringList(), QStringList{newcomer});

    kiv_test::write_picture(newcomer, newcomer_colour);
    log_capture log;
    s.next_session(true);
    s.call("LoadFiles", {{"Photo", p1}});
    ASSERT_TRUE(wait_for([&] { return s.settled() && s.output_colour("n.bmp") == newcomer_colour; }, 60000))
        << "the next session passed it over";
    EXPECT_EQ(log.matching("was not processed: it is taken as new").size(), 1);
    EXPECT_FALSE(QSettings().contains("newcomers_not_processed"));
}

// A newcomer that cannot be read is reported once, when it is refused. It
// is not carried over: the Quit neither names nor remembers it, and the next
// session that opens the folder neither reads it nor reports it again.
TEST(companion_quit, a_refused_newcomer_is_not_carried_over_to_the_next_session)
{
    tethered_session s(true);
    s.gate.open();
    const QString p1 = s.photo("p1.png", photo_colour);
    s.call("LoadFiles", {{"Photo", p1}});
    const QString refused = s.shoot() + "/bad.png";
    {
        log_capture log;
        {
            QFile file(s.staging() + "/bad.png");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("no picture at all");
        }
        ASSERT_TRUE(QFile::rename(s.staging() + "/bad.png", refused));
        ASSERT_TRUE(wait_for([&] { return !log.matching("Photo not loaded: \"" + refused).isEmpty(); }, 60000));
        s.send("DoAction", {{"Name", "Quit"}});
        ASSERT_TRUE(wait_for([&] { return s.window.isNull(); }, 60000)) << "the window stayed";
        EXPECT_TRUE(log.matching("was not processed").isEmpty()) << log.matching("was not processed").join('\n').toStdString();
    }
    EXPECT_FALSE(QSettings().contains("newcomers_not_processed"));

    // A photo that arrives in the next session is saved; the refused one is
    // left alone all the while.
    log_capture log;
    s.next_session(true);
    s.call("LoadFiles", {{"Photo", p1}});
    s.arrive("n.bmp", newcomer_colour);
    ASSERT_TRUE(wait_for([&] { return s.settled() && s.output_colour("n.bmp") == newcomer_colour; }, 60000));
    // (Its start may reopen it as the last photo shown, which says nothing
    // of newcomers.)
    for (const QString& told : {"Loading newcomer '" + refused, "Photo not loaded: \"" + refused, QString("was not processed")})
        EXPECT_TRUE(log.matching(told).isEmpty()) << log.matching(told).join('\n').toStdString();
    EXPECT_TRUE(s.outputs("bad.png").isEmpty());
}

// A newcomer kept by a Quit, and a next session in remote mode whose
// companion connects and works, and says how to work only a while later: a
// load before that would save nothing, so the newcomer waits for the
// companion's word. Auto mode on, it is loaded and saved; off, it is loaded
// and stays named until its output is written.
TEST(companion_quit, a_kept_newcomer_waits_for_the_companion_s_word_and_stays_named_until_its_output_is_written)
{
    for (const bool auto_mode : {true, false}) {
        SCOPED_TRACE(auto_mode ? "EnableAutoMode" : "DisableAutoMode");
        QSettings().clear();
        tethered_session s(true);
        s.gate.open();
        const QString p1 = s.photo("p1.png", photo_colour);
        s.call("LoadFiles", {{"Photo", p1}});
        const QString newcomer = s.shoot() + "/n.bmp";
        {
            s.window->workflow().quit_newcomer_wait_ms = 1000;
            QFile opened(newcomer);
            ASSERT_TRUE(opened.open(QIODevice::WriteOnly)); // nothing written before the Quit
            ASSERT_TRUE(wait_for([&] { return s.window->workflow().newcomers.waiting(); })) << "never seen";
            s.send("DoAction", {{"Name", "Quit"}});
            ASSERT_TRUE(wait_for([&] { return s.window.isNull(); }, 60000)) << "the window stayed";
        }
        ASSERT_EQ(QSettings().value("newcomers_not_processed").toStringList(), QStringList{newcomer});
        kiv_test::write_picture(newcomer, newcomer_colour);

        // Remote mode, as the program the companion starts runs: Auto Save
        // off until the companion says otherwise.
        struct remote_mode {
            remote_mode() { kiv::global_storage<std::string, bool>::set("in_remote_mode", true); }
            ~remote_mode() { kiv::global_storage<std::string, bool>::erase("in_remote_mode"); }
        } remote;
        s.next_session(true, false);
        s.call("LoadFiles", {{"Photo", p1}});
        ASSERT_TRUE(wait_for([&] { return s.settled(); }));
        EXPECT_EQ(ask_is_busy(s), QVariant(false)) << "a newcomer waiting for the companion's word is no work";
        EXPECT_NE(s.window->workflow().photo_path.toStdString(), newcomer.toStdString()) << "loaded before the word";

        s.call("DoAction", {{"Name", auto_mode ? "EnableAutoMode" : "DisableAutoMode"}});
        ASSERT_TRUE(wait_for([&] { return s.settled() && s.window->workflow().photo_path == newcomer; }, 60000))
            << "the newcomer was never loaded";
        if (auto_mode) {
            EXPECT_EQ(s.output_colour("n.bmp"), newcomer_colour);
            EXPECT_FALSE(QSettings().contains("newcomers_not_processed"));
        } else {
            EXPECT_TRUE(s.outputs("n.bmp").isEmpty());
            EXPECT_EQ(QSettings().value("newcomers_not_processed").toStringList(), QStringList{newcomer});
        }
    }
}

// The window's end writes the photo's brush file, and that write waits for
// the metadata tool with events running: nothing the companion sends meanwhile
// runs on the window being taken apart.
TEST(companion_quit, the_window_s_end_runs_no_companion_call_during_its_brush_save)
{
    tethered_session s(true);
    s.gate.open();
    const QString p1 = s.photo("p1.png", photo_colour);
    const QString p2 = s.photo("p2.png", newcomer_colour);
    s.call("LoadFiles", {{"Photo", p1}});
    s.window->workflow().brush_modified = true; // corrections the end must keep
    kiv_test::metadata_gate tool;               // holds the brush save's write
    log_capture log;
    kiv_test::script steps;
    steps.then([&] { return tool.started(); }, [&] { s.send("LoadFiles", {{"Photo", p2}}); });
    // The call has come in; the next turns would run it, were the queue open.
    steps.then([&] { return s.window && s.window->remote_server && s.window->remote_server->calls_waiting() > 0; },
               [] {});
    steps.then([] { return true; }, [&] { tool.open(); });
    delete s.window.data();
    EXPECT_TRUE(steps.done()) << "the brush save never waited for the metadata tool";
    EXPECT_TRUE(log.matching("Executing handler for command 'LoadFiles'").isEmpty())
        << "the companion's call ran during the window's end";
    EXPECT_TRUE(QFileInfo::exists(s.shoot() + "/p1.brush")) << "the corrections were not kept";
}
