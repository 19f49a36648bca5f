/*
 * Gives the image types their fill, shift, scale, crop and rotate operations, mostly by driving
 * the band kernels. A typical operation views the source as a byte plane, allocates a result,
 * views that too, and runs a kernel over bands on the pool through run_bands. Depth checks and
 * result allocations come first, on the calling thread, because the kernels have no way to report
 * a failure. Zero or negative target sides are replaced by defaults that differ between methods
 * and image types.
 */
#include "kiv/ops/geometry/image_geometry.h"
#include "kiv/base/kept_block.h"
#include "kiv/base/assertion.h"
#include "kiv/base/exception.h"
#include "kiv/ops/geometry/geometry_kernels.h"
#include "kiv/base/profiling_timer.h"
#include "kiv/ops/geometry/rotate_kernels.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

namespace kiv {

void append_decimal(std::string& text, int value) { text += std::to_string(value); }

namespace {

using simple1 = image_simple<1, unsigned char>;
using simple3 = image_simple<3, unsigned char>;
using simple4 = image_simple<4, unsigned char>;

template <class Impl>
constexpr bool is_freeimage = std::is_same<Impl, image_freeimage>::value;

// The pixels of an image as rows in memory. Sources are only read through it.
template <int N>
byte_plane plane_of(const image_unified<image_simple<N, unsigned char>>& img)
{
    return {img.data, img.width, img.height, static_cast<std::ptrdiff_t>(img.width) * N};
}
byte_plane plane_of(const image_unified<image_crossbreed>& img)
{
    if (img.isNull())
        return {};
    // The const is cast away because one plane type serves sources and results, and the kernels
    // write through a result's plane. The plane is built from a bare pointer, so it is usable only
    // while the image keeps its pixels.
    return {const_cast<unsigned char*>(img.constBits()), img.width(), img.height(), img.bytesPerLine()};
}
byte_plane plane_of(const image_unified<image_freeimage>& img)
{
    if (!img.get_bitmap())
        return {};
    return {img.data_row(0), img.width(), img.height(), img.bytes_per_line()};
}

template <class Impl>
int bpp_of(const image_unified<Impl>& img)
{
    if constexpr (is_freeimage<Impl>)
        return img.get_bitmap() ? img.bytes_per_pixel() : 0;
    else
        return image_rows<Impl>::bytes_per_pixel(img);
}

template <class Impl>
const char* type_text()
{
    if constexpr (std::is_same<Impl, simple1>::value)
        return "kiv::image_simple<1>";
    else if constexpr (std::is_same<Impl, simple3>::value)
        return "kiv::image_simple<3>";
    else if constexpr (std::is_same<Impl, simple4>::value)
        return "kiv::image_simple<4>";
    else if constexpr (std::is_same<Impl, image_crossbreed>::value)
        return "kiv::image_crossbreed";
    else
        return "kiv::image_freeimage";
}

// Writers of 32-bit words refuse other bitmaps here, on the caller's thread.
void require_32_bit(const image_unified<image_freeimage>& img, const char* operation)
{
    if (img.get_bitmap() && img.bytes_per_pixel() != 4)
        throw exception(std::string("ERROR: ") + operation + " needs a 32-bit image, this one has " +
                        std::to_string(img.bits_per_pixel()) + " bits per pixel");
}

void require_1_or_4_bytes(const image_unified<image_freeimage>& img)
{
    const int bpp = img.bytes_per_pixel();
    if (img.get_bitmap() && bpp != 1 && bpp != 4)
        throw exception("ERROR: only 1 and 4 BPP supported");
}

// A new image of the type with empty tags and false flags. FreeImage: a
// 32-bit bitmap of zeros; a failed allocation is reported, never handed on.
template <class Impl>
image_unified<Impl> new_image(int width, int height)
{
    image_unified<Impl> result(width, height, false);
    if constexpr (is_freeimage<Impl>) {
        // A missing bitmap counts as a failure only for a positive size; an empty picture is a
        // valid result here.
        if (width > 0 && height > 0 && !result.get_bitmap())
            throw std::bad_alloc();
    }
    return result;
}

// A FreeImage result of the source's depth: 32-bit, or 8-bit for a 1-byte source.
inline image_unified<image_freeimage> new_freeimage(int width, int height, int bpp)
{
    image_unified<image_freeimage> result = new_image<image_freeimage>(width, height);
    // The bitmap is first made with 32 bits and then converted. Reading the depth back catches a
    // conversion that did not happen, which would otherwise leave a 1-byte kernel writing into
    // 4-byte pixels.
    if (bpp == 1) {
        result.set_bytes_per_pixel(1);
        if (result.bytes_per_pixel() != 1)
            throw std::bad_alloc();
    }
    return result;
}

// Bands of whole rows (or columns) of a width x height area on the pool of
// the target's type.
template <class Impl, class Body>
void run_bands(image_unified<Impl>& target, int width, int height, Body body, bool by_columns = false)
{
    if (width <= 0 || height <= 0)
        return;
    // The kernels reach pixels through planes captured in body, so the image argument is ignored.
    // body is a local captured by reference: this relies on the call returning only after the last
    // band has finished, as do the planes and buffers that callers capture.
    image_threaded_process<Impl>(
        target, QRect(0, 0, width, height), [&body](image_unified<Impl>&, QRect band) { body(band); }, by_columns);
}

// Bands of whole rows as first and last row, on the pool like run_bands:
// every row is made on its own, so the bands' cut never shows in the
// result, and no threads are started per call.
template <class Impl, class Body>
void run_pixel_ranges(image_unified<Impl>& target, const byte_plane& plane, Body body)
{
    if (plane.stride <= 0)
        return;
    run_bands(target, plane.width, plane.height, [&body](QRect band) { body(band.top(), band.bottom()); });
}

} // namespace

// ---- fill and translation ----

template <class Impl>
void image_unified<Impl>::fill(draw_value value)
{
    if constexpr (is_freeimage<Impl>)
        require_32_bit(*this, "fill");
    const byte_plane plane = plane_of(*this);
    const int bpp = bpp_of(*this);
    unsigned char bytes[4] = {};
    static_assert(sizeof(value) <= sizeof(bytes), "pixel values are at most 4 bytes");
    std::memcpy(bytes, &value, sizeof(value));
    run_bands(*this, plane.width, plane.height,
              [&](QRect band) { geometry::fill_rows(plane, bpp, bytes, band.top(), band.bottom()); });
}

// Returns a picture of the same size with the content moved left by dx and down by dy: with dx = 2
// and dy = 1, result pixel (0, 1) is source pixel (2, 0). A zero shift returns before the depth
// check, so it accepts FreeImage images of any depth.
template <class Impl>
image_unified<Impl> image_unified<Impl>::translated(int dx, int dy, draw_value fill) const
{
    if (dx == 0 && dy == 0)
        return *this;
    if constexpr (is_freeimage<Impl>)
        require_32_bit(*this, "translated");
    const byte_plane src = plane_of(*this);
    image_unified result = new_image<Impl>(src.width, src.height);
    // The whole result is filled first because translate_rows writes only the overlap; the
    // uncovered border keeps the fill value.
    result.fill(fill);
    const byte_plane dst = plane_of(result);
    const int bpp = bpp_of(result);
    run_bands(result, dst.width, dst.height,
              [&](QRect band) { geometry::translate_rows(src, dst, bpp, dx, dy, band.top(), band.bottom()); });
    return result;
}

// ---- nearest-neighbour scaling and cropping ----

template <class Impl>
image_unified<Impl> image_unified<Impl>::scaled_fast(int width, int height) const
{
    // The sampling rule depends on the type: FreeImage rounds the source position, in floating
    // point for 1 byte and in fixed point for 4 bytes, while the other types truncate. Three
    // columns onto two therefore give columns 0 and 2 for FreeImage but 0 and 1 otherwise. An
    // empty source is returned as it is, whatever size is asked.
    const byte_plane src = plane_of(*this);
    if constexpr (is_freeimage<Impl>) {
        // A picture of a side of 1 or 2 pixels is scaled like any other.
        if (src.width <= 0 || src.height <= 0)
            return *this;
        require_1_or_4_bytes(*this);
        const int tw = width < 1 ? 10 : width, th = height < 1 ? 10 : height;
        const int bpp = bpp_of(*this);
        image_unified result = new_freeimage(tw, th, bpp);
        const byte_plane dst = plane_of(result);
        run_pixel_ranges(result, dst, [&](int first, int last) {
            if (bpp == 1)
                geometry::scale_nearest_rounded_rows(src, dst, 1, first, last);
            else
                geometry::scale_nearest_fixed_rows(src, dst, 4, first, last);
        });
        return result;
    } else {
        if (src.width <= 0 || src.height <= 0)
            return *this;
        const int tw = width < 2 ? 1 : width, th = height < 2 ? 1 : height;
        image_unified result = new_image<Impl>(tw, th);
        const byte_plane dst = plane_of(result);
        const int bpp = bpp_of(result);
        run_bands(result, dst.width, dst.height,
                  [&](QRect band) { geometry::scale_nearest_rows(src, dst, bpp, band.top(), band.bottom()); });
        return result;
    }
}

// Samples a window of the source into a width x height result; the offsets are source positions
// and scale is the source step per result pixel. centre has an effect only for FreeImage, where
// computed offsets replace the ones passed in.
template <class Impl>
image_unified<Impl> image_unified<Impl>::scaled_and_translated_fast(int offset_x, int offset_y, int width, int height,
                                                                    float scale, bool centre) const
{
    const byte_plane src = plane_of(*this);
    if constexpr (is_freeimage<Impl>) {
        std::string name = "kiv::image_unified<kiv::image_freeimage> "
                           "kiv::image_unified<kiv::image_freeimage>::scaled_and_translated_fast(int, int, int, int, "
                           "float, bool) const [Impl = kiv::image_freeimage] ";
        append_decimal(name, width);
        name += "x";
        append_decimal(name, height);
        // The byte count for the timer takes the larger of source and result on each side, in 64
        // bits so that large pictures do not overflow int. A source without a bitmap counts as 0
        // bytes.
        const std::uint64_t bytes = static_cast<std::uint64_t>(std::max(width, std::max(src.width, 0))) *
                                    static_cast<std::uint64_t>(std::max(height, std::max(src.height, 0))) *
                                    static_cast<std::uint64_t>(bpp_of(*this));
        profiling_timer timer(name.c_str(), true, bytes);
        const int tw = width <= 0 ? 10 : width, th = height <= 0 ? 10 : height;
        // An empty source still yields a picture of the target size, and must leave before the
        // depth check, which expects a real bitmap.
        if (src.width < 1 || src.height < 1) {
            image_unified black(tw, th, true);
            if (!black.get_bitmap())
                throw std::bad_alloc();
            return black;
        }
        require_1_or_4_bytes(*this);
        const int bpp = bpp_of(*this);
        if (centre) {
            offset_x = static_cast<int>(static_cast<float>(-(src.width / 2)) * scale + static_cast<float>(tw / 2));
            offset_y = static_cast<int>(static_cast<float>(-(src.height / 2)) * scale + static_cast<float>(th / 2));
        }
        image_unified result = new_freeimage(tw, th, bpp);
        const byte_plane dst = plane_of(result);
        run_bands(result, dst.width, dst.height, [&](QRect band) {
            geometry::scale_translate_rows(src, dst, bpp, offset_x, offset_y, scale, band.top(), band.bottom());
        });
        return result;
    } else {
        (void)centre;
        const int tw = width <= 0 ? 2 : width, th = height <= 0 ? 2 : height;
        image_unified result = new_image<Impl>(tw, th);
        // The kernel does not write pixels whose sample falls outside the source, so the
        // background has to be laid down first.
        result.fill(draw_value{});
        const byte_plane dst = plane_of(result);
        const int bpp = bpp_of(result);
        run_bands(result, dst.width, dst.height, [&](QRect band) {
            geometry::scale_translate_rows(src, dst, bpp, offset_x, offset_y, scale, band.top(), band.bottom());
        });
        return result;
    }
}

// One-byte crop with plain memset and memcpy on the calling thread. A side below 1 takes the
// source's side, and result pixels outside the source get fill.
template <>
image_unified<simple1> image_unified<simple1>::cropped(int x, int y, int width, int height,
                                                       pixel<1, unsigned char> fill) const
{
    const int w = width < 1 ? this->width : width;
    const int h = height <= 0 ? this->height : height;
    image_unified result(w, h, false);
    const std::int64_t sw = this->width, sh = this->height;
    // Result columns whose source column x + j lies inside the source.
    const std::int64_t j_begin = std::min<std::int64_t>(w, std::max<std::int64_t>(0, -static_cast<std::int64_t>(x)));
    // With ten source columns, x = 7 and w = 5 copy columns 7..9 to j 0..2 and fill j 3..4. The
    // max keeps j_end from dropping below j_begin, so the three lengths below are never negative
    // and add up to w.
    const std::int64_t j_end = std::max<std::int64_t>(j_begin, std::min<std::int64_t>(w, sw - x));
    for (int i = 0; i < h; ++i) {
        unsigned char* d = result.row(i);
        const std::int64_t sy = static_cast<std::int64_t>(y) + i;
        if (sy < 0 || sy >= sh || j_begin == j_end) {
            std::memset(d, fill.v[0], static_cast<size_t>(w));
            continue;
        }
        std::memset(d, fill.v[0], static_cast<size_t>(j_begin));
        std::memcpy(d + j_begin, row(static_cast<int>(sy)) + (x + j_begin), static_cast<size_t>(j_end - j_begin));
        std::memset(d + j_end, fill.v[0], static_cast<size_t>(w - j_end));
    }
    return result;
}

// ---- bilinear scaling ----

template <class Impl>
image_unified<Impl> image_unified<Impl>::scaled_bilinear(int width, int height) const
{
    // Enlarges bilinearly or reduces by area average, chosen by the target size. bpp stays 0 for a
    // FreeImage image without a bitmap; such a source leaves at the size check below, before a
    // kernel would use it.
    int bpp = 0;
    if constexpr (is_freeimage<Impl>) {
        if (this->get_bitmap()) {
            bpp = this->bytes_per_pixel();
            KIV_ASSERT(bpp==1||bpp==4);
        }
    } else {
        bpp = bpp_of(*this);
    }
    const int tw = width <= 0 ? 10 : width, th = height <= 0 ? 10 : height;
    // The lambda picks the constructor by type. The pixels it sets are what the caller gets back
    // for an empty source, and the FreeImage depth has to agree with bpp because the kernels use
    // one pixel size for both planes.
    image_unified result = [&] {
        if constexpr (is_freeimage<Impl>) {
            image_unified r = bpp == 1 ? image_unified(tw, th, pixel_w(0)) : image_unified(tw, th, false);
            if (!r.get_bitmap())
                throw std::bad_alloc();
            return r;
        } else if constexpr (std::is_same<Impl, image_crossbreed>::value) {
            return image_unified(tw, th, pixel_argb(0xffffffffu));
        } else {
            return image_unified(tw, th, false);
        }
    }();
    const byte_plane src = plane_of(*this);
    const byte_plane dst = plane_of(result);
    if (src.width <= 0 || src.height <= 0 || dst.width <= 0 || dst.height <= 0)
        return result;
    // One growing side is enough for the bilinear path: 100 x 100 to 200 x 50 goes here although
    // its height shrinks. Equal sizes and pure reductions go on to the averaging below.
    if (src.width < tw || src.height < th) {
        profiling_timer timer("upscaling", true,
                              static_cast<std::uint64_t>(tw) * static_cast<std::uint64_t>(th) *
                                  static_cast<std::uint64_t>(bpp));
        // Anything but 1 is taken as 4 bytes, which holds because no 3-byte instance of this
        // method is made.
        if (bpp == 1)
            run_pixel_ranges(result, dst,
                             [&](int first, int last) { geometry::enlarge_rows_bpp1(src, dst, first, last); });
        else
            run_bands(result, dst.width, dst.height,
                      [&](QRect band) { geometry::enlarge_rows_bpp4(src, dst, band.top(), band.bottom()); });
        return result;
    }
    // Rows first into a tw x sh intermediate, then columns into the result.
    const size_t mid_stride = static_cast<size_t>(tw) * static_cast<size_t>(bpp);
    // Kept between calls: a preview is reduced again on every refresh.
    const kept_block_lease mid_block = lease_kept_block(mid_stride * static_cast<size_t>(src.height));
    // For 400 x 300 reduced to 100 x 50 at 4 bytes, mid is 100 x 300 with a stride of 400, 120000
    // bytes in all. The lease has to stay in scope until the second pass is done, since mid only
    // points into its block.
    const byte_plane mid{mid_block.get(), tw, src.height, static_cast<std::ptrdiff_t>(mid_stride)};
    run_bands(result, tw, src.height,
              [&](QRect band) { geometry::shrink_rows(src, mid, bpp, band.top(), band.bottom()); });
    // Column bands must start after all row bands are finished, as one column band reads rows made
    // by many of them. The area is measured on mid, not on the result, and the body uses only the
    // band's left and right.
    run_bands(
        result, tw, src.height,
        [&](QRect band) { geometry::shrink_columns(mid, dst, bpp, band.left(), band.right()); }, true);
    return result;
}

// ---- rotation ----

template <class Impl>
image_unified<Impl> image_unified<Impl>::rotated(float angle, bool bilinear) const
{
    const byte_plane src = plane_of(*this);
    const int bpp = bpp_of(*this);
    std::string name = std::string("kiv::image_unified<Impl> kiv::image_unified<") + type_text<Impl>() +
                       ">::rotated(float, bool) const [Impl = " + type_text<Impl>() + "]";
    profiling_timer timer(name.c_str(), true,
                          static_cast<std::uint64_t>(std::max(src.width, 0)) *
                              static_cast<std::uint64_t>(std::max(src.height, 0)) * static_cast<std::uint64_t>(bpp));
    // A zero angle returns a copy before the depth check, so a FreeImage image of any depth passes
    // unturned. For other angles the result keeps the source's width and height, however far the
    // picture turns.
    if (angle == 0.0f)
        return *this;
    if constexpr (is_freeimage<Impl>)
        require_32_bit(*this, "rotated");
    image_unified result = new_image<Impl>(src.width, src.height);
    const byte_plane dst = plane_of(result);
    // The division is done in float, the product with pi in double, and the result is rounded to
    // float: 90 degrees gives 0.5 and then about 1.5708.
    const float radians = static_cast<float>(static_cast<double>(angle / 180.0f) * M_PI);
    // The pass is chosen once per call, so all bands of a picture run the same build.
    const rotate_pass pass = rotate_pass_for(preferred_simd_build());
    run_bands(result, dst.width, dst.height,
              [&](QRect band) { pass(src, dst, bpp, radians, bilinear, band.top(), band.bottom()); });
    return result;
}

// ---- instances ----

template void image_unified<simple1>::fill(pixel<1, unsigned char>);
template void image_unified<simple3>::fill(pixel<3, unsigned char>);
template void image_unified<simple4>::fill(pixel<4, unsigned char>);
template void image_unified<image_crossbreed>::fill(pixel_argb);
template void image_unified<image_freeimage>::fill(pixel_argb);

// The template bodies are defined in a source file, so a type and method used elsewhere need their
// explicit instance here or the program does not link.
template image_unified<simple1> image_unified<simple1>::translated(int, int, pixel<1, unsigned char>) const;
template image_unified<simple3> image_unified<simple3>::translated(int, int, pixel<3, unsigned char>) const;
template image_unified<simple4> image_unified<simple4>::translated(int, int, pixel<4, unsigned char>) const;
template image_unified<image_crossbreed> image_unified<image_crossbreed>::translated(int, int, pixel_argb) const;
template image_unified<image_freeimage> image_unified<image_freeimage>::translated(int, int, pixel_argb) const;

template image_unified<simple1> image_unified<simple1>::rotated(float, bool) const;
template image_unified<simple3> image_unified<simple3>::rotated(float, bool) const;
template image_unified<simple4> image_unified<simple4>::rotated(float, bool) const;
template image_unified<image_crossbreed> image_unified<image_crossbreed>::rotated(float, bool) const;
template image_unified<image_freeimage> image_unified<image_freeimage>::rotated(float, bool) const;

// simple3 is left out of the scalers, so 3-byte pictures get only fill, translated and rotated
// from here.
#define KIV_GEOMETRY_SCALERS(T)                                                                                        \
    template image_unified<T> image_unified<T>::scaled_fast(int, int) const;                                           \
    template image_unified<T> image_unified<T>::scaled_and_translated_fast(int, int, int, int, float, bool) const;     \
    template image_unified<T> image_unified<T>::scaled_bilinear(int, int) const;
KIV_GEOMETRY_SCALERS(simple1)
KIV_GEOMETRY_SCALERS(simple4)
KIV_GEOMETRY_SCALERS(image_crossbreed)
KIV_GEOMETRY_SCALERS(image_freeimage)
#undef KIV_GEOMETRY_SCALERS

} // namespace kiv
