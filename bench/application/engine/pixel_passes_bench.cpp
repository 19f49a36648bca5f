// The refresh of a 6000 x 4000 photo in the photo, mask, composite and output
// view modes, with the default options and with the expensive ones (enlarge 3
// and blur 2, the artificial shadow, the look at 50 %, Recover Colors and
// Desaturate Key), in both builds with one and all workers; the expensive
// options with a shadow made anew each time; a stroke's refresh
// of a 100 x 100 area in the composite view; the composite and photo passes
// alone; beside a memcpy of the photo's bytes (the floor). The subject's
// colours are random, so that nearly every read of the look's and the
// desaturation's 2^24-word tables misses the caches; the "photographic" rows
// give it the shading and grain of a photo instead, whose colours lie close
// together as a photographer's do.
// Arguments: mode, options (0 default, 1 expensive, 2 expensive without
// Desaturate Key), build (0 SSE2, 1 AVX2),
// workers (0 one, 1 all).
#include "support/backdrop_window.h"
#include "support/bench_support.h"
#include "engine/lut_desaturate.h"
#include "engine/pixel_passes.h"
#include "engine/refresh_records.h"
#include "engine/update_images.h"
#include "kiv/base/global_storage.h"
#include "kiv/parallel/image_threaded_process.h"
#include "window/main_window.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int width = 6000, height = 4000;

// The controls of the expensive options, owned here.
struct controls {
    QLineEdit enlarge{"0"}, blur{"0"}, lut_path{"/bench/look.cube"};
    QLineEdit shadow_intensity{"80"}, shadow_blur{"200"}, shadow_offset{"30"};
    QCheckBox shadow;
    QSlider intensity, recover, desaturate;
    controls()
    {
        for (QSlider* s : {&intensity, &recover, &desaturate})
            s->setRange(0, 100000);
    }
};

controls& bench_controls()
{
    static controls c;
    return c;
}

MainWindow& window()
{
    static MainWindow* w = [] {
        MainWindow* win = bench_support::window_with_backdrop_photo(width, height);
        win->engine().view_mode = 3;
        controls& c = bench_controls();
        win->mask_enlarge_edit = &c.enlarge;
        win->mask_blur_edit = &c.blur;
        win->lut_path_edit = &c.lut_path;
        win->shadow_box = &c.shadow;
        win->shadow_intensity_edit = &c.shadow_intensity;
        win->shadow_blur_edit = &c.shadow_blur;
        win->shadow_offset_edit = &c.shadow_offset;
        win->lut_intensity_dial = &c.intensity;
        win->recover_colors_dial = &c.recover;
        win->desaturate_key_dial = &c.desaturate;
        // A look of edge 33 that moves every colour (a warm tone curve), expanded
        // as a loaded look is, and the key colours' desaturation lattices read
        // as the mask panel reads them; the refresh below builds the green one's table.
        keying_engine& e = win->engine();
        e.lut = kiv::lut_rgba_variable::identity(33);
        for (kiv::lut_entry& v : e.lut.values) {
            v.red = std::pow(v.red, 0.8f);
            v.green = 0.05f + 0.9f * v.green;
            v.blue = v.blue * v.blue;
        }
        e.calc_lut_full();
        kiv::load_3dl_lut_17(e.lut_desaturate_red, kiv::desaturate_red_path);
        kiv::load_3dl_lut_17(e.lut_desaturate_green, kiv::desaturate_green_path);
        kiv::load_3dl_lut_17(e.lut_desaturate_blue, kiv::desaturate_blue_path);
        e.desaturation_key = -999;
        e.update_images(); // every buffer made, the desaturation table built
        if (!win->engine().icc_lut.data) {
            win->engine().icc_lut = keying_members::image_argb(4096, 4097, false);
            keying_engine::neutral_icc_lut(win->engine().icc_lut);
        }
        return win;
    }();
    return *w;
}

