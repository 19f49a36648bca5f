// The refresh of a 6000 x 4000 photo in the mask view: a whole refresh and a
// stroke's refresh of a 100 x 100 area, each as the window starts and with
// stain removal on, in both builds with one and all workers, beside a memcpy
// of the bytes the refresh must touch (the floor); and a stroke's refresh
// beside the whole refresh it stands for, with their ratio.
// Arguments: build (0 SSE2, 1 AVX2), workers (0 one, 1 all).
#include "support/backdrop_window.h"
#include "support/bench_support.h"
#include "engine/update_images.h"
#include "kiv/base/global_storage.h"
#include "window/main_window.h"
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int width = 6000, height = 4000;

// One window with the photo loaded and refreshed once, made before any clock runs.
MainWindow& window()
{
    static MainWindow* w = [] {
        MainWindow* win = bench_support::window_with_backdrop_photo(width, height);
        win->engine().view_mode = 1;
        win->engine().update_images(); // every buffer made and the tables built
        return win;
    }();
    return *w;
}

void set_workers(const benchmark::State& state)
{
    const int all = static_cast<int>(std::thread::hardware_concurrency());
    kiv::global_storage<std::string, int>::set("custom_core_count", state.range(1) ? all : 1);
}

void run(update_images_parameters& request, const benchmark::State& state)
{
    if (state.range(0))
        update_images_avx2(request);
    else
        update_images_sse2(request);
}

// The stain fields hold the size while it lives; none leaves them as the window has them.
struct stain_sizes {
    stain_sizes(MainWindow& w, const char* size) : window(w), dust(size), holes(size)
    {
        old_dust = w.remove_dust_edit;
        old_holes = w.remove_holes_edit;
        if (!size)
            return;
        w.remove_dust_edit = &dust;
        w.remove_holes_edit = &holes;
    }
    ~stain_sizes()
    {
        window.remove_dust_edit = old_dust;
        window.remove_holes_edit = old_holes;
    }
    MainWindow& window;
    QLineEdit dust, holes;
    QLineEdit* old_dust = nullptr;
    QLineEdit* old_holes = nullptr;
};

void whole_refresh_with(benchmark::State& state, const char* stains)
{
    MainWindow& w = window();
    stain_sizes sizes(w, stains);
    set_workers(state);
    for (auto _ : state) {
        auto request = w.engine().default_update_request();
        run(*request, state);
        benchmark::ClobberMemory();
    }
    // The photo read, the key mask written.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height * 5);
}

void stroke_refresh_with(benchmark::State& state, const char* stains)
{
    MainWindow& w = window();
    QLineEdit enlarge("3"), blur("2");
    w.mask_enlarge_edit = &enlarge;
    w.mask_blur_edit = &blur;
    stain_sizes sizes(w, stains);
    set_workers(state);
    w.engine().update_images(); // the mask of these settings, which the strokes renew
    int step = 0;
    for (auto _ : state) {
        auto request = w.engine().default_update_request();
        const int x = 2000 + (step * 37) % 1500, y = 1000 + (step * 53) % 2000;
        request->area = QRect(x, y, 100, 100);
        run(*request, state);
        ++step;
        benchmark::ClobberMemory();
    }
    w.mask_enlarge_edit = nullptr;
    w.mask_blur_edit = nullptr;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 100 * 100 * 5);
}

void whole_refresh(benchmark::State& state)
{
    whole_refresh_with(state, nullptr);
}

void stroke_refresh(benchmark::State& state)
{
    stroke_refresh_with(state, nullptr);
}

// Dust and holes of up to 4 pixels removed: the stain search runs over the
// whole photo in both.
void whole_refresh_removing_stains(benchmark::State& state)
{
    whole_refresh_with(state, "4");
}

void stroke_refresh_removing_stains(benchmark::State& state)
{
    stroke_refresh_with(state, "4");
}

// A stroke painted and refreshed, then the whole refresh of the same brush
// layer, turn about with the same options (dust and holes of up to 4 pixels,
// enlarge 3, blur 2) and the pointer not held. The time shown is the
// stroke's; stroke_per_whole is the stroke's time over the whole refresh's,
// which a stroke's refresh must never exceed.
void stroke_against_whole_removing_stains(benchmark::State& state)
{
    using clock = std::chrono::steady_clock;
    MainWindow& w = window();
    QLineEdit enlarge("3"), blur("2");
    w.mask_enlarge_edit = &enlarge;
    w.mask_blur_edit = &blur;
    stain_sizes sizes(w, "4");
    set_workers(state);
    w.engine().update_images();
    double stroke_seconds = 0, whole_seconds = 0;
    int step = 0;
    for (auto _ : state) {
        const QRect area(2000 + (step * 37) % 1500, 1000 + (step * 53) % 2000, 100, 100);
        for (int y = area.top(); y <= area.bottom(); ++y)
            std::memset(w.engine().brush_layer.row(y) + area.left(), step % 2 ? 255 : 0, static_cast<size_t>(area.width()));
        auto request = w.engine().default_update_request();
        request->area = area;
        const auto start = clock::now();
        run(*request, state);
        const auto stroked = clock::now();
        auto whole = w.engine().default_update_request();
        run(*whole, state);
        const auto end = clock::now();
        const double stroke = std::chrono::duration<double>(stroked - start).count();
        stroke_seconds += stroke;
        whole_seconds += std::chrono::duration<double>(end - stroked).count();
        state.SetIterationTime(stroke);
        ++step;
        benchmark::ClobberMemory();
    }
    w.mask_enlarge_edit = nullptr;
    w.mask_blur_edit = nullptr;
    w.engine().brush_layer.fill(kiv::pixel<1, unsigned char>{{127}}); // neutral again, as the other rows have it
    state.counters["whole_ms"] = benchmark::Counter(whole_seconds * 1000 / std::max(step, 1));
    state.counters["stroke_per_whole"] = benchmark::Counter(whole_seconds > 0 ? stroke_seconds / whole_seconds : 0);
}

void builds(benchmark::internal::Benchmark* b)
{
    for (int build : {0, 1})
        for (int all : {1, 0})
            b->Args({build, all});
}

} // namespace

BENCHMARK(whole_refresh)->Apply(builds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(stroke_refresh)->Apply(builds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(whole_refresh_removing_stains)->Apply(builds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(stroke_refresh_removing_stains)->Apply(builds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(stroke_against_whole_removing_stains)->Apply(builds)->Unit(benchmark::kMillisecond)->UseManualTime();
// The photo's bytes (read 4 bytes and write 1 per pixel in a whole refresh); a stroke's block.
BENCHMARK(bench_support::memcpy_floor_of_argument)->Name("memcpy_floor")->Arg(int64_t(width) * height * 4)->Arg(4 * 140 * 140)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return bench_support::run_window_benchmarks(argc, argv, [] { window(); });
}
