/*
 * Supplies the pixel arithmetic, size and border rules and whole-image steps of the composition.
 * The row functions work on plain ARGB pixels, and the image templates apply them through
 * run_rows, which spreads the rows over the workers for both image types. The size functions turn
 * the panel's typed text into pixel counts, reading text that is not a number as 0. The colour
 * functions decide what shows around the picture, and the fill of a canvas and the colour of a
 * border must match for each background type.
 */
#include "engine/compose_placement.h"
#include "kiv/base/exception.h"
#include "kiv/base/profiling_timer.h"
#include "kiv/ops/geometry/image_geometry.h"
#include <QSize>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace {

using kiv::pixel_argb;

template <class T>
pixel_argb* pixel_row(T& img, int y)
{
    return reinterpret_cast<pixel_argb*>(kiv::image_rows<typename impl_of<T>::type>::row(img, y));
}
template <class T>
const pixel_argb* pixel_row(const T& img, int y)
{
    return pixel_row(const_cast<T&>(img), y);
}

// A band body over rows of the image through the strip driver of its type.
template <class T, class Body>
void run_rows(T& img, Body body)
{
    // The body may run for several rows at once, so it must write only to memory belonging to its
    // own row. An empty image runs nothing.
    const int w = width_of(img), h = height_of(img);
    if (w <= 0 || h <= 0)
        return;
    using Impl = typename impl_of<T>::type;
    kiv::image_threaded_process<Impl, 0>(img, QRect(0, 0, w, h), [&body](kiv::image_unified<Impl>&, QRect band) {
        for (int y = band.top(); y <= band.bottom(); ++y)
            body(y);
    });
}

// Output images hold 32-bit pixels; FreeImage images of another depth are refused.
void require_32_bit(const image_photo& img)
{
    // An image without a bitmap passes, as it has no pixels to misread. The empty overload below
    // lets the templates call the check for both types.
    if (img.get_bitmap() && img.bytes_per_pixel() != 4)
        throw kiv::exception("ERROR: the composition needs 32-bit images.");
}
void require_32_bit(const image_qt&) {}

inline unsigned div255(unsigned v) { return v / 255u; }

// Border sizes come from typed-in numbers; keep them inside int.
int saturate(double v)
{
    // NaN is the one value that differs from itself, and it becomes 0. The limit matters because
    // casting a double outside int's range is undefined.
    if (!(v == v))
        return 0;
    const double limit = 1 << 30;
    return static_cast<int>(std::trunc(std::max(-limit, std::min(limit, v))));
}

} // namespace

void flatten_pixels(pixel_argb* p, std::size_t n, pixel_argb colour)
{
    // A fully transparent colour mixes nothing in: the pixels keep their colours and just become
    // opaque.
    if ((colour >> 24) == 0) {
        for (std::size_t x = 0; x < n; ++x)
            p[x] |= 0xFF000000u;
        return;
    }
    for (std::size_t x = 0; x < n; ++x) {
        const unsigned a = p[x] >> 24;
        pixel_argb out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const unsigned v = (p[x] >> shift) & 255u, vc = (colour >> shift) & 255u;
            // The weights add up to 255, so alpha 255 keeps the pixel exactly and alpha 0 gives
            // the colour. Value 100 at alpha 128 over white is (12800 + 32385) / 255 = 177,
            // rounded down. compose_in_bands uses its blend kernel for opaque colours, so a change
            // in rounding here would make the two differ.
            out |= div255(v * a + vc * (255u - a)) << shift;
        }
        p[x] = out;
    }
}

// Alpha stays 0 and partly transparent pixels are untouched; the white shows only where a reader
// ignores alpha.
void whiten_pixels(pixel_argb* p, std::size_t n)
{
    for (std::size_t x = 0; x < n; ++x)
        if ((p[x] >> 24) == 0)
            p[x] = 0x00FFFFFFu;
}

