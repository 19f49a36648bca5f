// Rotation and bilinear reduction of a 24 MP photo, beside a memcpy of the
// same bytes as the floor. Arguments: SSE2 (0) or AVX2 (1) where it applies,
// and the worker count (0 = all; measured first, since a pool keeps the size
// it was made with).
#include "kiv/base/global_storage.h"
#include "kiv/ops/geometry/image_geometry.h"
#include <benchmark/benchmark.h>
#ifdef KIV_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Times rotations and bilinear reductions of one shared random photo, with a plain copy as the
// yardstick. Each kernel benchmark first writes its worker count, and for rotations the SIMD
// choice, into process-wide settings, then fetches the photo, and only then enters the timed loop.
// Rates are computed from source bytes, so kernels with different output sizes can be compared.
// Registration order matters, because settings and worker pools outlive a single benchmark.
constexpr int photo_w = 6000, photo_h = 4000;

template <int N>
const kiv::image_unified<kiv::image_simple<N, unsigned char>>& photo()
{
    // Built once per N on the first call, which callers make before their timed loop. The fixed
    // seed gives the same pixels on every run.
    static const auto img = [] {
        kiv::image_unified<kiv::image_simple<N, unsigned char>> p(photo_w, photo_h, false);
        std::mt19937 rng(3);
        for (size_t i = 0; i < p.byte_count(); i += 4) {
            const std::uint32_t r = rng();
            // One draw fills four bytes, so one pixel at N = 4 and four pixels at N = 1. The min
            // keeps the last copy inside the buffer if the size stops being a multiple of 4.
            std::memcpy(p.data + i, &r, std::min<size_t>(4, p.byte_count() - i));
        }
        return p;
    }();
    return img;
}

void set_up(const benchmark::State& state, bool simd_arg)
{
    // With simd_arg the arguments are {avx2, workers}, otherwise workers comes first. So {0, 1}
    // with simd_arg forces SSE2 on one worker.
    int workers = static_cast<int>(state.range(simd_arg ? 1 : 0));
    if (workers == 0)
        workers = static_cast<int>(std::thread::hardware_concurrency());
    kiv::global_storage<std::string, int>::set("custom_core_count", workers);
    if (simd_arg)
        kiv::global_storage<std::string, bool>::set("simd_force_sse2", state.range(0) == 0);
}

void bytes(benchmark::State& state, size_t per_iteration)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(per_iteration));
}

void memcpy_floor(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(photo_w) * photo_h * 4;
    // Filling both vectors touches their pages here, so page faults stay out of the timing.
    std::vector<unsigned char> a(n, 1), b(n);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), n);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    bytes(state, n);
}
BENCHMARK(memcpy_floor)->Unit(benchmark::kMillisecond);

void rotate_nearest_bpp4(benchmark::State& state)
{
    set_up(state, true);
    const auto& p = photo<4>();
    for (auto _ : state)
        benchmark::DoNotOptimize(p.rotated(7.5f, false));
    bytes(state, p.byte_count());
}
// ArgsProduct varies the first list fastest, giving {0,0}, {1,0}, {0,1}, {1,1}, so both all-worker
// runs precede the one-worker runs. Real time is used because the main thread's CPU time would
// miss work done on other threads.
BENCHMARK(rotate_nearest_bpp4)->ArgNames({"avx2", "workers"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

void rotate_bilinear_bpp4(benchmark::State& state)
{
    set_up(state, true);
    const auto& p = photo<4>();
    for (auto _ : state)
        benchmark::DoNotOptimize(p.rotated(7.5f, true));
    bytes(state, p.byte_count());
}
BENCHMARK(rotate_bilinear_bpp4)->ArgNames({"avx2", "workers"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

template <int N>
void bilinear_reduce(benchmark::State& state, int tw, int th)
{
    set_up(state, false);
    const auto& p = photo<N>();
    for (auto _ : state)
        benchmark::DoNotOptimize(p.scaled_bilinear(tw, th));
    // Counts the source, not the tw x th result: 96,000,000 bytes at N = 4 even for a 500 x 500
    // target.
    bytes(state, p.byte_count());
}
void bilinear_bpp4_to_500x500(benchmark::State& s) { bilinear_reduce<4>(s, 500, 500); }
void bilinear_bpp4_to_1500x1000(benchmark::State& s) { bilinear_reduce<4>(s, 1500, 1000); }
void bilinear_bpp1_to_500x500(benchmark::State& s) { bilinear_reduce<1>(s, 500, 500); }
void bilinear_bpp4_to_1920x1280(benchmark::State& s) { bilinear_reduce<4>(s, 1920, 1280); }
void bilinear_bpp1_to_1920x1280(benchmark::State& s) { bilinear_reduce<1>(s, 1920, 1280); }
BENCHMARK(bilinear_bpp4_to_1920x1280)->ArgName("workers")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bilinear_bpp1_to_1920x1280)->ArgName("workers")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef KIV_HAVE_OPENCV
// OpenCV's area resize of the same picture, on all threads or one.
template <int N>
void opencv_area(benchmark::State& state, int tw, int th)
{
    cv::setNumThreads(state.range(0) == 0 ? static_cast<int>(std::thread::hardware_concurrency()) : 1);
    // cv::Mat takes a non-const pointer; the photo serves only as the resize source. With no step
    // given, Mat assumes rows packed without padding.
    auto& p = const_cast<kiv::image_unified<kiv::image_simple<N, unsigned char>>&>(photo<N>());
    const cv::Mat src(photo_h, photo_w, N == 4 ? CV_8UC4 : CV_8UC1, p.data);
    // Kept outside the loop so that resize allocates it once and reuses it while size and type
    // match.
    cv::Mat dst;
    for (auto _ : state) {
        cv::resize(src, dst, cv::Size(tw, th), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(dst.data);
    }
    bytes(state, p.byte_count());
}
void opencv_area_bpp4_to_1920x1280(benchmark::State& s) { opencv_area<4>(s, 1920, 1280); }
void opencv_area_bpp1_to_1920x1280(benchmark::State& s) { opencv_area<1>(s, 1920, 1280); }
BENCHMARK(opencv_area_bpp4_to_1920x1280)->ArgName("workers")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(opencv_area_bpp1_to_1920x1280)->ArgName("workers")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
BENCHMARK(bilinear_bpp4_to_500x500)->ArgName("workers")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bilinear_bpp4_to_1500x1000)->ArgName("workers")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bilinear_bpp1_to_500x500)->ArgName("workers")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