// 0 the defaults, 1 the expensive options, 2 the expensive ones without
// Desaturate Key (the look alone reads a 2^24-word table).
void set_options(int options)
{
    const bool expensive = options != 0;
    controls& c = bench_controls();
    c.enlarge.setText(expensive ? "3" : "0");
    c.blur.setText(expensive ? "2" : "0");
    c.shadow.setChecked(expensive);
    c.intensity.setValue(expensive ? 50000 : 0);
    c.recover.setValue(expensive ? 5000 : 0);
    c.desaturate.setValue(options == 1 ? 50000 : 0);
}

void set_workers(bool all)
{
    const int n = static_cast<int>(std::thread::hardware_concurrency());
    kiv::global_storage<std::string, int>::set("custom_core_count", all ? n : 1);
}

// The machine's choice of build is what MainWindow::update_images runs; here
// the kernels are called directly, followed by the output view's composition.
void refresh(MainWindow& w, std::unique_ptr<update_images_parameters> request, bool avx2)
{
    if (avx2)
        update_images_avx2(*request);
    else
        update_images_sse2(*request);
    if (w.engine().view_mode == 4)
        w.engine().compose_output_view();
}

// Gives the subject random colours (the photo the window was made with) or
// those of a photo: smooth shading over the subject with a grain of about
// 3 levels per channel. The backdrop stays as it is.
void use_photographic_subject(MainWindow& w, bool photographic)
{
    static std::vector<uint32_t> random_pixels, photo_pixels; // row after row
    keying_members::image_photo img = w.engine().working_photo().copy();
    const size_t row_bytes = static_cast<size_t>(width) * 4;
    if (random_pixels.empty()) {
        random_pixels.resize(size_t(width) * height);
        for (int y = 0; y < height; ++y)
            std::memcpy(random_pixels.data() + size_t(y) * width, img.data_row(y), row_bytes);
        photo_pixels = random_pixels;
        const uint32_t backdrop = random_pixels[0];
        std::mt19937 rng(5);
        std::normal_distribution<float> grain(0.f, 3.f);
        const auto byte = [&](float v) {
            return static_cast<uint32_t>(std::min(std::max(v + grain(rng), 0.f), 255.f));
        };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint32_t& c = photo_pixels[size_t(y) * width + x];
                if (c == backdrop)
                    continue;
                const float u = static_cast<float>(x) / width, v = static_cast<float>(y) / height;
                c = 0xff000000u | byte(70.f + 150.f * u * v) << 16 | byte(100.f + 90.f * std::sin(4.f * u + 2.f * v)) << 8 |
                    byte(50.f + 130.f * v * v);
            }
    }
    const std::vector<uint32_t>& from = photographic ? photo_pixels : random_pixels;
    for (int y = 0; y < height; ++y)
        std::memcpy(img.data_row(y), from.data() + size_t(y) * width, row_bytes);
    w.engine().set_working_photo(std::move(img));
}

void full_refresh(benchmark::State& state)
{
    MainWindow& w = window();
    w.engine().view_mode = static_cast<int>(state.range(0));
    set_options(static_cast<int>(state.range(1)));
    set_workers(state.range(3) != 0);
    const bool avx2 = state.range(2) != 0;
    refresh(w, w.engine().default_update_request(), avx2); // the mask and the plane of these options
    for (auto _ : state) {
        refresh(w, w.engine().default_update_request(), avx2);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height * 4);
}

// The composite view with the expensive options where the shadow must be made
// anew on every refresh (its offset alternates): a refresh whose alpha and
// shadow settings are unchanged takes the kept plane instead.
void new_shadow_refresh(benchmark::State& state)
{
    MainWindow& w = window();
    w.engine().view_mode = 3;
    set_options(1);
    set_workers(state.range(3) != 0);
    const bool avx2 = state.range(2) != 0;
    controls& c = bench_controls();
    int step = 0;
    for (auto _ : state) {
        c.shadow_offset.setText(step++ % 2 ? "31" : "30");
        refresh(w, w.engine().default_update_request(), avx2);
        benchmark::ClobberMemory();
    }
    c.shadow_offset.setText("30");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height * 4);
}

