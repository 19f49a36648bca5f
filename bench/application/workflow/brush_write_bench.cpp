// Writing a brush file where none is, and over a brush file of the program's
// own, which is first checked to be one (its record read by the metadata
// tool); the check alone beside them. Layers of a 1.5 MP and a 24 MP photo.
#include "workflow/brush_record.h"
#include "workflow/brush_write.h"
#include "engine/keying_members.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

using image_w8 = keying_members::image_w8;

// Makes a layer of w by two thirds of w, so 1500 gives 1500 x 1000. It is 127 throughout but for
// the first width * 40 bytes, which are 255. w must be at least 60: below that the layer has fewer
// than 40 rows and the second memset would run past them.
image_w8 stroked_layer(int w)
{
    image_w8 layer(w, w * 2 / 3, false);
    std::memset(layer.data, 127, static_cast<size_t>(layer.size));
    std::memset(layer.data, 255, static_cast<size_t>(layer.width) * 40);
    return layer;
}

const std::string& record_text()
{
    // Encoded at the first call and kept, so later writes do not pay for building the record
    // again.
    static const std::string text = hex_encode(make_brush_record(brush_settings()).serialize(false));
    return text;
}

void write_new(benchmark::State& state)
{
    const image_w8 layer = stroked_layer(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.brush");
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass needs the path free, or it would measure an overwrite. The removal stays off
        // the clock, and on the first pass there is nothing to remove.
        QFile::remove(path);
        state.ResumeTiming();
        if (!write_brush_file(path, layer, record_text()).ok)
            state.SkipWithError("not written");
    }
}
BENCHMARK(write_new)->Arg(1500)->Arg(6000)->Unit(benchmark::kMillisecond)->UseRealTime();

void write_over_own(benchmark::State& state)
{
    const image_w8 layer = stroked_layer(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.brush");
    // Puts a file in place before the clock runs, so the first timed pass overwrites too; each
    // pass then leaves the file that the next one replaces.
    write_brush_file(path, layer, record_text());
    for (auto _ : state)
        if (!write_brush_file(path, layer, record_text()).ok)
            state.SkipWithError("not written");
}
BENCHMARK(write_over_own)->Arg(1500)->Arg(6000)->Unit(benchmark::kMillisecond)->UseRealTime();

void check_own(benchmark::State& state)
{
    const image_w8 layer = stroked_layer(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.brush");
    // One write serves the whole loop, as the passes only check the file.
    write_brush_file(path, layer, record_text());
    for (auto _ : state)
        if (!is_written_brush_file(path))
            state.SkipWithError("not recognised");
}
BENCHMARK(check_own)->Arg(1500)->Arg(6000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
