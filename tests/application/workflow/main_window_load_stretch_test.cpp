// A tethered session on the real window: the companion on a real socket, a
// watched folder, automatic saving, and photos whose decode the test holds
// (the isolated decoder started through a gate). A load together with what
// it sets off (its save, the newcomer's bookkeeping) is one stretch: a call,
// the desktop's close or a key that arrives during it runs after it, once and
// in order. Nothing crashes, no newcomer loses its file or its ImageSaved,
// no key is lost.
#include "kiv/io/isolated_decode.h"
#include "support/event_wait.h"
#include "support/ipc_peer.h"
#include "support/message_box_recorder.h"
#include "support/window_system_input.h"
#include "window/dialog_saving.h"
#include "window/main_window.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using kiv_test::wait_for;

namespace {

constexpr QRgb red = qRgb(200, 40, 40);
constexpr QRgb blue = qRgb(40, 40, 200);
constexpr QRgb yellow = qRgb(220, 200, 40);

// Photos other than JPEG and PNG are decoded by the isolated decoder; this
// one starts it through a gate: each decode marks that it began and waits
// until the test opens the gate.
class decode_gate {
public:
    decode_gate()
    {
        const QString real = kiv::isolated_decoder_program();
        EXPECT_FALSE(real.isEmpty());
        QFile script(dir.filePath("gated-decoder"));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QString("#!/bin/sh\n"
                             ": > '%1'\n"
                             "while [ ! -e '%2' ]; do sleep 0.01; done\n"
                             "exec '%3' \"$@\"\n")
                         .arg(started_file(), open_file(), real)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("KIV_DECODER", script.fileName().toUtf8());
        // The time at the gate counts as decoding time.
        kiv::set_isolated_decode_time_limit(120000);
    }
    ~decode_gate()
    {
        open();
        qunsetenv("KIV_DECODER");
        kiv::set_isolated_decode_time_limit(0);
    }
    bool started() const { return QFile::exists(started_file()); }
    void open() const { QFile(open_file()).open(QIODevice::WriteOnly); }

private:
    QString started_file() const { return dir.filePath("started"); }
    QString open_file() const { return dir.filePath("open"); }
    QTemporaryDir dir;
};

// Steps run in order, each once its condition holds, from a timer: they run
// also while the window waits inside a load, with the test's own wait
// further down the stack.
class script : public QObject {
public:
    script()
    {
        connect(&tick, &QTimer::timeout, this, [this] {
            if (next < steps.size() && steps[next].first()) {
                const std::function<void()> act = steps[next].second;
                ++next;
                act();
            }
        });
        tick.start(10);
    }
    void then(std::function<bool()> when, std::function<void()> act) { steps.emplace_back(when, act); }
    bool done() const { return next == steps.size(); }

private:
    QTimer tick;
    std::vector<std::pair<std::function<bool()>, std::function<void()>>> steps;
    size_t next = 0;
};

// A 40 x 30 picture of one colour, in the format its name gives.
void write_picture(const QString& path, QRgb colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

// The window as main() makes it, its photo folder watched with "Detect
// Newcomer" on and "Auto Save" switched on by the companion, which names the
// output folder and loads the first photo.
struct tethered_session {
    message_box_recorder boxes{QMessageBox::Yes};
    QTemporaryDir root;
    decode_gate gate;
    QPointer<MainWindow> window = new MainWindow;
    kiv_test::raw_peer peer;
    qint32 next_id = 1;

    explicit tethered_session(bool save_on_load)
    {
        for (const QString& folder : {shoot(), staging(), out()})
            QDir().mkpath(folder);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->settings.setValue("auto_save_only_when_loading", save_on_load);
        window->show();
        // The offscreen platform hands on the input it holds whenever it
        // makes a window (the saving dialog's, at its first save); made now,
        // as the desktop's platform never does that.
        window->dialog_saving->winId();
        QApplication::setActiveWindow(window);
        EXPECT_TRUE(wait_for([this] { return window->restore_finished && window->isActiveWindow(); }));
        window->workflow().register_ipc_commands(*window->remote_server);
        EXPECT_TRUE(window->remote_server->start_on_port(0, false));
        EXPECT_TRUE(peer.connect_to(window->remote_server->port()) &&
                    wait_for([this] { return window->remote_server->is_connected(); }));
        if (!window->toggle_detect_newcomer->isChecked())
            window->toggle_detect_newcomer->click();
        EXPECT_TRUE(window->toggle_detect_newcomer->isChecked());
        call("DoAction", {{"Name", "EnableAutoMode"}});
        call("SetPath", {{"Name", "ExportLocation"}, {"Value", out()}});
    }
    ~tethered_session() { delete window; }

    QString shoot() const { return root.path() + "/shoot"; }
    QString staging() const { return root.path() + "/staging"; }
    QString out() const { return root.path() + "/out"; }

    // A photo of one colour in the photo folder.
    QString photo(const QString& name, QRgb colour) const
    {
        write_picture(shoot() + "/" + name, colour);
        return shoot() + "/" + name;
    }
    // A photo that arrives as camera software delivers it: written beside
    // the folder, then renamed into it.
    QString arrive(const QString& name, QRgb colour) const
    {
        write_picture(staging() + "/" + name, colour);
        EXPECT_TRUE(QFile::rename(staging() + "/" + name, shoot() + "/" + name));
        return shoot() + "/" + name;
    }

    QVariant call(const QString& command, const QVariantMap& arguments)
    {
        return kiv_test::call_and_wait(peer, next_id++, command, arguments);
    }
    // Sent without waiting for the reply; returns the call's id.
    qint32 send(const QString& command, const QVariantMap& arguments)
    {
        peer.send(kiv_test::call_frame(next_id, command, arguments));
        return next_id++;
    }
    int calls_waiting() const { return window ? window->remote_server->calls_waiting() : -1; }
    int images_saved() const
    {
        int n = 0;
        for (const QVariantMap& call : kiv_test::calls_received(peer, "ActionDone"))
            n += call.value("Name") == "ImageSaved" && !call.contains("Failed");
        return n;
    }
    bool settled() const
    {
        return window && !window->workflow().loading() && !window->workflow().is_busy_newcomer_queue;
    }

    // The colour in the middle of the photo's output, or 0 when it has none.
    QRgb output_colour(const QString& photo_name) const
    {
        const QString stem = QFileInfo(photo_name).completeBaseName();
        const QStringList files = QDir(out()).entryList({stem + "_mv*.png"}, QDir::Files);
        if (files.size() != 1)
            return 0;
        const QImage image(out() + "/" + files.front());
        return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2) | 0xff000000u;
    }
};

} // namespace

