// Latency of one tag read and one tag write through the running exiftool.
#include "kiv/metadata/exiftool.h"

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString small_jpeg(const QTemporaryDir& dir)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(qRgb(30, 180, 60));
    const QString path = dir.filePath(QStringLiteral("bench.jpg"));
    image.save(path, "JPEG");
    return path;
}

void BM_read_one_tag(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = small_jpeg(dir);
    kiv::exiftool::write_tags(path, {{QStringLiteral("Description"), QStringLiteral("bench")}});
    for (auto _ : state) {
        bool ok = false;
        auto tags = kiv::exiftool::read_specific_tags(path, {QStringLiteral("Description")}, &ok);
        if (!ok)
            state.SkipWithError("exiftool did not answer");
        benchmark::DoNotOptimize(tags);
    }
}
BENCHMARK(BM_read_one_tag)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_write_one_tag(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = small_jpeg(dir);
    int n = 0;
    for (auto _ : state) {
        if (!kiv::exiftool::write_tags(path, {{QStringLiteral("Description"), QString::number(n++)}}))
            state.SkipWithError("exiftool did not write");
    }
}
BENCHMARK(BM_write_one_tag)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Norvath"));
    QCoreApplication::setApplicationName(QStringLiteral("Moravel"));
    // Start the tool once outside the timed loops.
    kiv::exiftool_worker_init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    kiv::exiftool::shutdown();
    return 0;
}
