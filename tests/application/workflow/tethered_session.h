#pragma once
// A tethered session on the real window: the companion on a real socket, a
// watched folder with "Detect Newcomer" on, automatic saving, and photos
// whose decode a test can hold (the isolated decoder started through a gate).
#include "kiv/io/isolated_decode.h"
#include "kiv/metadata/exiftool.h"
#include "support/event_wait.h"
#include "support/ipc_peer.h"
#include "support/message_box_recorder.h"
#include "window/dialog_saving.h"
#include "window/main_window.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace kiv_test {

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
        // A decode held at the gate waits without computing: the clock, at
        // twelve times this limit, is what could stop it.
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
inline void write_picture(const QString& path, QRgb colour)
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
        open_window(save_on_load);
    }
    ~tethered_session() { delete window; }

    // The next session after the window has gone: a new window, the same
    // settings store and folders, the companion connected to it again.
    // Without auto_mode the companion has not said yet how to work.
    // The companion's export location lasts one session, and the new one
    // hears it only once its window has started and reopened the folder,
    // where a newcomer kept by the last session is taken as new: the output
    // folder a person would have set is out() too, so that the newcomer is
    // saved there whether it comes before the companion's word or after.
    void next_session(bool save_on_load, bool auto_mode = true)
    {
        ASSERT_TRUE(window.isNull()) << "the previous window is still there";
        peer.socket.abort();
        QSettings().setValue("path_save", out() + "/");
        window = new MainWindow;
        open_window(save_on_load, auto_mode);
    }

    void open_window(bool save_on_load, bool auto_mode = true)
    {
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
        if (auto_mode)
            call("DoAction", {{"Name", "EnableAutoMode"}});
        call("SetPath", {{"Name", "ExportLocation"}, {"Value", out()}});
    }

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
        return window && !window->workflow().in_stretch() && !window->workflow().is_busy_newcomer_queue;
    }

    // The photo's outputs in the output folder.
    QStringList outputs(const QString& photo_name) const
    {
        const QString stem = QFileInfo(photo_name).completeBaseName();
        return QDir(out()).entryList({stem + "_mv*.png"}, QDir::Files);
    }
    // The colour in the middle of the photo's output, or 0 when it has not exactly one.
    QRgb output_colour(const QString& photo_name) const
    {
        const QStringList files = outputs(photo_name);
        if (files.size() != 1)
            return 0;
        const QImage image(out() + "/" + files.front());
        return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2) | 0xff000000u;
    }
};

} // namespace kiv_test