// "LoadFiles" for another photo while the first of two newcomers loads: that
// newcomer is saved on load first, then the other photo is loaded and saved
// on its own, then the second newcomer, each with its ImageSaved.
TEST(load_stretch, a_photo_the_companion_loads_during_a_newcomer_waits_for_the_newcomers_save)
{
    tethered_session s(true);
    const QString other = s.photo("b.png", yellow);
    s.call("LoadFiles", {{"Photo", s.photo("a.png", red)}});
    ASSERT_EQ(s.images_saved(), 1);
    qint32 load_id = 0;
    script steps;
    steps.then([&] { return s.gate.started(); }, [&] { load_id = s.send("LoadFiles", {{"Photo", other}}); });
    steps.then([&] { return s.calls_waiting() == 1; }, [&] { s.gate.open(); });
    s.arrive("n1.bmp", blue);
    const QString last = s.arrive("n2.bmp", red);
    ASSERT_TRUE(wait_for([&] { return steps.done() && s.settled() && s.images_saved() == 4; }, 60000))
        << s.images_saved();
    ASSERT_TRUE(kiv_test::reply_to(s.peer, load_id));
    EXPECT_EQ(s.window->workflow().photo_path.toStdString(), last.toStdString());
    EXPECT_EQ(s.output_colour("n1.bmp"), blue);
    EXPECT_EQ(s.output_colour("b.png"), yellow);
    EXPECT_EQ(s.output_colour("n2.bmp"), red);
    EXPECT_EQ(s.output_colour("a.png"), red);
}

// The desktop's close while a newcomer loads with save on load: the window
// closes and goes once the newcomer is saved.
TEST(load_stretch, a_close_during_a_newcomer_closes_the_window_after_its_save)
{
    tethered_session s(true);
    s.call("LoadFiles", {{"Photo", s.photo("a.png", red)}});
    script steps;
    steps.then([&] { return s.gate.started(); }, [&] { kiv_test::queue_close(*s.window); });
    steps.then([] { return true; }, [&] { s.gate.open(); });
    s.arrive("n.bmp", blue);
    ASSERT_TRUE(wait_for([&] { return steps.done() && s.window.isNull(); }, 60000))
        << "window " << (s.window ? (s.window->isVisible() ? "open" : "hidden") : "gone");
    EXPECT_EQ(s.output_colour("n.bmp"), blue);
    EXPECT_TRUE(wait_for([&] { return s.images_saved() == 2; })) << s.images_saved();
}

