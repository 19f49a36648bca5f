#include "engine/compose_bands.h"
#include "kiv/base/exception.h"
#include "kiv/image/pixel_buffers.h"
#include "kiv/ops/blend/blend_alpha_kernels.h"
#include <algorithm>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

namespace {

using kiv::pixel_argb;

// An ARGB32 crossbreed of exactly that size whose buffer nobody else holds.
bool reusable(const image_qt& out, int w, int h)
{
    return !out.isNull() && out.width() == w && out.height() == h && out.format() == QImage::Format_ARGB32 &&
           out.bytesPerLine() == static_cast<qsizetype>(w) * 4 && out.isDetached();
}

// Every pixel is written by the pass, so the output needs no fill. A
// crossbreed of the right size keeps its buffer (the output view is made
// again on every refresh) and gets a fresh image's properties; a saved
// picture is always a new image with empty tags and no profile.
bool make_output(image_qt& out, int w, int h)
{
    if (reusable(out, w, h)) {
        static const QImage fresh(1, 1, QImage::Format_ARGB32);
        const QStringList keys = out.textKeys();
        if (!keys.isEmpty())
            take(out, image_qt(w, h));
        else
            kiv::copy_qimage_properties(fresh, out);
    } else {
        take(out, image_qt(w, h));
    }
    return reusable(out, w, h);
}
bool make_output(image_photo& out, int w, int h)
{
    out = image_photo();
    if (!out.reset_32_uninitialised(w, h))
        throw std::bad_alloc();
    return true;
}

// Whether the block's pixels are all opaque.
bool opaque(const pixel_argb* p, std::size_t n)
{
    pixel_argb all = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i)
        all &= p[i];
    return (all >> 24) == 255u;
}

// The blend of the row c over the background row bg, into c. An opaque pixel's
// blend is the pixel itself, so blocks of opaque pixels are left as they are
// and the background behind them is never read: over a large picture the
// background's reads from memory are what the composition waits on.
void blend_where_seen(pixel_argb* c, const pixel_argb* bg, std::size_t n, kiv::simd_build build)
{
    constexpr std::size_t block = 16; // a cache line of pixels
    const auto opaque_block = [&](std::size_t at) { return at + block <= n && opaque(c + at, block); };
    std::size_t start = 0;
    while (start < n) {
        while (opaque_block(start))
            start += block;
        if (start >= n)
            break;
        std::size_t end = start + block;
        while (end < n && !opaque_block(end))
            end += block;
        end = std::min(end, n);
        kiv::blend_alpha_pixels(c + start, bg + start, c + start, end - start, build);
        start = end;
    }
}

template <class T>
std::size_t stride_of(const T& img)
{
    if constexpr (std::is_same<T, image_qt>::value)
        return static_cast<std::size_t>(img.bytesPerLine());
    else
        return static_cast<std::size_t>(img.bytes_per_line());
}

} // namespace

template <class T>
void compose_in_bands(T& output, const band_plan& plan)
{
    const int cw = plan.canvas.width(), ch = plan.canvas.height(), b = std::max(0, plan.border);
    const std::int64_t total_w = std::int64_t(cw) + 2 * std::int64_t(b), total_h = std::int64_t(ch) + 2 * std::int64_t(b);
    if (cw <= 0 || ch <= 0 || total_w > INT32_MAX || total_h > INT32_MAX) {
        output = T();
        return;
    }
    const image_qt* source = plan.source;
    if (source && !source->isNull() && (source->format() != QImage::Format_ARGB32 || source->depth() != 32))
        throw kiv::exception("ERROR: the composition needs an ARGB32 source.");
    const image_photo* background = plan.background;
    if (background &&
        (!background->get_bitmap() || background->bytes_per_pixel() != 4 || background->width() != cw ||
         background->height() != ch))
        throw kiv::exception("ERROR: the composition needs a 32-bit background of the canvas's size.");

    const int W = static_cast<int>(total_w), H = static_cast<int>(total_h);
    if (!make_output(output, W, H))
        return;
    using Impl = typename impl_of<T>::type;
    unsigned char* const out_base = kiv::image_rows<Impl>::row(output, 0);
    const std::size_t out_stride = stride_of(output);
    const int sw = source && !source->isNull() ? source->width() : 0;
    const int sh = source && !source->isNull() ? source->height() : 0;
    const kiv::simd_build build = kiv::preferred_simd_build();
    // Canvas columns the source covers (the same on every row it covers).
    const std::int64_t x_begin = std::clamp<std::int64_t>(plan.at.x(), 0, cw);
    const std::int64_t x_end = std::clamp<std::int64_t>(std::int64_t(plan.at.x()) + sw, x_begin, cw);

    // Flattening onto an opaque colour is the alpha blend over that colour:
    // floor((v * a + c * (255 - a)) / 255) and alpha 255 - 0.
    const bool flatten_by_blend =
        plan.treat == band_plan::treatment::flatten && (plan.flatten_colour >> 24) == 255u;

    auto row_body = [&](int y, const pixel_argb* colour_row) {
        auto* d = reinterpret_cast<pixel_argb*>(out_base + static_cast<std::size_t>(y) * out_stride);
        if (y < b || y >= b + ch) {
            std::fill(d, d + W, plan.border_colour);
            return;
        }
        std::fill(d, d + b, plan.border_colour);
        std::fill(d + b + cw, d + W, plan.border_colour);
        pixel_argb* c = d + b;
        const int cy = y - b;
        const std::int64_t sy = std::int64_t(cy) - plan.at.y();
        if (sy < 0 || sy >= sh || x_begin == x_end) {
            std::fill(c, c + cw, plan.canvas_fill);
        } else {
            const auto* s = reinterpret_cast<const pixel_argb*>(source->constScanLine(static_cast<int>(sy)));
            std::fill(c, c + x_begin, plan.canvas_fill);
            std::copy(s + (x_begin - plan.at.x()), s + (x_end - plan.at.x()), c + x_begin);
            std::fill(c + x_end, c + cw, plan.canvas_fill);
        }
        const auto n = static_cast<std::size_t>(cw);
        if (background)
            blend_where_seen(c, reinterpret_cast<const pixel_argb*>(background->data_row(cy)), n, build);
        if (flatten_by_blend)
            kiv::blend_alpha_pixels(c, colour_row, c, n, build);
        else if (plan.treat == band_plan::treatment::flatten)
            flatten_pixels(c, n, plan.flatten_colour);
        else if (plan.treat == band_plan::treatment::whiten)
            whiten_pixels(c, n);
        if (b > 0 && plan.border_blends)
            blend_onto_canvas_pixels(c, n, plan.border_colour);
    };
    kiv::image_threaded_process<Impl, 0>(output, QRect(0, 0, W, H),
                                         [&](kiv::image_unified<Impl>&, QRect band) {
                                             std::vector<pixel_argb> colour_row;
                                             if (flatten_by_blend)
                                                 colour_row.assign(static_cast<std::size_t>(cw), plan.flatten_colour);
                                             for (int y = band.top(); y <= band.bottom(); ++y)
                                                 row_body(y, colour_row.data());
                                         });

    if constexpr (std::is_same<T, image_qt>::value) {
        // A plain copy of the source carries its properties, as a deep copy would.
        if (plan.keeps_source_properties && source)
            kiv::copy_qimage_properties(*source, output);
    }
}

template void compose_in_bands(image_qt&, const band_plan&);
template void compose_in_bands(image_photo&, const band_plan&);