// Mixes the colours like flatten_pixels but keeps each pixel's alpha: value 200 at alpha 128 over
// black becomes 100, still at alpha 128. A fully transparent pixel takes the canvas's colour at
// alpha 0.
void blend_onto_canvas_pixels(pixel_argb* p, std::size_t n, pixel_argb canvas)
{
    for (std::size_t x = 0; x < n; ++x) {
        const unsigned a = p[x] >> 24;
        pixel_argb out = static_cast<pixel_argb>(a) << 24;
        for (int shift = 0; shift < 24; shift += 8) {
            const unsigned v = (p[x] >> shift) & 255u, vc = (canvas >> shift) & 255u;
            out |= div255(vc * (255u - a) + v * a) << shift;
        }
        p[x] = out;
    }
}

// Any type other than white and transparent, the background image included, gives opaque black.
pixel_argb canvas_colour(int background_type)
{
    if (background_type == background_white)
        return 0xFFFFFFFFu;
    if (background_type == background_transparent)
        return 0x00000000u;
    return 0xFF000000u;
}

pixel_argb border_canvas_colour(int background_type, bool fill_transparent_with_white)
{
    if (background_type == background_white)
        return 0xFFFFFFFFu;
    // Transparent white matches what whiten_pixels makes of the picture's own transparent pixels,
    // so the border does not differ from them.
    if (background_type == background_transparent)
        return fill_transparent_with_white ? 0x00FFFFFFu : 0x00000000u;
    return 0xFF000000u;
}

bool save_size_panel::size_given() const
{
    // toInt returns 0 for text that is not a whole number, so an empty field or "12.5" counts as
    // no size. Both sides are needed.
    return x_text.toInt() > 0 && y_text.toInt() > 0;
}

int border_size(QRect box, const save_size_panel& panel)
{
    // Widened to double before subtracting, so extreme boxes cannot overflow an int.
    const double w = static_cast<double>(box.right()) - box.left() + 1;
    const double h = static_cast<double>(box.bottom()) - box.top() + 1;
    if (panel.mode == size_mode::specific) {
        if (!panel.padding_percent)
            return panel.padding_text.toInt();
        const double p = panel.padding_text.toDouble();
        if (panel.size_given()) {
            const double x = panel.x_text.toDouble(), y = panel.y_text.toDouble();
            // The percentage is taken of the side the picture will fill. A 400 x 200 box for 1000
            // x 800 is wider than the target (2 > 1.25), so 10 percent is 100; a narrower box
            // would take 80 from the height.
            return saturate(w / h > x / y ? p * x / 100 : p * y / 100);
        }
        return saturate(p * std::max(w, h) / 100);
    }
    if (panel.mode == size_mode::keep_subject) {
        if (!panel.margin_percent)
            return panel.margin_text.toInt();
        return saturate(panel.margin_text.toDouble() * std::max(w, h) / 100);
    }
    return 0;
}

// Tests the typed value because border_size truncates: -0.5 percent of 100 becomes a border of 0
// and would hide the sign.
bool border_negative(const save_size_panel& panel)
{
    if (panel.mode == size_mode::specific)
        return panel.padding_percent ? panel.padding_text.toDouble() < 0 : panel.padding_text.toInt() < 0;
    if (panel.mode == size_mode::keep_subject)
        return panel.margin_percent ? panel.margin_text.toDouble() < 0 : panel.margin_text.toInt() < 0;
    return false;
}

// r is width divided by height. In 900 x 900 a ratio of 1.5 gives 900 x 600 and 0.5 gives 450 x
// 900. Truncation can make the short side 0, which the caller has to check.
QSize fit_size(double x, double y, double r)
{
    if (r > x / y)
        return QSize(saturate(x), saturate(x / r));
    return QSize(saturate(y * r), saturate(y));
}

template <>
image_qt output_from<image_qt>(const image_qt& composite)
{
    return composite;
}

template <>
image_photo output_from<image_photo>(const image_qt& composite)
{
    return image_photo(composite);
}

template <>
image_qt make_canvas<image_qt>(int width, int height, pixel_argb colour)
{
    return image_qt(width, height, colour);
}

