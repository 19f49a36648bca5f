// Start-up of the window: the time from starting a process to its window
// being shown (a child copy of this program builds and shows the window on
// the offscreen platform), without and with a long theme list, and the memory
// the empty window holds (its ICC table of 4096 x 4097 entries is most of it).
#include "kiv/base/system_memory.h"
#include "window/main_window.h"
#include "window/theme_list.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QSettings>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

namespace {

const char* const child_variable = "MORAVEL_STARTUP_BENCH_CHILD";

int run_child(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Norvath");
    QCoreApplication::setApplicationName("Moravel");
    auto* window = new MainWindow;
    window->show();
    QCoreApplication::processEvents();
    std::printf("shown\n");
    std::fflush(stdout);
    delete window;
    return 0;
}

// Times child processes started on the settings under `config` until each
// has shown its window.
void time_child_starts(benchmark::State& state, const QString& config)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(child_variable, "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config);
    for (auto _ : state) {
        QProcess child;
        child.setProcessEnvironment(env);
        child.setStandardErrorFile(QProcess::nullDevice());
        const auto start = std::chrono::steady_clock::now();
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QByteArray out;
        while (!out.contains("shown\n") && child.waitForReadyRead(60000))
            out += child.readAllStandardOutput();
        const auto shown = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
        child.waitForFinished(60000);
        if (!out.contains("shown\n"))
            state.SkipWithError("the child never showed its window");
    }
}

void process_start_to_window_shown(benchmark::State& state)
{
    QTemporaryDir config;
    time_child_starts(state, config.path());
}
BENCHMARK(process_start_to_window_shown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The same with a theme list of 2000 entries whose backgrounds are 20 JPEG
// photos of 3000 x 2000 pixels: the tiles decode nothing until shown, and
// then at about their own size. Target: under 2 s.
void process_start_to_window_shown_with_2000_themes(benchmark::State& state)
{
    QTemporaryDir config;
    QDir(config.path()).mkpath("Norvath");
    QStringList backgrounds;
    QImage photo(3000, 2000, QImage::Format_RGB32);
    for (int i = 0; i < 20; ++i) {
        photo.fill(QColor::fromHsv(i * 18, 200, 200));
        backgrounds << config.filePath(QString("background_%1.jpg").arg(i));
        if (!photo.save(backgrounds.back(), "JPEG", 90)) {
            state.SkipWithError("the backgrounds could not be written");
            return;
        }
    }
    std::vector<theme_entry> themes;
    for (int i = 0; i < 2000; ++i)
        themes.push_back({backgrounds[i % 20], QString()});
    {
        QSettings stored(config.filePath("Norvath/Moravel.conf"), QSettings::IniFormat);
        stored.setValue("themes", themes_to_json(themes));
    }
    time_child_starts(state, config.path());
}
BENCHMARK(process_start_to_window_shown_with_2000_themes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void empty_window_memory(benchmark::State& state)
{
    for (auto _ : state) {
        const uint64_t before = kiv::system_memory().process_resident;
        auto* window = new MainWindow;
        window->show();
        QCoreApplication::processEvents();
        const uint64_t after = kiv::system_memory().process_resident;
        state.counters["window_MiB"] = double(after - before) / (1024.0 * 1024.0);
        state.counters["icc_table_MiB"] = 4096.0 * 4097.0 * 4.0 / (1024.0 * 1024.0);
        delete window;
    }
}
BENCHMARK(empty_window_memory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsEmpty(child_variable))
        return run_child(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The user's own settings stay untouched.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Norvath");
    QCoreApplication::setApplicationName("Moravel");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
