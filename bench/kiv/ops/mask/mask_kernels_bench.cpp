// The mask kernels on a 24 MP image, beside a memcpy of the same bytes (the
// floor). Arguments: radius, build (0 SSE2, 1 AVX2), workers (1 or all),
// route (0 two passes through a whole plane, 1 one fused pass).
#include "kiv/ops/mask/blur_box_planes.h"
#include "kiv/ops/mask/blur_transparent_adjacent_planes.h"
#include "kiv/base/global_storage.h"
#include "kiv/parallel/image_threaded_process.h"
#include "kiv/ops/mask/shrink_from_transparent_planes.h"
#include "kiv/ops/mask/stack_blur.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int width = 6000, height = 4000;

// A mask-like image: opaque areas with soft and hard edges and some holes.
std::vector<unsigned char>& image(int bpp)
{
    static std::vector<unsigned char> images[5];
    auto& v = images[bpp];
    if (v.empty()) {
        v.resize(static_cast<size_t>(width) * height * bpp);
        std::mt19937 rng(5);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = (i / 997) % 3 == 0 ? 0 : static_cast<unsigned char>(rng() | 1);
    }
    return v;
}

kiv::byte_plane plane(int bpp)
{
    return {image(bpp).data(), width, height, static_cast<std::ptrdiff_t>(width) * bpp};
}

kiv::simd_build build_of(const benchmark::State& state)
{
    return state.range(1) ? kiv::simd_build::avx2 : kiv::simd_build::sse2;
}

kiv::mask_route route_of(const benchmark::State& state)
{
    return state.range(3) ? kiv::mask_route::fused : kiv::mask_route::two_passes;
}

void set_workers(const benchmark::State& state)
{
    const int all = static_cast<int>(std::thread::hardware_concurrency());
    kiv::global_storage<std::string, int>::set("custom_core_count", state.range(2) ? all : 1);
}

void report(benchmark::State& state, int bpp)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height * bpp);
}

void memcpy_floor(benchmark::State& state, int bpp)
{
    std::vector<unsigned char> target(image(bpp).size(), 1); // touched before the clock runs
    for (auto _ : state) {
        std::memcpy(target.data(), image(bpp).data(), target.size());
        benchmark::ClobberMemory();
    }
    report(state, bpp);
}
void BM_memcpy_bpp1(benchmark::State& s) { memcpy_floor(s, 1); }
void BM_memcpy_bpp4(benchmark::State& s) { memcpy_floor(s, 4); }

void box(benchmark::State& state, int bpp)
{
    set_workers(state);
    const kiv::byte_plane p = plane(bpp); // made before the clock runs
    for (auto _ : state)
        kiv::blur_box_planes(p, bpp, static_cast<int>(state.range(0)), true, true, build_of(state),
                             kiv::plain_strip_runner(), route_of(state));
    report(state, bpp);
}
void BM_blur_box_bpp1(benchmark::State& s) { box(s, 1); }
void BM_blur_box_bpp4(benchmark::State& s) { box(s, 4); }

void shrink(benchmark::State& state, int bpp)
{
    set_workers(state);
    const kiv::byte_plane p = plane(bpp);
    // Shrinking a shrunk image is still a full pass over the same bytes.
    for (auto _ : state)
        kiv::shrink_from_transparent_planes(p, bpp, static_cast<int>(state.range(0)), build_of(state),
                                            kiv::plain_strip_runner(), route_of(state));
    report(state, bpp);
}
void BM_shrink_from_transparent_bpp1(benchmark::State& s) { shrink(s, 1); }
void BM_shrink_from_transparent_bpp4(benchmark::State& s) { shrink(s, 4); }

void adjacent(benchmark::State& state, int bpp)
{
    set_workers(state);
    const kiv::byte_plane p = plane(bpp);
    for (auto _ : state)
        kiv::blur_transparent_adjacent_planes(p, bpp, static_cast<int>(state.range(0)), build_of(state),
                                              kiv::plain_strip_runner(), route_of(state));
    report(state, bpp);
}
void BM_blur_transparent_adjacent_bpp1(benchmark::State& s) { adjacent(s, 1); }
void BM_blur_transparent_adjacent_bpp4(benchmark::State& s) { adjacent(s, 4); }

// Scalar and single-threaded by design; the build and worker arguments do not apply.
void BM_stack_blur_bpp4(benchmark::State& state)
{
    const kiv::byte_plane p = plane(4);
    for (auto _ : state)
        kiv::stack_blur_planes(p, 4, static_cast<int>(state.range(0)));
    report(state, 4);
}

void kernel_args(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"radius", "avx2", "all_workers", "fused"});
    // 1, 90 and 1050 are the radii of the targets; 8 / 9 and 128 / 129 lie
    // beside the switch points (direct shrink, one pass), 180 and 256 beyond.
    for (int radius : {1, 8, 9, 32, 90, 128, 129, 180, 256, 1050})
        for (int avx2 : {0, 1})
            for (int all : {0, 1})
                for (int fused : {0, 1})
                    b->Args({radius, avx2, all, fused});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(BM_memcpy_bpp1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_memcpy_bpp4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_blur_box_bpp1)->Apply(kernel_args);
BENCHMARK(BM_blur_box_bpp4)->Apply(kernel_args);
BENCHMARK(BM_shrink_from_transparent_bpp1)->Apply(kernel_args);
BENCHMARK(BM_shrink_from_transparent_bpp4)->Apply(kernel_args);
BENCHMARK(BM_blur_transparent_adjacent_bpp1)->Apply(kernel_args);
BENCHMARK(BM_blur_transparent_adjacent_bpp4)->Apply(kernel_args);
BENCHMARK(BM_stack_blur_bpp4)->Arg(1)->Arg(90)->Arg(1050)->ArgName("radius")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // The driver's pool keeps the worker count of its first use; make it with
    // all workers, so that the one-worker runs only differ in their strips.
    kiv::global_storage<std::string, int>::set("custom_core_count",
                                               static_cast<int>(std::thread::hardware_concurrency()));
    kiv::image_threaded_process(QRect(0, 0, 1, 1), [](QRect) {}, false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