template <>
image_photo make_canvas<image_photo>(int width, int height, pixel_argb colour)
{
    image_photo canvas(width, height, colour);
    // A failed allocation leaves no bitmap; it is turned into an exception here so the copying
    // below does not run without a target.
    if (width > 0 && height > 0 && !canvas.get_bitmap())
        throw std::bad_alloc();
    return canvas;
}

template <class T>
void copy_into(T& canvas, const T& source, int dx, int dy)
{
    require_32_bit(canvas);
    require_32_bit(source);
    const int cw = width_of(canvas), ch = height_of(canvas);
    const int sw = width_of(source);
    // Source columns that land inside the canvas.
    const std::int64_t x_begin = std::max<std::int64_t>(0, -static_cast<std::int64_t>(dx));
    // With a canvas 100 wide and a source 80 wide, dx 50 copies columns 0 to 49, and dx -30 copies
    // 30 to 79 onto 0 to 49. The sums are 64-bit so large shifts cannot overflow.
    const std::int64_t x_end = std::min<std::int64_t>(sw, static_cast<std::int64_t>(cw) - dx);
    if (x_begin >= x_end)
        return;
    // Walks the source's rows, which land on distinct canvas rows, so the workers do not collide.
    // The cast only satisfies run_rows; the source is just read.
    run_rows(const_cast<T&>(source), [&](int y) {
        const std::int64_t ty = static_cast<std::int64_t>(y) + dy;
        if (ty < 0 || ty >= ch)
            return;
        const pixel_argb* s = pixel_row(source, y);
        std::copy(s + x_begin, s + x_end, pixel_row(canvas, static_cast<int>(ty)) + (x_begin + dx));
    });
}

template <class T>
T center_image(const T& image, int dx, int dy, pixel_argb canvas_pixel)
{
    kiv::profiling_timer timer("center_image", true, 0);
    if (dx == 0 && dy == 0)
        return T(image);
    T canvas = make_canvas<T>(width_of(image), height_of(image), canvas_pixel);
    copy_into(canvas, image, dx, dy);
    return canvas;
}

template <class T>
T add_border(const T& image, int b, int background_type, bool fill_transparent_with_white)
{
    if (b <= 0)
        return T(image);
    require_32_bit(image);
    const int w = width_of(image), h = height_of(image);
    const pixel_argb c = border_canvas_colour(background_type, fill_transparent_with_white);
    T canvas = make_canvas<T>(w + 2 * b, h + 2 * b, c);
    // On transparency the pixels are copied unchanged; otherwise they are also blended onto the
    // border colour.
    if (background_type == background_transparent) {
        copy_into(canvas, image, b, b);
        return canvas;
    }
    run_rows(const_cast<T&>(image), [&](int y) {
        pixel_argb* d = pixel_row(canvas, y + b) + b;
        std::copy(pixel_row(image, y), pixel_row(image, y) + w, d);
        blend_onto_canvas_pixels(d, static_cast<std::size_t>(w), c);
    });
    return canvas;
}

template <class T>
void flatten_onto(T& image, pixel_argb colour)
{
    require_32_bit(image);
    const auto w = static_cast<std::size_t>(width_of(image));
    run_rows(image, [&](int y) { flatten_pixels(pixel_row(image, y), w, colour); });
}

template <class T>
void whiten_transparent(T& image)
{
    require_32_bit(image);
    const auto w = static_cast<std::size_t>(width_of(image));
    run_rows(image, [&](int y) { whiten_pixels(pixel_row(image, y), w); });
}

// The template bodies are in this file, so a further image type has to be instantiated here.
template void copy_into(image_qt&, const image_qt&, int, int);
template void copy_into(image_photo&, const image_photo&, int, int);
template image_qt center_image(const image_qt&, int, int, pixel_argb);
template image_photo center_image(const image_photo&, int, int, pixel_argb);
template image_qt add_border(const image_qt&, int, int, bool);
template image_photo add_border(const image_photo&, int, int, bool);
template void flatten_onto(image_qt&, pixel_argb);
template void flatten_onto(image_photo&, pixel_argb);
template void whiten_transparent(image_qt&);
template void whiten_transparent(image_photo&);
