// Loading a 24 MP photo the way the application does (tags through the
// metadata tool, decode, orientation; camera RAW tone) against plain FreeImage
// loading of the same file and, for the 16-bit TIFF, FreeImage's own decode of it, and the orientation and tone steps alone with one
// and with all workers, beside a memcpy of the same bytes.
#include "kiv/metadata/exiftool.h"
#include "kiv/base/global_storage.h"
#include "kiv/io/image_load.h"
#include "kiv/ops/geometry/image_orientation.h"
#include "kiv/ops/tone/image_tone.h"
#include <FreeImage.h>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int W = 6000;
constexpr int H = 4000;
constexpr std::int64_t pixels = std::int64_t(W) * H;

using freeimage = kiv::image_unified<kiv::image_freeimage>;

struct fixtures {
    QTemporaryDir dir;
    QString jpeg;   // orientation 6 ("Rotate 90 CW")
    QString tiff16; // 16 bits per channel
    freeimage photo32;
    freeimage photo64;

    fixtures() : photo32(W, H, true)
    {
        std::uint32_t noise = 12345;
        for (int y = 0; y < H; ++y) {
            unsigned char* row = photo32.data_row(y);
            for (int x = 0; x < W; ++x)
                for (int c = 0; c < 3; ++c) {
                    noise = noise * 1664525u + 1013904223u;
                    const double v = 128.0 + 60.0 * std::sin(x * 0.0021 + c) * std::cos(y * 0.0017 - c);
                    row[x * 4 + c] = static_cast<unsigned char>(v + ((noise >> 24) & 7));
                }
        }
        photo64 = photo32;
        photo64.convert_to_64_bits();
        jpeg = dir.filePath("photo.jpg");
        tiff16 = dir.filePath("photo16.tif");
        photo32.image_freeimage::save(jpeg, 90, kiv::save_libraries::freeimage);
        kiv::exiftool::write_tags(jpeg, {{QStringLiteral("Orientation#"), QStringLiteral("6")}});
        FIBITMAP* rgb16 = FreeImage_ConvertToRGB16(photo64.get_bitmap());
        FreeImage_Save(FIF_TIFF, rgb16, tiff16.toUtf8().constData(), TIFF_DEFAULT);
        FreeImage_Unload(rgb16);
    }
};

fixtures& data()
{
    static fixtures f;
    return f;
}

struct workers {
    explicit workers(int n) { kiv::global_storage<std::string, int>::set("custom_core_count", n); }
    ~workers() { kiv::global_storage<std::string, int>::erase("custom_core_count"); }
};

void BM_plain_freeimage_load(benchmark::State& state, bool tiff)
{
    const QString path = tiff ? data().tiff16 : data().jpeg;
    for (auto _ : state) {
        freeimage img;
        img.image_freeimage::load(path, {});
        if (!img)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(img.data_row(0));
    }
    state.SetBytesProcessed(state.iterations() * pixels * (tiff ? 8 : 4));
}

// The floor of the TIFF loads: FreeImage's own decode of the same file in
// this process, to the bitmap it makes (no tags, no profile, no depth change).
void BM_freeimage_own_decode(benchmark::State& state)
{
    const QByteArray path = data().tiff16.toUtf8();
    for (auto _ : state) {
        FIBITMAP* bitmap = FreeImage_Load(FIF_TIFF, path.constData(), 0);
        if (!bitmap)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(bitmap);
        FreeImage_Unload(bitmap);
    }
    state.SetBytesProcessed(state.iterations() * pixels * 6);
}

// JPEG: tags, decode, turn. TIFF: tags, decode, then the camera RAW tone step
// (a TIFF carries no RAW flag, so the step is called as the loader would).
void BM_load_with_tags(benchmark::State& state, bool tiff)
{
    const QString path = tiff ? data().tiff16 : data().jpeg;
    for (auto _ : state) {
        freeimage img;
        if (!img.load(path, false, false, true))
            state.SkipWithError("load failed");
        if (tiff) {
            img.gamma(0.45454544f);
            img.adjust_black_white(0.1f);
        } else if (img.width() != H) {
            state.SkipWithError("not turned");
        }
        benchmark::DoNotOptimize(img.data_row(0));
    }
    state.SetBytesProcessed(state.iterations() * pixels * (tiff ? 8 : 4));
}

// All workers first: the driver's pool keeps the worker count of its first use.
void BM_turn(benchmark::State& state, bool deep)
{
    const int n = state.range(0) == 0 ? static_cast<int>(std::thread::hardware_concurrency()) : 1;
    workers guard(n);
    freeimage img = deep ? data().photo64 : data().photo32;
    bool forth = true;
    for (auto _ : state) {
        img.correct_orientation(forth ? 8 : 6);
        forth = !forth;
        benchmark::DoNotOptimize(img.data_row(0));
    }
    state.SetBytesProcessed(state.iterations() * pixels * (deep ? 8 : 4));
    state.counters["workers"] = n;
}

void BM_tone_16bit(benchmark::State& state)
{
    const int n = state.range(0) == 0 ? static_cast<int>(std::thread::hardware_concurrency()) : 1;
    workers guard(n);
    freeimage img;
    for (auto _ : state) {
        state.PauseTiming();
        img = data().photo64;
        state.ResumeTiming();
        img.gamma(0.45454544f);
        img.adjust_black_white(0.1f);
        benchmark::DoNotOptimize(img.data_row(0));
    }
    state.SetBytesProcessed(state.iterations() * pixels * 8);
    state.counters["workers"] = n;
}

void BM_memcpy(benchmark::State& state, int bytes_per_pixel)
{
    std::vector<unsigned char> from(size_t(pixels) * bytes_per_pixel, 1), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(state.iterations() * pixels * bytes_per_pixel);
}

BENCHMARK_CAPTURE(BM_plain_freeimage_load, jpeg_24mp, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_load_with_tags, jpeg_24mp_orientation_6, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_plain_freeimage_load, tiff16_24mp, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_freeimage_own_decode)->Name("BM_freeimage_own_decode/tiff16_24mp")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_load_with_tags, tiff16_24mp_with_tone, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_turn, 32bit, false)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_turn, 64bit, true)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_tone_16bit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_memcpy, 4_bytes_per_pixel, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_memcpy, 8_bytes_per_pixel, 8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The metadata tool's bridge runs on a Qt thread and needs an application object.
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Norvath"));
    QCoreApplication::setApplicationName(QStringLiteral("Moravel"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    kiv::exiftool::shutdown();
    return 0;
}
