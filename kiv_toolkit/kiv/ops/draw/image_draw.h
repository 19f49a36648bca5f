#pragma once
// Drawing members of image_unified: the one-pixel line, the soft brush segment,
// paths through the brush segment and even-odd polygon fills, for all five
// storage types. The painted value is image_unified<Impl>::draw_value:
// pixel<N, unsigned char> for the plain buffers, pixel_argb for FreeImage
// (32-bit bitmaps only) and the crossbreed. A wide line without a previous
// segment passes kiv::no_previous_segment as prev_x and prev_y.
#include "kiv/base/assertion.h"
#include "kiv/ops/draw/draw_line.h"
#include "kiv/ops/draw/draw_polygon.h"
#include "kiv/image/image_unified.h"
#include <cstring>
#include <vector>

namespace kiv {

namespace detail {

// Rows and pixel writes of one storage type, for the drawing templates.
template <class Impl>
struct draw_surface;

template <int N>
struct draw_surface<image_simple<N, unsigned char>> {
    image_unified<image_simple<N, unsigned char>>& img;
    pixel<N, unsigned char> value;

    int width() const { return img.width; }
    int height() const { return img.height; }
    unsigned char* at(int x, int y) { return img.row(y) + static_cast<size_t>(x) * N; }
    void put(int x, int y) { std::memcpy(at(x, y), value.v, N); }
    void blend(int x, int y, int w)
    {
        if constexpr (N == 1)
            *at(x, y) = drawing::blend_byte(*at(x, y), value.v[0], w);
        else if constexpr (N == 3)
            drawing::blend_3(at(x, y), value.v, w);
        else
            drawing::blend_4(at(x, y), value.v, w);
    }
    void fill(int y, int xs, int xe, bool alpha_only)
    {
        for (int x = xs; x < xe; ++x) {
            if (N == 4 && alpha_only)
                at(x, y)[3] = value.v[N - 1];
            else
                put(x, y);
        }
    }
};

// 32-bit words B, G, R, A in memory, reached through row pointers.
template <class Impl>
struct draw_surface_argb {
    image_unified<Impl>& img;
    unsigned char value[4];

    draw_surface_argb(image_unified<Impl>& image, pixel_argb v) : img(image) { std::memcpy(value, &v, 4); }
    int width() const { return image_rows<Impl>::width(img); }
    int height() const { return image_rows<Impl>::height(img); }
    unsigned char* at(int x, int y) { return image_rows<Impl>::row(img, y) + static_cast<size_t>(x) * 4; }
    void put(int x, int y) { std::memcpy(at(x, y), value, 4); }
    void blend(int x, int y, int w) { drawing::blend_4(at(x, y), value, w); }
    void fill(int y, int xs, int xe, bool alpha_only)
    {
        for (int x = xs; x < xe; ++x) {
            if (alpha_only)
                at(x, y)[3] = value[3];
            else
                put(x, y);
        }
    }
};

template <>
struct draw_surface<image_crossbreed> : draw_surface_argb<image_crossbreed> {
    using draw_surface_argb::draw_surface_argb;
};

template <>
struct draw_surface<image_freeimage> : draw_surface_argb<image_freeimage> {
    using draw_surface_argb::draw_surface_argb;
    // Writes go through the 32-bit accessor, which asserts 4 bytes per pixel.
    void put(int x, int y) { std::memcpy(&img.get(x, y), value, 4); }
};

template <class Impl>
draw_surface<Impl> make_draw_surface(image_unified<Impl>& img, typename image_unified<Impl>::draw_value value)
{
    return draw_surface<Impl>{img, value};
}

// The brush and the fills need 32-bit bitmaps; refused before anything is written.
template <class Impl>
void check_drawable(const image_unified<Impl>& img)
{
    if constexpr (std::is_same<Impl, image_freeimage>::value) {
        if (img.width() > 0 && img.height() > 0 && img.bytes_per_pixel() != 4)
            check_assertion(false, __FILE__, __LINE__, __PRETTY_FUNCTION__, "bytes_per_pixel()==4");
    }
    (void)img;
}

} // namespace detail

template <class Impl>
void image_unified<Impl>::draw_line(int x0, int y0, int x1, int y1, draw_value value)
{
    auto surface = detail::make_draw_surface(*this, value);
    drawing::plain_line(surface, x0, y0, x1, y1);
}

template <class Impl>
void image_unified<Impl>::draw_line(int x0, int y0, int x1, int y1, draw_value value, float radius, float inner,
                                    int prev_x, int prev_y, float prev_radius, float prev_inner)
{
    detail::check_drawable(*this);
    auto surface = detail::make_draw_surface(*this, value);
    drawing::wide_line(surface, x0, y0, x1, y1, radius, inner, prev_x, prev_y, prev_radius, prev_inner);
}

template <class Impl>
void image_unified<Impl>::draw_path(const std::vector<point_2d>& points, draw_value value, float radius, float inner,
                                    bool closed)
{
    if (points.size() < 2)
        return;
    // Each segment on its own: consecutive segments overlap where they meet.
    for (size_t i = 1; i < points.size(); ++i)
        draw_line(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, value, radius, inner,
                  no_previous_segment, no_previous_segment, -1.f, -1.f);
    if (closed)
        draw_line(points.back().x, points.back().y, points.front().x, points.front().y, value, radius, inner,
                  no_previous_segment, no_previous_segment, -1.f, -1.f);
}

template <class Impl>
int image_unified<Impl>::draw_polygon(const std::vector<point_2d>& points, draw_value value, bool alpha_only)
{
    detail::check_drawable(*this);
    auto surface = detail::make_draw_surface(*this, value);
    return drawing::fill_polygon(surface.width(), surface.height(), points,
                                 [&surface, alpha_only](int y, int xs, int xe) { surface.fill(y, xs, xe, alpha_only); });
}

} // namespace kiv
