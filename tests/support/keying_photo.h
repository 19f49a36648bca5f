#pragma once
// Small synthetic photos for the keying engine's tests: a subject on a pure
// green (0, 255, 0) backdrop, loaded into a window as its working photo.
#include "window/main_window.h"
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace kiv_test {

constexpr kiv::pixel_argb backdrop_green = 0xff00ff00u;
constexpr kiv::pixel_argb subject_grey = 0xff808080u;

inline kiv::pixel_argb argb(int r, int g, int b)
{
    return 0xff000000u | static_cast<kiv::pixel_argb>(r << 16 | g << 8 | b);
}

// A 32-bit photo whose pixel (x, y) is colour(x, y).
inline keying_members::image_photo make_photo(int w, int h, const std::function<kiv::pixel_argb(int, int)>& colour)
{
    keying_members::image_photo photo(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            photo.get(x, y) = colour(x, y);
    return photo;
}

// Grey subject in the rectangle, green backdrop around it.
inline keying_members::image_photo subject_photo(int w, int h, QRect subject)
{
    return make_photo(w, h, [subject](int x, int y) { return subject.contains(x, y) ? subject_grey : backdrop_green; });
}

// Backdrop with a noisy subject, so that masks have every value and edges.
inline keying_members::image_photo noisy_photo(int w, int h, uint32_t seed)
{
    std::mt19937 rng(seed);
    return make_photo(w, h, [&rng, w, h](int x, int y) -> kiv::pixel_argb {
        const bool inside = x > w / 5 && x < 4 * w / 5 && y > h / 6 && y < 5 * h / 6;
        if (!inside && rng() % 8)
            return backdrop_green;
        return static_cast<kiv::pixel_argb>(0xff000000u | (rng() & 0xffffffu));
    });
}

// Makes the photo the window's photo and working photo.
inline void load_photo(MainWindow& window, const keying_members::image_photo& photo)
{
    window.engine().photo = photo;
    window.engine().set_working_photo(photo);
    window.engine().preview = keying_members::image_qt(photo.width(), photo.height(), false);
    window.workflow().photo_path = "/photos/subject.jpg";
}

inline unsigned char key_at(const MainWindow& window, int x, int y)
{
    return window.engine().key_mask.data[static_cast<size_t>(y) * window.engine().key_mask.width + x];
}

// The bytes of a mask or layer, row after row.
inline std::vector<unsigned char> bytes_of(const keying_members::image_w8& img)
{
    return std::vector<unsigned char>(img.data, img.data + img.byte_count());
}

// The pixels of a picture, row after row.
inline std::vector<uint32_t> pixels_of(const keying_members::image_qt& img)
{
    std::vector<uint32_t> v;
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        v.insert(v.end(), row, row + img.width());
    }
    return v;
}

} // namespace kiv_test
