#pragma once
// The window the engine's benchmarks refresh: a photo of a noisy subject
// (the same pixels every run, inside x 1500..4500 and y 500..3800) on a flat
// green backdrop, held as the loaded and the working photo, with a preview of
// its size. Made outside the clock; callers set the view mode and options.
#include "window/main_window.h"
#include <random>
#include <utility>

namespace bench_support {

inline MainWindow* window_with_backdrop_photo(int width, int height)
{
    auto* win = new MainWindow;
    keying_members::image_photo photo(width, height, false);
    std::mt19937 rng(9);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<kiv::pixel_argb*>(photo.data_row(y));
        for (int x = 0; x < width; ++x) {
            const bool subject = x > 1500 && x < 4500 && y > 500 && y < 3800;
            row[x] = subject ? 0xff000000u | (rng() & 0xffffffu) : 0xff10f020u;
        }
    }
    win->engine().photo = photo;
    win->engine().set_working_photo(std::move(photo));
    win->engine().preview = keying_members::image_qt(width, height, false);
    win->workflow().photo_path = "/bench/photo.jpg";
    return win;
}

} // namespace bench_support
