// A 24 MP output saved with its tags as the program saves JPEG and TIFF
// outputs (the pixels, then the metadata tool rewriting the file), against
// what the check of the tool's work adds to it: the picture's fingerprint,
// taken once before the tool writes and once after. Beside a memcpy of the
// file's bytes.
#include "kiv/io/image_save.h"
#include "kiv/metadata/exiftool.h"
#include "kiv/metadata/picture_fingerprint.h"
#include "support/bench_support.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>

namespace {

constexpr int W = 6000;
constexpr int H = 4000;

using freeimage = kiv::image_unified<kiv::image_freeimage>;

struct fixtures {
    QTemporaryDir dir;
    freeimage photo;
    fixtures() : photo(W, H, true)
    {
        std::uint32_t noise = 12345;
        for (int y = 0; y < H; ++y) {
            unsigned char* row = photo.data_row(y);
            for (int x = 0; x < W; ++x) {
                for (int c = 0; c < 3; ++c) {
                    noise = noise * 1664525u + 1013904223u;
                    const double v = 128.0 + 60.0 * std::sin(x * 0.0021 + c) * std::cos(y * 0.0017 - c);
                    row[x * 4 + c] = static_cast<unsigned char>(v + ((noise >> 24) & 7));
                }
                row[x * 4 + 3] = x < W / 4 ? 0 : 255; // a cut-out's transparent side
            }
        }
        photo.tags = {{QStringLiteral("Make"), QStringLiteral("Norvath")},
                      {QStringLiteral("Model"), QStringLiteral("Bench 1")},
                      {QStringLiteral("DateTimeOriginal"), QStringLiteral("2024:05:06 07:08:09")}};
    }
    QString path(int format) const { return dir.filePath(format == 0 ? "out.jpg" : "out.tif"); }
};

fixtures& data()
{
    static fixtures f;
    return f;
}

// Argument: 0 JPEG (quality 100, as outputs are by default), 1 TIFF.
void BM_tagged_save(benchmark::State& state)
{
    const QString path = data().path(int(state.range(0)));
    const int quality = state.range(0) == 0 ? 100 : -1;
    for (auto _ : state)
        if (!data().photo.save(path, "", quality, kiv::save_libraries::freeimage, true, true, false))
            state.SkipWithError("the save failed");
    state.counters["file MB"] = QFileInfo(path).size() / 1e6;
}
BENCHMARK(BM_tagged_save)->ArgName("tiff")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One fingerprint of the tagged file (a save takes two).
void BM_picture_fingerprint(benchmark::State& state)
{
    const QString path = data().path(int(state.range(0)));
    const int quality = state.range(0) == 0 ? 100 : -1;
    if (!QFileInfo::exists(path))
        data().photo.save(path, "", quality, kiv::save_libraries::freeimage, true, true, false);
    for (auto _ : state)
        if (!kiv::picture_fingerprint(path))
            state.SkipWithError("no fingerprint");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * QFileInfo(path).size());
}
BENCHMARK(BM_picture_fingerprint)->ArgName("tiff")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_memcpy_of_the_file(benchmark::State& state)
{
    bench_support::memcpy_floor(state, std::size_t(QFileInfo(data().path(int(state.range(0)))).size()));
}
BENCHMARK(BM_memcpy_of_the_file)->ArgName("tiff")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Norvath"));
    QCoreApplication::setApplicationName(QStringLiteral("Moravel"));
    kiv::exiftool_worker_init();
    benchmark::Initialize(&argc, argv);
    bench_support::run_benchmarks_without_chatter([] { data(); });
    kiv::exiftool::shutdown();
    return 0;
}
