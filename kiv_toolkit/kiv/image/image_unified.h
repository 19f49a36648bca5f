#pragma once
// The image model: kiv::image_unified<Impl> over the five storage types
// image_simple<1|3|4, unsigned char>, image_freeimage and image_crossbreed.
//
// Convention for image operations (blur, scaling, rotation, drawing, ...):
//  1. Write the operation as free functions/overloads in namespace kiv, in the
//     operation's own header and .cpp (e.g. kiv/ops/mask/blur_box.h:
//     void blur_box(image_unified<image_simple<1, unsigned char>>&, int, bool, bool)).
//  2. Where callers use member syntax (img.rotated(a, b)), add ONE declaration
//     line to the "operations" block below and define it in your own unit, as a
//     template definition in your header or an explicit specialisation per
//     storage type in your .cpp (declare those specialisations in your header).
//  3. Reach rows through image_rows<Impl> (or the types' row()/data_row()) so
//     that one body serves all storage types; nothing throws on a worker thread.
#include "kiv/image/image_crossbreed.h"
#include "kiv/image/image_freeimage.h"
#include "kiv/image/image_simple.h"
#include "kiv/parallel/image_threaded_process.h"
#include "kiv/image/pixel.h"
#include <QColor>
#include <QImage>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace kiv {

// The pixel value that drawing operations paint, per storage type.
template <class Impl>
struct draw_pixel {
    using type = pixel_argb; // FreeImage (32-bit) and the crossbreed
};
template <int N>
struct draw_pixel<image_simple<N, unsigned char>> {
    using type = pixel<N, unsigned char>;
};

template <class Impl>
class image_unified : public Impl {
public:
    exif_tag_map tags;
    bool is_jpeg = false;
    bool is_tiff = false;
    bool is_raw = false;

    // The storage type's own constructors (size and fill value, path, ...).
    using Impl::Impl;

    image_unified() = default;

    // A new image of the given size with empty tags and false flags.
    //   image_simple<N>: zero-filled when fill is set, else uninitialised;
    //   image_freeimage: 32-bit, opaque black 0xff000000 when fill is set, else all 0;
    //   image_crossbreed: opaque black when fill is set, else uninitialised.
    image_unified(int width, int height, bool fill);

    // A plain buffer from a FreeImage image (depth rules of image_simple);
    // tags and flags are copied.
    template <class Other, typename = std::enable_if_t<std::is_same<Other, image_freeimage>::value &&
                                                       !std::is_same<Impl, image_freeimage>::value>>
    explicit image_unified(const image_unified<Other>& source)
        : Impl(static_cast<const Other&>(source)), tags(source.tags), is_jpeg(source.is_jpeg),
          is_tiff(source.is_tiff), is_raw(source.is_raw)
    {
    }

    // A 32-bit FreeImage copy of a crossbreed's pixels, row for row (FreeImage
    // only); empty tags, false flags, no ICC profile. A failed allocation
    // throws std::bad_alloc.
    template <class Other, typename = std::enable_if_t<std::is_same<Other, image_crossbreed>::value &&
                                                       std::is_same<Impl, image_freeimage>::value>,
              int = 0>
    explicit image_unified(const image_unified<Other>& source) : Impl(source.width(), source.height(), false)
    {
        const int w = source.width(), h = source.height();
        if (w <= 0 || h <= 0)
            return;
        if (!this->get_bitmap())
            throw std::bad_alloc();
        for (int y = 0; y < h; ++y)
            std::memcpy(this->data_row(y), source.constScanLine(y), static_cast<size_t>(w) * 4);
    }

    // A deep copy of a QImage (crossbreed only).
    template <class Q, typename = std::enable_if_t<std::is_same<Q, QImage>::value &&
                                                   std::is_same<Impl, image_crossbreed>::value>>
    explicit image_unified(const Q& image) : Impl()
    {
        static_cast<QImage&>(*this) = image.convertToFormat(QImage::Format_ARGB32);
        if (static_cast<QImage&>(*this).constBits() == image.constBits())
            static_cast<QImage&>(*this) = image.copy();
        this->check_allocation(image.width(), image.height());
    }

