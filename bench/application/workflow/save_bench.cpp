// Saving: one 24 MP cut-out written as fast PNG, small PNG, TIFF and JPEG
// (through the temporary name and the tag step, as a save writes), beside a
// memcpy of its bytes; and a folder batch of 10 photos through the window,
// per photo, beside a plain decode + encode of the same files.
// Arguments: write_cutout: format (0 fast PNG, 1 small PNG, 2 TIFF, 3 JPEG);
// batch and plain: photo width (6000 or 1500, height two thirds of it).
#include "support/bench_support.h"
#include "kiv/io/image_load.h"
#include "kiv/io/image_save.h"
#include "window/main_window.h"
#include "window/dialog_saving.h"
#include "workflow/save_formats.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <vector>

namespace {

using image_photo = keying_members::image_photo;

// A subject with soft edges (every alpha level) on transparency.
image_photo cutout(int w, int h)
{
    image_photo img(w, h, false);
    std::mt19937 rng(5);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<kiv::pixel_argb*>(img.data_row(y));
        for (int x = 0; x < w; ++x) {
            const double dx = (x - w / 2.0) / (w * 0.3), dy = (y - h / 2.0) / (h * 0.4);
            const double d = dx * dx + dy * dy;
            const unsigned a = d < 0.9 ? 255u : d < 1.0 ? unsigned((1.0 - d) * 2550) : 0u;
            const unsigned grain = rng() & 0x0f0f0fu;
            row[x] = a << 24 | ((0x604830u + grain + (x / 40 & 0xff)) & 0xffffffu);
        }
    }
    return img;
}

// A keyed photo: the subject on the green backdrop.
image_photo keyed_photo(int w, int h, unsigned seed)
{
    image_photo img(w, h, false);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<kiv::pixel_argb*>(img.data_row(y));
        for (int x = 0; x < w; ++x) {
            const bool subject = x > w / 4 && x < 3 * w / 4 && y > h / 8 && y < 7 * h / 8;
            row[x] = subject ? 0xff000000u | (0x705040u + (rng() & 0x0f0f0fu)) : 0xff10f020u;
        }
    }
    return img;
}

output_format format_of(int which)
{
    switch (which) {
    case 0: return png_format(0);
    case 1: return png_format(1);
    case 2: return {".tif", -1, kiv::save_libraries::freeimage, false};
    default: return {".jpg", 100, kiv::save_libraries::freeimage, true};
    }
}

void write_cutout(benchmark::State& state)
{
    static const image_photo picture = cutout(6000, 4000);
    QTemporaryDir dir;
    const output_format format = format_of(static_cast<int>(state.range(0)));
    const QString path = dir.filePath("cutout" + format.extension);
    for (auto _ : state) {
        const QString error = write_output_file(picture, path, format);
        if (!error.isEmpty())
            state.SkipWithError(error.toUtf8().constData());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 6000 * 4000 * 4);
    state.counters["file MB"] = QFileInfo(path).size() / 1e6;
}

void memcpy_floor(benchmark::State& state)
{
    bench_support::memcpy_floor(state, size_t(6000) * 4000 * 4);
}

struct photo_folder {
    QTemporaryDir root;
    QStringList photos;
    explicit photo_folder(int w)
    {
        QDir().mkpath(root.path() + "/shoot");
        QDir().mkpath(root.path() + "/out");
        for (int i = 0; i < 10; ++i) {
            const QString path = root.path() + QString("/shoot/photo_%1.jpg").arg(i);
            keyed_photo(w, w * 2 / 3, unsigned(i)).save(path, std::string(), 95, kiv::save_libraries::freeimage, false,
                                                          false, true);
            photos << path;
        }
    }
};

// The folder batch through the window, from the first photo round to it again.
void batch_of_10(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0));
    photo_folder folder(w);
    MainWindow window;
    QVBoxLayout column;
    window.save_cell.build(&column);
    for (auto _ : state) {
        state.PauseTiming();
        window.workflow().save_folder = folder.root.path() + "/out/";
        window.workflow().load_photo(folder.photos[0], false, false, false);
        window.engine().update_images();
        state.ResumeTiming();
        window.workflow().start_save_folder();
        QElapsedTimer limit;
        limit.start();
        do
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        while ((window.workflow().batch_posted_steps > 0 || !window.workflow().batch_start_photo.isEmpty()) &&
               limit.elapsed() < 600000);
    }
    state.counters["s per photo"] = benchmark::Counter(10.0 * double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 10 * w * (w * 2 / 3) * 4);
}

// The same files decoded and written as the small PNG, nothing else.
void plain_decode_encode_10(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0));
    photo_folder folder(w);
    for (auto _ : state)
        for (const QString& photo : folder.photos) {
            image_photo img;
            img.load(photo, true, false, false);
            img.convert_to_32_bits();
            img.save(folder.root.path() + "/out/plain.png", std::string(), 0, kiv::save_libraries::fpng, false, false,
                     true);
        }
    state.counters["s per photo"] = benchmark::Counter(10.0 * double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 10 * w * (w * 2 / 3) * 4);
}

} // namespace

BENCHMARK(write_cutout)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(memcpy_floor)->Unit(benchmark::kMillisecond);
BENCHMARK(batch_of_10)->Arg(1500)->Arg(6000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(plain_decode_encode_10)->Arg(1500)->Arg(6000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QTemporaryDir settings_dir; // the user's own settings stay untouched
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
