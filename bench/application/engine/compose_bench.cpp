// Composing a 24 MP cut-out: over a 24 MP background image (the prepared
// background kept between compositions, and made anew each time in the "new"
// row: copy, colour conversion and five box blurs) and on white, for the output
// view (crossbreed) and for saving (FreeImage), beside a memcpy of the output's
// bytes. Argument: workers (1 or all).
#include "engine/compose.h"
#include "engine/background_prepared.h"
#include "kiv/base/global_storage.h"
#include <benchmark/benchmark.h>
#include <lcms2.h>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int width = 6000, height = 4000;

// A cut-out: an opaque subject with a soft edge in the middle, transparent around it.
const image_qt& cut_out()
{
    static image_qt img;
    if (img.isNull()) {
        img = image_qt(width, height, kiv::pixel_argb(0));
        std::mt19937 rng(3);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<kiv::pixel_argb*>(img.scanLine(y));
            for (int x = 1000; x < 5000; ++x) {
                const unsigned alpha = (x < 1100 || x >= 4900) ? (rng() & 255u) : 255u;
                row[x] = alpha << 24 | (rng() & 0xFFFFFFu);
            }
        }
    }
    return img;
}

image_photo with_srgb(image_photo img)
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    img.set_icc_profile(static_cast<void*>(srgb));
    cmsCloseProfile(srgb);
    return img;
}

const image_photo& background()
{
    static image_photo img;
    if (!img.get_bitmap()) {
        img = image_photo(width, height, false);
        std::mt19937 rng(4);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<kiv::pixel_argb*>(img.data_row(y));
            for (int x = 0; x < width; ++x)
                row[x] = 0xFF000000u | (rng() & 0xFFFFFFu);
        }
        img = with_srgb(img);
    }
    return img;
}

const image_photo& working_photo()
{
    static image_photo img = with_srgb(image_photo(width, height, false));
    return img;
}

compose_state state_for(int mode, const benchmark::State& bench)
{
    const int all = static_cast<int>(std::thread::hardware_concurrency());
    kiv::global_storage<std::string, int>::set("custom_core_count", bench.range(0) ? all : 1);
    compose_state s;
    s.background_type = mode;
    s.subject_box = QRect(1000, 0, 4000, height);
    s.background = &background();
    s.background_work_size = QSize(width, height);
    s.background_blur = 5;
    s.photo_width = width;
    s.background_path = "/backgrounds/studio.jpg";
    s.working_photo = &working_photo();
    return s;
}

void report(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height * 4);
}

void BM_memcpy_24mp(benchmark::State& state)
{
    std::vector<unsigned char> target(static_cast<size_t>(width) * height * 4, 1);
    const unsigned char* source = cut_out().constBits();
    for (auto _ : state) {
        std::memcpy(target.data(), source, target.size());
        benchmark::ClobberMemory();
    }
    report(state);
}

template <class T>
void compose(benchmark::State& state, int mode)
{
    const compose_state s = state_for(mode, state);
    const image_qt& composite = cut_out();
    T out;
    for (auto _ : state) {
        QString name = "photo";
        const compose_result r = compose_output(out, name, composite, s);
        if (!r.ok)
            state.SkipWithError(r.error.toUtf8().constData());
    }
    report(state);
}
// A background picture, blur or profile met for the first time: the
// background is prepared again (copy, colour conversion, five blurs).
void BM_save_over_new_image(benchmark::State& state)
{
    const compose_state s = state_for(background_image, state);
    const image_qt& composite = cut_out();
    image_photo out;
    for (auto _ : state) {
        release_prepared_background();
        QString name = "photo";
        if (!compose_output(out, name, composite, s).ok)
            state.SkipWithError("refused");
    }
    report(state);
}

void BM_view_over_image(benchmark::State& s) { compose<image_qt>(s, background_image); }
void BM_save_over_image(benchmark::State& s) { compose<image_photo>(s, background_image); }
void BM_view_on_white(benchmark::State& s) { compose<image_qt>(s, background_white); }
void BM_save_on_white(benchmark::State& s) { compose<image_photo>(s, background_white); }

// All workers first: a strip pool gets its workers at its first use, so a
// first run with one worker would leave every later run with one thread.
void args(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"all_workers"})->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(BM_memcpy_24mp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_view_over_image)->Apply(args);
BENCHMARK(BM_save_over_image)->Apply(args);
BENCHMARK(BM_save_over_new_image)->Apply(args);
BENCHMARK(BM_view_on_white)->Apply(args);
BENCHMARK(BM_save_on_white)->Apply(args);

BENCHMARK_MAIN();