    image_unified(const image_unified& other) = default;
    // Takes the pixels (the crossbreed copies them: its source keeps its own)
    // and the tags; the source's tag map is left empty.
    image_unified(image_unified&& other) noexcept(std::is_nothrow_move_constructible<Impl>::value)
        : Impl(std::move(static_cast<Impl&>(other))), tags(std::move(other.tags)), is_jpeg(other.is_jpeg),
          is_tiff(other.is_tiff), is_raw(other.is_raw)
    {
        other.tags.clear();
    }
    image_unified& operator=(const image_unified& other)
    {
        if (this == &other)
            return *this;
        static_cast<Impl&>(*this) = static_cast<const Impl&>(other);
        tags = other.tags;
        copy_flags(other);
        return *this;
    }
    image_unified& operator=(image_unified&& other)
    {
        if (this == &other)
            return *this;
        static_cast<Impl&>(*this) = std::move(static_cast<Impl&>(other));
        tags = std::move(other.tags);
        other.tags.clear();
        copy_flags(other);
        return *this;
    }
    ~image_unified() = default;

    // Converts the pixels in place through a Little CMS transform (32-bit
    // FreeImage images and 4-byte plain images).
    void apply_icc_profile(void* transform);

    // ---- operations (one declaration line each; see the convention above) ----
    using draw_value = typename draw_pixel<Impl>::type; // kiv/ops/draw/image_draw.h
    void draw_line(int x0, int y0, int x1, int y1, draw_value value);
    void draw_line(int x0, int y0, int x1, int y1, draw_value value, float radius, float inner, int prev_x, int prev_y, float prev_radius, float prev_inner);
    void draw_path(const std::vector<point_2d>& points, draw_value value, float radius, float inner, bool closed);
    int draw_polygon(const std::vector<point_2d>& points, draw_value value, bool alpha_only);
    void shadow_artificial(float strength, float shadow_blur, float mask_blur, float mask_offset, float mask_spread); // kiv/ops/shadow/shadow_artificial.h
    void blur_box(int radius, bool horizontal, bool vertical); // kiv/ops/mask/blur_box.h
    void shrink_from_transparent(int radius);                  // kiv/ops/mask/shrink_from_transparent.h
    void blur_transparent_adjacent(int radius);                // kiv/ops/mask/blur_transparent_adjacent.h
    void blur(int radius);                                     // kiv/ops/mask/stack_blur.h
    // Geometry (kiv/ops/geometry/image_geometry.h).
    void fill(draw_value value);
    image_unified translated(int dx, int dy, draw_value fill) const;
    image_unified scaled_fast(int width, int height) const;
    image_unified scaled_and_translated_fast(int offset_x, int offset_y, int width, int height, float scale, bool centre) const;
    image_unified scaled_bilinear(int width, int height) const;
    image_unified rotated(float angle, bool bilinear) const;
    image_unified cropped(int x, int y, int width, int height, pixel<1, unsigned char> fill) const; // 8-bit type only
    image_unified cropped(int x, int y, int width, int height, pixel_argb fill) const; // crossbreed and 32-bit FreeImage
    // PNG of the image in memory (3 or 4 bytes per pixel; else empty) and back (image_png_memory.cpp).
    memory_plain<char> save_to_memory_fpng() const;
    bool load_from_memory_fpng(const memory_plain<char>& png);
    void correct_orientation(int orientation); // kiv/ops/geometry/image_orientation.h
    void gamma(float g); // kiv/ops/tone/image_tone.h
    void adjust_black_white(float percent); // kiv/ops/tone/image_tone.h
    // Reading with tags, file-kind flags, orientation and the camera RAW tone
    // (kiv/io/image_load.h); writing with the tags (kiv/io/image_save.h).
    bool load(const QString& path, bool without_tags, bool ignored_flag, bool apply_orientation);
    bool save(const QString& path, std::string format, int quality, save_libraries library, bool copy_tags, bool reset_orientation, bool no_tags) const;
    // The storage type's own load and save (FreeImage's, QImage's), which the two above would hide.
    template <class I = Impl>
    auto load(const QString& path, const exif_tag_map& tags) -> decltype(std::declval<I&>().load(path, tags)) { return I::load(path, tags); }
    template <class... A, class I = Impl>
    auto load(A&&... a) -> decltype(std::declval<I&>().load(std::forward<A>(a)...)) { return I::load(std::forward<A>(a)...); }
    template <class... A, class I = Impl>
    auto save(A&&... a) const -> decltype(std::declval<const I&>().save(std::forward<A>(a)...)) { return I::save(std::forward<A>(a)...); }

private:
    void copy_flags(const image_unified& other)
    {
        is_jpeg = other.is_jpeg;
        is_tiff = other.is_tiff;
        is_raw = other.is_raw;
    }
};

