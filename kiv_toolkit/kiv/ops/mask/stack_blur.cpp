#include "kiv/ops/mask/stack_blur.h"
#include "kiv/base/exception.h"
#include "kiv/image/image_planes.h"
#include "kiv/base/profiling_timer.h"
#include "kiv/base/kept_block.h"
#include <algorithm>
#include <cstdint>
#include <vector>

namespace kiv {
namespace {

// One channel along one line of n values, read through `get(k)` and written
// through `put(k, value)`. The weighted sum is carried with an "in" and an
// "out" sum over a ring of the 2r + 1 values under the kernel (the stack), so
// the cost per value does not depend on r. Sums are 64-bit: 255 * (r + 1)^2
// outgrows 32 bits from r = 2901 on.
template <class Get, class Put>
void stack_line(int n, int r, std::vector<int64_t>& stack, Get get, Put put)
{
    const int64_t d = 2 * static_cast<int64_t>(r) + 1;
    const int64_t s = (static_cast<int64_t>(r) + 1) * (static_cast<int64_t>(r) + 1);
    int64_t sum = 0, in_sum = 0, out_sum = 0;
    for (int64_t i = -r; i <= r; ++i) {
        const int64_t v = get(static_cast<int>(std::min<int64_t>(std::max<int64_t>(i, 0), n - 1)));
        stack[static_cast<size_t>(i + r)] = v;
        sum += v * (r + 1 - (i < 0 ? -i : i));
        (i > 0 ? in_sum : out_sum) += v;
    }
    int64_t sp = r;
    for (int x = 0; x < n; ++x) {
        put(x, static_cast<int>(sum / s));
        sum -= out_sum;
        const int64_t e = (sp + d - r) % d;
        out_sum -= stack[static_cast<size_t>(e)];
        const int next = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(x) + r + 1, n - 1));
        stack[static_cast<size_t>(e)] = get(next);
        in_sum += stack[static_cast<size_t>(e)];
        sum += in_sum;
        sp = (sp + 1) % d;
        out_sum += stack[static_cast<size_t>(sp)];
        in_sum -= stack[static_cast<size_t>(sp)];
    }
}

} // namespace

void stack_blur_planes(const byte_plane& image, int bytes_per_pixel, int radius)
{
    const int bpp = bytes_per_pixel;
    if (radius <= 0 || image.width <= 0 || image.height <= 0)
        return;
    if (radius > stack_blur_max_radius)
        throw kiv::exception("ERROR: blur radius too large.");
    const int w = image.width, h = image.height;
    // The row results, one plane per channel; only the column pass writes the image.
    const kept_block_lease lease = lease_kept_block(static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(bpp));
    unsigned char* const planes = lease.get();
    std::vector<int64_t> stack(2 * static_cast<size_t>(radius) + 1);
    auto plane_at = [&](int c, int x, int y) -> unsigned char& {
        return planes[(static_cast<size_t>(c) * static_cast<size_t>(h) + static_cast<size_t>(y)) * static_cast<size_t>(w) +
                      static_cast<size_t>(x)];
    };
    for (int y = 0; y < h; ++y)
        for (int c = 0; c < bpp; ++c)
            stack_line(
                w, radius, stack, [&](int x) { return image.row(y)[bpp * x + c]; },
                [&](int x, int v) { plane_at(c, x, y) = static_cast<unsigned char>(v); });
    for (int x = 0; x < w; ++x)
        for (int c = 0; c < bpp; ++c)
            stack_line(
                h, radius, stack, [&](int y) { return plane_at(c, x, y); },
                [&](int y, int v) { image.row(y)[bpp * x + c] = static_cast<unsigned char>(v); });
}

namespace {
template <class Impl>
void blur_image(image_unified<Impl>& img, int bytes_per_pixel, int radius)
{
    stack_blur_planes(plane_of(img), bytes_per_pixel, radius);
}
} // namespace

template <>
void image_unified<image_simple<1, unsigned char>>::blur(int radius)
{
    profiling_timer timer("blur", true, 0);
    blur_image(*this, 1, radius);
}

template <>
void image_unified<image_simple<3, unsigned char>>::blur(int radius)
{
    profiling_timer timer("blur", true, 0);
    blur_image(*this, 3, radius);
}

template <>
void image_unified<image_simple<4, unsigned char>>::blur(int radius)
{
    profiling_timer timer("blur", true, 0);
    blur_image(*this, 4, radius);
}

template <>
void image_unified<image_crossbreed>::blur(int radius)
{
    profiling_timer timer("blur", true, 0);
    blur_image(*this, 4, radius);
}

template <>
void image_unified<image_freeimage>::blur(int radius)
{
    profiling_timer timer("blur", true, 0);
    if (radius <= 0)
        return;
    const int b = bits_per_pixel() / 8;
    // Wider channels would be blurred byte by byte, mixing high and low bytes.
    if (b != 1 && b != 3 && b != 4)
        throw kiv::exception("ERROR: blur currently only available for a bpp of 1, 3 or 4.");
    blur_image(*this, b, radius);
}

} // namespace kiv