void stroke_refresh(benchmark::State& state)
{
    MainWindow& w = window();
    w.engine().view_mode = 3;
    set_options(static_cast<int>(state.range(1)));
    set_workers(state.range(3) != 0);
    const bool avx2 = state.range(2) != 0;
    refresh(w, w.engine().default_update_request(), avx2);
    int step = 0;
    for (auto _ : state) {
        auto request = w.engine().default_update_request();
        const int x = 2000 + (step * 37) % 1500, y = 1000 + (step * 53) % 2000;
        request->area = QRect(x, y, 100, 100);
        refresh(w, std::move(request), avx2);
        ++step;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 100 * 100 * 4);
}

// One pass alone over the whole preview: 0 photo, 1 composite, 2 mask.
void pass_alone(benchmark::State& state)
{
    MainWindow& w = window();
    w.engine().view_mode = 3;
    set_options(static_cast<int>(state.range(1)));
    set_workers(state.range(3) != 0);
    const keying_build build = state.range(2) ? keying_build::avx2 : keying_build::sse2;
    if (w.engine().input_source) // a refresh would take the options' values first
        w.engine().inputs() = w.engine().input_source();
    auto request = w.engine().default_update_request();
    const pass_inputs in = gather_pass_inputs(w.engine(), *request);
    const QRect whole(0, 0, width, height);
    for (auto _ : state) {
        kiv::image_threaded_process(whole, [&in, build, &state](QRect band) {
            if (state.range(0) == 0)
                photo_pass(in, band, build);
            else if (state.range(0) == 1)
                composite_pass(in, band, build);
            else
                mask_pass(in, band);
        });
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height * 4);
}

void photographic_refresh(benchmark::State& state)
{
    use_photographic_subject(window(), true);
    full_refresh(state);
    use_photographic_subject(window(), false);
}

void photographic_pass_alone(benchmark::State& state)
{
    MainWindow& w = window();
    use_photographic_subject(w, true);
    set_options(static_cast<int>(state.range(1)));
    refresh(w, w.engine().default_update_request(), true); // the mask of these colours
    pass_alone(state);
    use_photographic_subject(w, false);
}

void modes(benchmark::internal::Benchmark* b)
{
    for (int mode : {0, 1, 3, 4})
        for (int expensive : {0, 1})
            for (int build : {0, 1})
                for (int all : {1, 0})
                    b->Args({mode, expensive, build, all});
}

void strokes(benchmark::internal::Benchmark* b)
{
    for (int expensive : {0, 1})
        for (int build : {0, 1})
            for (int all : {1, 0})
                b->Args({3, expensive, build, all});
}

void passes(benchmark::internal::Benchmark* b)
{
    for (int pass : {0, 1, 2})
        for (int expensive : {0, 1})
            for (int build : {0, 1})
                b->Args({pass, expensive, build, 1});
}

} // namespace

BENCHMARK(bench_support::memcpy_floor_of_argument)->Name("memcpy_floor")->Arg(int64_t(width) * height * 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(full_refresh)->Apply(modes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(new_shadow_refresh)->Args({3, 1, 1, 1})->Args({3, 1, 1, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(stroke_refresh)->Apply(strokes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(pass_alone)->Apply(passes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(full_refresh)->Args({3, 2, 1, 1})->Args({4, 2, 1, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(photographic_refresh)->Args({3, 0, 1, 1})->Args({3, 1, 1, 1})->Args({4, 0, 1, 1})->Args({4, 1, 1, 1})->Args({3, 2, 1, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(photographic_pass_alone)->Args({1, 1, 1, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return bench_support::run_window_benchmarks(argc, argv, [] { window(); });
}
