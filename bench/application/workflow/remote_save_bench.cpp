// The companion's wait for one photo: it writes a 6.75 MP capture (3000 x 2250
// JPEG) into the shoot folder and sends "LoadFiles" over 127.0.0.1; the window,
// in remote mode with "Auto Save" on loading, saves it as PNG and JPEG on white
// and answers "ActionDone" {"Name": "ImageSaved"}. Timed from the send to that
// answer, beside a memcpy of the photo's pixels.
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
#include <benchmark/benchmark.h>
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

struct companion {
    QTemporaryDir root;
    QByteArray jpeg;
    MainWindow* window = nullptr;
    kiv::ipc_v2_client client;
    int saved = 0;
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
        window->save_folder = root.path() + "/out/";
        window->background_type_clicked(1);
        if (window->toggle_auto_save)
            window->toggle_auto_save->setChecked(true);
        window->register_ipc_commands(*window->remote_server);
        client.register_void_command("ActionDone", [this](QVariantMap a) {
            if (a.value("Name").toString() == "ImageSaved")
                ++saved;
        });
        // The port follows from the name: try others while one is taken.
        for (int k = 0; k < 40 && !ready; ++k) {
            const QString name = "moravel-remote-bench-" + QString(k, 'z');
            ready = window->remote_server->start(name, false) && client.start(name);
        }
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
        state.PauseTiming();
        // A new capture each time: nothing comes from the decoded-image buffer.
        const QString path = c.root.path() + QString("/shoot/capture_%1.jpg").arg(shot++, 4, 10, QChar('0'));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(c.jpeg);
        file.close();
        const int before = c.saved;
        state.ResumeTiming();
        c.client.call_async_void("LoadFiles", {{"Photo", path}});
        QElapsedTimer limit;
        limit.start();
        while (c.saved == before && limit.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        if (c.saved == before)
            state.SkipWithError("no ImageSaved within a minute");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height * 4);
}

} // namespace

BENCHMARK(memcpy_floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(load_files_to_image_saved)->Iterations(12)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settings_dir; // the user's own settings stay untouched
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir.path());
    return bench_support::run_window_benchmarks(argc, argv, [] { peer().start(); });
}
