/*
 * Checks the images, brings foreground and output to the background's size and runs the blend
 * kernel over ranges of pixels. Both specialisations go through the one template blend, whose
 * overloaded helpers answer the same questions for a crossbreed and a FreeImage output. Checks,
 * scaling and the output's creation come before the threaded pass, since that pass indexes flat
 * memory with no bounds test of its own.
 */
#include "kiv/ops/blend/image_blend_alpha.h"
#include "kiv/base/exception.h"
#include "kiv/ops/blend/blend_alpha_kernels.h"
#include "kiv/ops/geometry/image_geometry.h"
#include <string>

namespace kiv {

namespace {

using freeimage = image_unified<image_freeimage>;

bool packed_32_bit(const freeimage& img)
{
    // A row of 5 pixels must take exactly 20 bytes: with padding, one flat pixel index would not
    // fit all three images.
    return img.get_bitmap() && img.bytes_per_pixel() == 4 && img.bytes_per_line() == img.width() * 4;
}

void require_packed_32_bit(const freeimage& img, const char* role)
{
    if (!packed_32_bit(img))
        throw kiv::exception(std::string("ERROR: image_blend_alpha needs a 32-bit ") + role + " image.");
}

bool holds_image(const image_unified<image_crossbreed>& img) { return !img.isNull(); }
bool holds_image(const freeimage& img) { return static_cast<bool>(img); }

int width_of(const image_unified<image_crossbreed>& img) { return img.width(); }
int height_of(const image_unified<image_crossbreed>& img) { return img.height(); }
int width_of(const freeimage& img) { return img.width(); }
int height_of(const freeimage& img) { return img.height(); }

void make_output(image_unified<image_crossbreed>& out, int w, int h)
{
    out = image_unified<image_crossbreed>(w, h, pixel_argb(0xFFFFFFFFu));
}
void make_output(freeimage& out, int w, int h) { out = freeimage(w, h, false); }

bool packed_output(const image_unified<image_crossbreed>& out)
{
    // Format_ARGB32 holds colours not premultiplied, as the blend writes them; RGB32 and the
    // premultiplied format also take 4 bytes a pixel, but would misread the result.
    return !out.isNull() && out.format() == QImage::Format_ARGB32 && out.bytesPerLine() == out.width() * 4;
}
bool packed_output(const freeimage& out) { return packed_32_bit(out); }

template <class Out>
void blend(freeimage& background, freeimage& foreground, image_unified<Out>& output)
{
    require_packed_32_bit(background, "background");
    require_packed_32_bit(foreground, "foreground");
    const int w = background.width(), h = background.height();
    if (foreground.width() != w || foreground.height() != h) {
        foreground = foreground.scaled_bilinear(w, h);
        // The scaled image is a new one, so its depth and row length are checked again before the
        // kernels read it.
        require_packed_32_bit(foreground, "foreground");
    }
    // Only emptiness and size count here: an output of the right size but another pixel format is
    // kept, and throws below.
    if (!holds_image(output) || width_of(output) != w || height_of(output) != h)
        make_output(output, w, h);
    if (!packed_output(output))
        throw kiv::exception("ERROR: image_blend_alpha could not make its output image.");

    const pixel_argb* fg = reinterpret_cast<const pixel_argb*>(foreground.data_row(0));
    const pixel_argb* bg = reinterpret_cast<const pixel_argb*>(background.data_row(0));
    const simd_build build = preferred_simd_build();
    // All three images have packed rows of the same length, so a pixel's byte
    // offset is the same in each of them.
    image_threaded_process<Out>(
        output, [fg, bg, build](image_unified<Out>&, unified_pixel_iterator<Out> begin,
                                unified_pixel_iterator<Out> end, unsigned int) {
            // The offset from the pointers: the driver's 32-bit offset would wrap past 4 GiB.
            const size_t first = static_cast<size_t>(begin.ptr - begin.row0) / 4;
            // A range starting 1200 bytes after row0 and 800 bytes long gives first = 300 and n =
            // 200.
            const size_t n = static_cast<size_t>(end.ptr - begin.ptr) / 4;
            blend_alpha_pixels(fg + first, bg + first, reinterpret_cast<pixel_argb*>(begin.ptr), n, build);
        });
}

} // namespace

template <>
void image_blend_alpha<image_freeimage, image_freeimage, image_crossbreed, policy_alpha_mul>(
    freeimage& background, freeimage& foreground, image_unified<image_crossbreed>& output)
{
    blend(background, foreground, output);
}

template <>
void image_blend_alpha<image_freeimage, image_freeimage, image_freeimage, policy_alpha_mul>(
    freeimage& background, freeimage& foreground, freeimage& output)
{
    blend(background, foreground, output);
}

} // namespace kiv