// Two quick Ctrl+Right with Auto Save on give two steps, each leaving photo
// saved; a Ctrl+Right during a newcomer's load with save on load steps on
// from the newcomer once it is saved.
TEST(load_stretch, keys_during_the_save_of_a_step_or_a_load_are_handled_after_it_in_order)
{
    {
        SCOPED_TRACE("two steps, saving the photo left");
        tethered_session s(false);
        s.photo("p2.png", blue);
        const QString third = s.photo("p3.png", yellow);
        s.call("LoadFiles", {{"Photo", s.photo("p1.png", red)}});
        kiv_test::queue_key_click(*s.window, Qt::Key_Right, Qt::ControlModifier);
        kiv_test::queue_key_click(*s.window, Qt::Key_Right, Qt::ControlModifier);
        EXPECT_TRUE(wait_for([&] { return s.window->workflow().photo_path == third && s.images_saved() == 2; }, 60000))
            << s.window->workflow().photo_path.toStdString() << ", saved " << s.images_saved();
        EXPECT_EQ(s.output_colour("p1.png"), red);
        EXPECT_EQ(s.output_colour("p2.png"), blue);
        EXPECT_EQ(s.output_colour("p3.png"), 0u);
    }
    {
        SCOPED_TRACE("a step after a newcomer saved on load");
        tethered_session s(true);
        const QString first = s.photo("a.png", red);
        s.call("LoadFiles", {{"Photo", first}});
        script steps;
        steps.then([&] { return s.gate.started(); },
                   [&] { kiv_test::queue_key_click(*s.window, Qt::Key_Right, Qt::ControlModifier); });
        steps.then([] { return true; }, [&] { s.gate.open(); });
        const QString newcomer = s.arrive("n.bmp", blue);
        ASSERT_TRUE(wait_for([&] { return steps.done() && s.settled() && s.window->workflow().photo_path == first; },
                             60000))
            << s.window->workflow().photo_path.toStdString();
        EXPECT_EQ(s.output_colour("n.bmp"), blue);
        EXPECT_EQ(s.output_colour("a.png"), red);
        EXPECT_EQ(s.images_saved(), 2);
        EXPECT_TRUE(s.window->workflow().known_photo_files.count(newcomer));
    }
}

// A close while a step decodes the next photo, with Auto Save on: the step
// ends, then the close asks its question and saves the photo the step
// reached. The desktop's close is held with the user's input; a close that
// reaches the window meanwhile (as the companion's "Quit" does after its
// 50 ms) waits for the step the same way.
TEST(load_stretch, a_close_during_a_step_saves_the_photo_the_step_reached)
{
    struct cas {
        const char* what;
        std::function<void(MainWindow&)> close;
    };
    const cas cases[] = {
        {"the desktop's close", [](MainWindow& w) { kiv_test::queue_close(w); }},
        {"a close reaching the window", [](MainWindow& w) { w.close(); }},
    };
    for (const cas& c : cases) {
        SCOPED_TRACE(c.what);
        tethered_session s(false);
        s.photo("p2.bmp", blue);
        s.call("LoadFiles", {{"Photo", s.photo("p1.png", red)}});
        script steps;
        steps.then([&] { return s.gate.started(); }, [&] { c.close(*s.window); });
        steps.then([] { return true; }, [&] { s.gate.open(); });
        QTest::mouseClick(s.window->next_photo_button, Qt::LeftButton);
        ASSERT_TRUE(wait_for([&] { return steps.done() && s.window.isNull(); }, 60000));
        EXPECT_EQ(s.output_colour("p1.png"), red);
        EXPECT_EQ(s.output_colour("p2.bmp"), blue);
        EXPECT_EQ(s.images_saved(), 2);
        ASSERT_EQ(s.boxes.boxes.size(), 1u);
        EXPECT_EQ(s.boxes.boxes[0].title, "Save current image?");
    }
}

// "Quit" while a newcomer loads with save on load: the newcomer is saved,
// then the window closes and goes. Last: it ends the application's loop.
TEST(load_stretch, quit_during_a_newcomer_closes_the_window_after_its_save)
{
    tethered_session s(true);
    s.call("LoadFiles", {{"Photo", s.photo("a.png", red)}});
    qint32 quit_id = 0;
    script steps;
    steps.then([&] { return s.gate.started(); }, [&] { quit_id = s.send("DoAction", {{"Name", "Quit"}}); });
    steps.then([&] { return s.calls_waiting() == 1; }, [&] { s.gate.open(); });
    s.arrive("n.bmp", blue);
    ASSERT_TRUE(wait_for([&] { return steps.done() && s.window.isNull(); }, 60000));
    EXPECT_TRUE(kiv_test::reply_to(s.peer, quit_id));
    EXPECT_EQ(s.output_colour("n.bmp"), blue);
    EXPECT_EQ(s.images_saved(), 2);
}
