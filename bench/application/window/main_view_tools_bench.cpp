// Painting on a 24 MP photo in the mask view: one brush dab (a press) and one
// 200-pixel stroke segment (a move), each with the limited-area refresh of
// the mask view it asks for, beside a memcpy of the refreshed box's bytes.
// Target: under 16 ms per mouse move.
#include "support/bench_support.h"
#include "window/kiv_graphics_view.h"
#include "window/main_window.h"
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <benchmark/benchmark.h>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <vector>

namespace {

constexpr int width = 6000, height = 4000;

struct bench_window {
    MainWindow window;
    QButtonGroup group;
    QPushButton white_brush;
    QLineEdit smoothness{"5"};

    bench_window()
    {
        group.setExclusive(false);
        white_brush.setCheckable(true);
        white_brush.setChecked(true);
        group.addButton(&white_brush, 1);
        window.tool_group = &group;
        window.brush_smoothness_edit = &smoothness;
        window.engine().photo = keying_members::image_photo(width, height, false);
        std::mt19937 rng(7);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<kiv::pixel_argb*>(window.engine().photo.data_row(y));
            for (int x = 0; x < width; ++x)
                row[x] = (x > 1500 && x < 4500) ? (0xFF000000u | (rng() & 0xFFFFFFu)) : 0xFF00FF00u;
        }
        window.engine().set_working_photo(window.engine().photo);
        window.engine().view_mode = 1;
        window.engine().update_images(); // the whole mask once, so strokes renew only their boxes
        window.main_view->resize(1920, 1080);
        window.main_view->show();
        window.fit(false);
        window.zoom(100);
        window.main_view->centerOn(width / 2, height / 2);
    }
};

bench_window& bench()
{
    static bench_window* b = new bench_window;
    return *b;
}

void send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(bench().window.main_view->viewport(), &event);
}

void dab(benchmark::State& state)
{
    bench_window& b = bench();
    const QPoint at(960, 540);
    for (auto _ : state) {
        send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        b.window.main_view->refresh_pending = false; // the release's whole refresh is not part of a dab
    }
}

void stroke_200(benchmark::State& state)
{
    bench_window& b = bench();
    const QPoint from(860, 540), to(1060, 540);
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    bool forward = true;
    for (auto _ : state) {
        send(QEvent::MouseMove, forward ? to : from, Qt::NoButton, Qt::LeftButton);
        forward = !forward;
    }
    b.window.main_view->refresh_pending = false;
}

void memcpy_floor(benchmark::State& state)
{
    // The box of a 200-pixel segment with a 20-pixel brush, 4 bytes per pixel.
    bench_support::memcpy_floor(state, size_t(241) * 41 * 4);
}

} // namespace

BENCHMARK(dab)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(stroke_200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(memcpy_floor)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    return bench_support::run_window_benchmarks(argc, argv, [] { bench(); });
}
