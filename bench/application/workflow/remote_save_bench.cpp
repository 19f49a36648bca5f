// The companion's wait for one photo: it writes a 6.75 MP capture (3000 x 2250
// JPEG) into the shoot folder and sends "LoadFiles" over 127.0.0.1; the window,
// in remote mode with "Auto Save" on loading, saves it as PNG and JPEG on white
// and sends "ActionDone" {"Name": "ImageSaved"}. Timed by the companion from
// its send to that call's arrival, beside a memcpy of the photo's pixels.
#include "support/bench_support.h"
#include "kiv/ipc/ipc_v2_client.h"
#include "kiv/ipc/ipc_v2_server.h"
#include "window/main_window.h"
#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <atomic>
#include <cstdint>
#include <random>

namespace {

constexpr int width = 3000, height = 2250;

// A keyed capture: a grainy subject on the green backdrop, as the camera writes it.
QByteArray capture_jpeg(const QString& path)
{
    keying_members::image_photo img(width, height, false);
    std::mt19937 rng(11);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<kiv::pixel_argb*>(img.data_row(y));
        for (int x = 0; x < width; ++x) {
            const bool subject = x > width / 4 && x < 3 * width / 4 && y > height / 8 && y < 7 * height / 8;
            row[x] = subject ? 0xff000000u | (0x705040u + (rng() & 0x0f0f0fu)) : 0xff10f020u | (rng() & 0x030303u);
        }
    }
    img.image_freeimage::save(path, 95, kiv::save_libraries::freeimage);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The companion runs in a thread of its own with its own event loop, as a
// separate program would: "ImageSaved" reaches it when the window sends it,
// not when the window's event loop is free again.
class companion_thread : public QThread {
public:
    QString name;
    std::atomic<bool> connected{false};
    std::atomic<int> saved{0};
    std::atomic<std::int64_t> saved_at_ns{0};
    kiv::ipc_v2_client* client = nullptr;

    void run() override
    {
        kiv::ipc_v2_client c;
        c.register_void_command("ActionDone", [this](QVariantMap a) {
            if (a.value("Name").toString() == "ImageSaved") {
                saved_at_ns = clock.nsecsElapsed();
                ++saved;
            }
        });
        client = &c;
        connected = c.start(name);
        exec();
        client = nullptr;
    }
    QElapsedTimer clock;
};

struct companion {
    QTemporaryDir root;
    QByteArray jpeg;
    MainWindow* window = nullptr;
    companion_thread peer;
    bool ready = false;

    void start()
    {
        QDir().mkpath(root.path() + "/shoot");
        QDir().mkpath(root.path() + "/out");
        jpeg = capture_jpeg(root.path() + "/capture.jpg");
        window = new MainWindow;
        window->settings.setValue("settings_format_png", true);
        window->settings.setValue("settings_format_png_compression", 1);
        window->settings.setValue("settings_format_jpeg", true);
        window->settings.setValue("auto_save_only_when_loading", true);
        window->workflow().save_folder = root.path() + "/out/";
        window->background_type_clicked(1);
        if (window->toggle_auto_save)
            window->toggle_auto_save->setChecked(true);
        window->workflow().register_ipc_commands(*window->remote_server);
        peer.clock.start();
        // The port follows from the name: try others while one is taken.
        for (int k = 0; k < 40; ++k) {
            const QString name = "moravel-remote-bench-" + QString(k, 'z');
            if (window->remote_server->start(name, false)) {
                peer.name = name;
                break;
            }
        }
        if (peer.name.isEmpty())
            return;
        peer.start();
        QElapsedTimer limit;
        limit.start();
        while (!peer.connected && limit.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ready = peer.connected;
        // The first photo builds the window's tables once: not part of the wait.
        if (ready)
            ready = send_and_wait(write_capture("warm-up")) >= 0;
    }

    QString write_capture(const QString& name)
    {
        const QString path = root.path() + "/shoot/" + name + ".jpg";
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(jpeg);
        return path;
    }

    // Sends "LoadFiles" and returns the seconds until "ImageSaved" came (-1: never).
    double send_and_wait(const QString& path)
    {
        const int before = peer.saved;
        const std::int64_t sent_ns = peer.clock.nsecsElapsed();
        QMetaObject::invokeMethod(
            peer.client, [this, path] { peer.client->call_async_void("LoadFiles", {{"Photo", path}}); },
            Qt::QueuedConnection);
        QElapsedTimer limit;
        limit.start();
        while (peer.saved == before && limit.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The window finishes the load before the next capture arrives.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return peer.saved == before ? -1.0 : double(peer.saved_at_ns - sent_ns) / 1e9;
    }
};

companion& peer()
{
    static companion* c = new companion;
    return *c;
}

void memcpy_floor(benchmark::State& state)
{
    bench_support::memcpy_floor(state, size_t(width) * height * 4);
}

void load_files_to_image_saved(benchmark::State& state)
{
    companion& c = peer();
    if (!c.ready) {
        state.SkipWithError("the command server did not start");
        return;
    }
    int shot = 0;
    for (auto _ : state) {
        // A new capture each time: nothing comes from the decoded-image buffer.
        const QString path = c.write_capture(QString("capture_%1").arg(shot++, 4, 10, QChar('0')));
        const double waited = c.send_and_wait(path);
        if (waited < 0) {
            state.SkipWithError("no ImageSaved within a minute");
            break;
        }
        state.SetIterationTime(waited);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height * 4);
}

} // namespace

BENCHMARK(memcpy_floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(load_files_to_image_saved)->Iterations(12)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settings_dir; // the user's own settings stay untouched
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir.path());
    return bench_support::run_window_benchmarks(argc, argv, [] { peer().start(); });
}
