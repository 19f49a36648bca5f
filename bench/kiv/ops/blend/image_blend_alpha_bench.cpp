// The alpha blend of a 24 MP foreground over a 24 MP background, beside a
// memcpy of the output's bytes (the floor). Arguments: build (0 SSE2, 1 AVX2),
// workers (1 or all).
#include "kiv/ops/blend/image_blend_alpha.h"
#include "kiv/base/global_storage.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Measures how fast one random picture is blended over another, for two output storage types and
// four combinations of instruction set and worker setting. Each blend benchmark writes its
// arguments into global settings, fetches the two cached pictures, blends once untimed and then
// repeats the blend in the timed loop. The memcpy benchmark reads no arguments and so leaves the
// settings alone.
constexpr int width = 6000, height = 4000;
using freeimage = kiv::image_unified<kiv::image_freeimage>;

// The lowest bit of the seed picks the slot, so seeds 1 and 2 give two pictures, while 1 and 3
// would share the one built first.
freeimage& picture(unsigned seed)
{
    static freeimage images[2];
    freeimage& img = images[seed & 1];
    if (!img.get_bitmap()) {
        img = freeimage(width, height, false);
        std::mt19937 rng(seed);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<kiv::pixel_argb*>(img.data_row(y));
            for (int x = 0; x < width; ++x)
                row[x] = rng();
        }
    }
    return img;
}

void set_state(const benchmark::State& state)
{
    // Both settings outlive the benchmark, so each run writes both rather than inherit the
    // previous run's.
    const int all = static_cast<int>(std::thread::hardware_concurrency());
    kiv::global_storage<std::string, int>::set("custom_core_count", state.range(1) ? all : 1);
    kiv::global_storage<std::string, bool>::set("simd_force_sse2", state.range(0) == 0);
}

void report(benchmark::State& state)
{
    // 96,000,000 bytes per pass, the output's size, for the copy and the blends alike, so their
    // rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height * 4);
}

void BM_memcpy_24mp(benchmark::State& state)
{
    std::vector<unsigned char> target(static_cast<size_t>(width) * height * 4, 1);
    const unsigned char* source = picture(1).data_row(0);
    for (auto _ : state) {
        std::memcpy(target.data(), source, target.size());
        benchmark::ClobberMemory();
    }
    report(state);
}

template <class Out>
void blend(benchmark::State& state)
{
    set_state(state);
    freeimage& bg = picture(1);
    freeimage& fg = picture(2);
    kiv::image_unified<Out> out;
    // This first blend is left out of the timing, so one-time costs do not weigh on the measured
    // passes.
    kiv::image_blend_alpha<kiv::image_freeimage, kiv::image_freeimage, Out, kiv::policy_alpha_mul>(bg, fg, out);
    for (auto _ : state)
        kiv::image_blend_alpha<kiv::image_freeimage, kiv::image_freeimage, Out, kiv::policy_alpha_mul>(bg, fg, out);
    report(state);
}
void BM_blend_to_crossbreed(benchmark::State& s) { blend<kiv::image_crossbreed>(s); }
void BM_blend_to_freeimage(benchmark::State& s) { blend<kiv::image_freeimage>(s); }

void args(benchmark::internal::Benchmark* b)
{
    // The names follow the positions read in set_state: range(0) is avx2, range(1) is all_workers.
    b->ArgNames({"avx2", "all_workers"});
    for (int avx2 : {0, 1})
        for (int all : {0, 1})
            b->Args({avx2, all});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(BM_memcpy_24mp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_blend_to_crossbreed)->Apply(args);
BENCHMARK(BM_blend_to_freeimage)->Apply(args);
BENCHMARK_MAIN();
