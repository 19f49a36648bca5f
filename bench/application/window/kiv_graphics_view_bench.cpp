// Repainting the main view: the composite of a 24 MP photo (soft-edged
// cut-out over the checkerboard) into a 1920 x 1080 view at 100 % and at fit,
// and one wheel zoom step with its repaint, beside a memcpy of the view's
// bytes. Target: a repaint under 16 ms.
#include "support/bench_support.h"
#include "window/kiv_graphics_view.h"
#include "window/main_window.h"
#include "window/scene_image.h"
#include <QApplication>
#include <QPainter>
#include <QWheelEvent>
#include <benchmark/benchmark.h>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <vector>

namespace {

// Times two paths through one shared window: a plain repaint at a set zoom, and a wheel event
// followed by a repaint. window() builds that window once, with a synthetic preview written
// straight into the engine, and both paths draw through paint_once into an image in memory. The
// zoom carries over from one benchmark to the next, so each sets its own before its loop.
constexpr int width = 6000, height = 4000;
constexpr int view_width = 1920, view_height = 1080;

// Built on the first call and never deleted, so no widget is destroyed after the QApplication at
// exit.
MainWindow& window()
{
    static MainWindow* w = [] {
        auto* win = new MainWindow;
        win->engine().photo = keying_members::image_photo(width, height, false);
        win->engine().set_working_photo(win->engine().photo);
        win->engine().preview = keying_members::image_qt(width, height, kiv::pixel_argb(0));
        std::mt19937 rng(5);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<kiv::pixel_argb*>(win->engine().preview.scanLine(y));
            for (int x = 1000; x < 5000; ++x) {
                // Columns 1000 to 1099 and 4900 to 4999 get a random alpha, 1100 to 4899 are
                // opaque, and the loop leaves the rest as made. The fixed seed repeats the same
                // pixels in every run.
                const unsigned alpha = (x < 1100 || x >= 4900) ? (rng() & 255u) : 255u;
                row[x] = alpha << 24 | (rng() & 0xFFFFFFu);
            }
        }
        win->engine().view_mode = 3;
        win->main_view->resize(view_width, view_height);
        win->main_view->show();
        win->main_item->geometry_changed();
        win->fit(false);
        return win;
    }();
    return *w;
}

void paint_once(MainWindow& w, QImage& target)
{
    QPainter painter(&target);
    // render() draws before it returns, so the caller's clock covers the whole repaint without
    // waiting for the event loop.
    w.main_view->viewport()->render(&painter);
}

void repaint(benchmark::State& state)
{
    MainWindow& w = window();
    if (state.range(0) == 0) {
        w.zoom(100);
        // Centred on (3000, 2000), a view 1920 pixels wide spans about columns 2040 to 3960 at 100
        // %, all in the opaque middle.
        w.main_view->centerOn(width / 2, height / 2);
    } else {
        w.fit(true);
    }
    QImage target(view_width, view_height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        paint_once(w, target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(view_width) * view_height * 4);
    state.SetLabel(state.range(0) == 0 ? "100 %" : "fit");
}

void wheel_step(benchmark::State& state)
{
    MainWindow& w = window();
    w.fit(true);
    QImage target(view_width, view_height, QImage::Format_ARGB32_Premultiplied);
    const QPoint at(view_width / 2, view_height / 2);
    // 120 is one notch of a common wheel in Qt's eighths of a degree.
    int dy = 120;
    for (auto _ : state) {
        QWheelEvent event(QPointF{at}, QPointF{at}, QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.main_view->viewport(), &event);
        paint_once(w, target);
        dy = -dy; // in and out, so the zoom stays near the fit
    }
    state.SetBytesProcessed(state.iterations() * int64_t(view_width) * view_height * 4);
}

void memcpy_floor(benchmark::State& state)
{
    bench_support::memcpy_floor(state, size_t(view_width) * view_height * 4);
}

} // namespace

BENCHMARK(repaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(wheel_step)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(memcpy_floor)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // The window is made inside the callback because a widget needs a QApplication, which main
    // does not create itself.
    return bench_support::run_window_benchmarks(argc, argv, [] { window(); });
}