template <>
image_unified<image_simple<1, unsigned char>>::image_unified(int width, int height, bool fill);
template <>
image_unified<image_simple<3, unsigned char>>::image_unified(int width, int height, bool fill);
template <>
image_unified<image_simple<4, unsigned char>>::image_unified(int width, int height, bool fill);
template <>
image_unified<image_freeimage>::image_unified(int width, int height, bool fill);
template <>
image_unified<image_crossbreed>::image_unified(int width, int height, bool fill);
template <>
void image_unified<image_freeimage>::apply_icc_profile(void* transform);
template <>
void image_unified<image_simple<4, unsigned char>>::apply_icc_profile(void* transform);

template <>
memory_plain<char> image_unified<image_simple<1, unsigned char>>::save_to_memory_fpng() const;
template <>
bool image_unified<image_simple<1, unsigned char>>::load_from_memory_fpng(const memory_plain<char>& png);
template <>
memory_plain<char> image_unified<image_simple<3, unsigned char>>::save_to_memory_fpng() const;
template <>
bool image_unified<image_simple<3, unsigned char>>::load_from_memory_fpng(const memory_plain<char>& png);
template <>
memory_plain<char> image_unified<image_simple<4, unsigned char>>::save_to_memory_fpng() const;
template <>
bool image_unified<image_simple<4, unsigned char>>::load_from_memory_fpng(const memory_plain<char>& png);
template <>
memory_plain<char> image_unified<image_freeimage>::save_to_memory_fpng() const;
template <>
bool image_unified<image_freeimage>::load_from_memory_fpng(const memory_plain<char>& png);
template <>
memory_plain<char> image_unified<image_crossbreed>::save_to_memory_fpng() const;
template <>
bool image_unified<image_crossbreed>::load_from_memory_fpng(const memory_plain<char>& png);

// Row addressing for the strip-parallel driver.
template <int N>
struct image_rows<image_simple<N, unsigned char>> {
    using image = image_unified<image_simple<N, unsigned char>>;
    static int width(const image& img) { return img.width; }
    static int height(const image& img) { return img.height; }
    static int bytes_per_pixel(const image&) { return N; }
    static unsigned char* row(image& img, int y) { return img.row(y); }
};

template <>
struct image_rows<image_freeimage> {
    using image = image_unified<image_freeimage>;
    static int width(const image& img) { return img.width(); }
    static int height(const image& img) { return img.height(); }
    static int bytes_per_pixel(const image& img) { return img.bytes_per_pixel(); }
    static unsigned char* row(image& img, int y) { return img.data_row(y); }
};

template <>
struct image_rows<image_crossbreed> {
    using image = image_unified<image_crossbreed>;
    static int width(const image& img) { return img.width(); }
    static int height(const image& img) { return img.height(); }
    static int bytes_per_pixel(const image&) { return 4; }
    // No detach: the crossbreed's pixels are never shared (its copies are deep),
    // and detaching from several worker threads at once would race.
    static unsigned char* row(image& img, int y) { return const_cast<unsigned char*>(img.constScanLine(y)); }
};

// Multiplies every pixel's blue, green, red and alpha by the colour's
// components / 255 (rounded, capped at 255); the result is ARGB32.
QImage operator*(QImage image, QColor color);

} // namespace kiv
