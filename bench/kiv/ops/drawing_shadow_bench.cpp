// One brush segment on a full-size brush layer, and the artificial shadow on a
// 24 MP cut-out beside a memcpy of the same bytes.
#include "kiv/base/global_storage.h"
#include "kiv/ops/draw/image_draw.h"
#include "kiv/ops/shadow/shadow_artificial.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int W = 6000, H = 4000;

using mask = kiv::image_unified<kiv::image_simple<1, unsigned char>>;
using rgba = kiv::image_unified<kiv::image_simple<4, unsigned char>>;

void BM_brush_segment_radius_50(benchmark::State& state)
{
    mask layer(W, H, false);
    std::memset(layer.data, 127, layer.byte_count());
    int i = 0;
    for (auto _ : state) {
        // Short mouse-move segments along a stroke, alternating add and remove.
        const int x = 1000 + (i % 200) * 20;
        layer.draw_line(x, 2000, x + 20, 2012, {static_cast<unsigned char>(i & 1 ? 0 : 255)}, 50.f, 0.5f, x - 20,
                        1988, -1.f, -1.f);
        ++i;
    }
    benchmark::DoNotOptimize(layer.data);
}
BENCHMARK(BM_brush_segment_radius_50)->Unit(benchmark::kMicrosecond);

// An opaque ellipse (the subject) with a soft edge on a transparent ground.
rgba cut_out()
{
    rgba img(W, H, false);
    auto* px = reinterpret_cast<kiv::pixel_argb*>(img.data);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double dx = (x - W / 2) / (W * 0.3), dy = (y - H / 2) / (H * 0.35);
            const double r = dx * dx + dy * dy;
            const unsigned a = r < 0.95 ? 255u : r < 1.0 ? unsigned((1.0 - r) * 20 * 255) : 0u;
            px[size_t(y) * W + x] = (a << 24) | 0x406080u;
        }
    return img;
}

void set_build_and_workers(bool avx2, int workers)
{
    kiv::global_storage<std::string, bool>::set("simd_force_sse2", !avx2);
    kiv::global_storage<std::string, int>::set("custom_core_count", workers);
}

void BM_shadow_artificial(benchmark::State& state)
{
    const bool avx2 = state.range(0) != 0;
    const int workers = state.range(1) == 0 ? int(std::thread::hardware_concurrency()) : int(state.range(1));
    set_build_and_workers(avx2, workers);
    const rgba source = cut_out();
    rgba img = source;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(img.data, source.data, source.byte_count());
        state.ResumeTiming();
        // The keying engine's defaults: intensity 100, blur 150, offset 50.
        img.shadow_artificial(1.f, 0.015f, 0.666f * 0.015f, 0.05f, 3.5f * 0.05f);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.byte_count()));
    state.SetLabel(std::string(avx2 ? "avx2" : "sse2") + " workers " + std::to_string(workers));
    kiv::global_storage<std::string, bool>::erase("simd_force_sse2");
    kiv::global_storage<std::string, int>::erase("custom_core_count");
}
BENCHMARK(BM_shadow_artificial)
    ->Args({0, 0}) // all workers first: the worker pools keep the size of their first use
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_memcpy_floor(benchmark::State& state)
{
    std::vector<unsigned char> a(size_t(W) * H * 4, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.size()));
}
BENCHMARK(BM_memcpy_floor)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
