// Opening a 6000 x 4000 JPEG as the window does (size wait, buffer or decode
// with its tags, turn, refresh) and stepping to the next photo of its folder,
// with the recent-images buffer warm and cold (off), against the plain decode
// of the same file and a memcpy of its pixels.
#include "support/bench_support.h"
#include "kiv/io/image_load.h"
#include "window/main_window.h"
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <vector>

namespace {

constexpr int width = 6000, height = 4000;
constexpr int64_t pixel_bytes = int64_t(width) * height * 4;

struct fixtures {
    QTemporaryDir dir;
    QString a, b;

    fixtures()
    {
        keying_members::image_photo photo(width, height, false);
        std::mt19937 rng(7);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<kiv::pixel_argb*>(photo.data_row(y));
            for (int x = 0; x < width; ++x) {
                const bool subject = x > 1500 && x < 4500 && y > 500 && y < 3800;
                row[x] = subject ? 0xff000000u | (rng() & 0x3f3f3fu) << 1 : 0xff10f020u | (rng() & 0x070707u);
            }
        }
        a = dir.filePath("a.jpg");
        b = dir.filePath("b.jpg");
        photo.image_freeimage::save(a, 90, kiv::save_libraries::freeimage);
        photo.image_freeimage::save(b, 90, kiv::save_libraries::freeimage);
    }
};

fixtures& data()
{
    static fixtures* f = new fixtures;
    return *f;
}

MainWindow& window()
{
    static MainWindow* w = new MainWindow;
    return *w;
}

void BM_memcpy_floor(benchmark::State& state)
{
    bench_support::memcpy_floor(state, static_cast<size_t>(pixel_bytes));
}

// The decode alone: with_tags reads the tags through the metadata tool as
// loading does; without, only the pixels.
void BM_plain_decode(benchmark::State& state)
{
    const bool with_tags = state.range(0) != 0;
    for (auto _ : state) {
        keying_members::image_photo photo;
        photo.load(data().a, !with_tags, false, true);
        photo.convert_to_32_bits();
        benchmark::DoNotOptimize(photo.get_bitmap());
    }
    state.SetBytesProcessed(state.iterations() * pixel_bytes);
}

// Opening a and b in turn. warm: the buffer holds both (the budget fits
// them); cold: the buffer is off and every open decodes.
void BM_load_photo(benchmark::State& state)
{
    const bool warm = state.range(0) != 0;
    MainWindow& w = window();
    w.workflow().recent.entries.clear();
    w.workflow().recent.budget = warm ? int64_t(1) << 30 : 0;
    w.workflow().load_photo(data().a, true, false, false);
    w.workflow().load_photo(data().b, true, false, false);
    bool to_a = true;
    for (auto _ : state) {
        w.workflow().load_photo(to_a ? data().a : data().b, true, false, false);
        to_a = !to_a;
    }
    state.SetBytesProcessed(state.iterations() * pixel_bytes);
}

// Stepping to the next photo of the folder (two photos: a, b, a, ...).
void BM_photo_next(benchmark::State& state)
{
    const bool warm = state.range(0) != 0;
    MainWindow& w = window();
    w.workflow().recent.entries.clear();
    w.workflow().recent.budget = warm ? int64_t(1) << 30 : 0;
    w.workflow().load_photo(data().a, true, false, false);
    w.workflow().photo_next(true, true, false, true);
    for (auto _ : state)
        w.workflow().photo_next(true, true, false, true);
    state.SetBytesProcessed(state.iterations() * pixel_bytes);
}

} // namespace

BENCHMARK(BM_memcpy_floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_plain_decode)->ArgName("with_tags")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_load_photo)->ArgName("warm")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_photo_next)->ArgName("warm")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return bench_support::run_window_benchmarks(argc, argv, [] {
        data();
        window();
    });
}
