/*
 * Connects the image classes to blur_box_planes, which does the pixel work. A member picks the
 * 1-byte or 4-byte function; that checks the pixel size and goes through dispatch, which selects
 * the build, to run_kernel, which takes the raw plane and times the call. The forced-build entries
 * go straight to run_kernel, so their callers must match the bpp in the name to the image.
 */
#include "kiv/ops/mask/blur_box.h"
#include "kiv/base/assertion.h"
#include "kiv/ops/mask/blur_box_planes.h"
#include "kiv/base/exception.h"
#include "kiv/image/image_planes.h"
#include "kiv/base/profiling_timer.h"

namespace kiv {

namespace {

template <class Impl>
void run_kernel(image_unified<Impl>& img, int bpp, int radius, bool horizontal, bool vertical, simd_build build)
{
    // Leave before the plane is taken and the timer started; blur_box_planes would also do nothing
    // here.
    if (!horizontal && !vertical)
        return;
    const byte_plane plane = plane_of(img);
    // The byte count is doubled for the two passes: 100 x 50 pixels of 4 bytes count as 40000. It
    // stays doubled for a single direction, where a copy takes the place of the other pass. The
    // casts come first so that the product is formed in 64 bits.
    profiling_timer timer(bpp == 1 ? "blur_box_bpp1 total blur" : "blur_box_bpp4 total blur", false,
                          static_cast<uint64_t>(plane.width) * static_cast<uint64_t>(plane.height) *
                              static_cast<uint64_t>(bpp) * 2);
    blur_box_planes(plane, bpp, radius, horizontal, vertical, build, strip_runner_for(img));
    timer.lap("rows and columns");
}

template <class Impl>
void dispatch(image_unified<Impl>& img, int bpp, int radius, bool horizontal, bool vertical)
{
    if (radius <= 0)
        return;
    run_kernel(img, bpp, radius, horizontal, vertical, preferred_simd_build());
}

// Shared by the 1-byte function and the FreeImage member, so both refuse a depth with the same
// text.
const char* const freeimage_depth_error = "ERROR: box blur currently only available for a bpp of 1 or 4.";

} // namespace

template <class Impl>
void blur_box_bpp1(image_unified<Impl>& img, int radius, bool horizontal, bool vertical)
{
    KIV_ASSERT(img.bytes_per_pixel()==1||img.bytes_per_pixel()==4);
    if (img.bytes_per_pixel() != 1) // a 4-byte image passes the check, but is not blurred by bytes
        throw kiv::exception(freeimage_depth_error);
    dispatch(img, 1, radius, horizontal, vertical);
}

// All four channels, alpha included, are averaged independently as plain bytes; colour is not
// weighted by alpha.
template <class Impl>
void blur_box_bpp4(image_unified<Impl>& img, int radius, bool horizontal, bool vertical)
{
    KIV_ASSERT(img.bytes_per_pixel()==4);
    dispatch(img, 4, radius, horizontal, vertical);
}

// The template bodies exist only in this unit and the header declares these instances extern, so a
// new storage type needs a line in both places.
template void blur_box_bpp1(image_unified<image_simple<1, unsigned char>>&, int, bool, bool);
template void blur_box_bpp1(image_unified<image_freeimage>&, int, bool, bool);
template void blur_box_bpp4(image_unified<image_simple<4, unsigned char>>&, int, bool, bool);
template void blur_box_bpp4(image_unified<image_crossbreed>&, int, bool, bool);
template void blur_box_bpp4(image_unified<image_freeimage>&, int, bool, bool);

// The kernel entries: one build forced, on one storage type.
using simple1 = image_simple<1, unsigned char>;
using simple4 = image_simple<4, unsigned char>;
// T has to be a single token sequence without a bare comma: image_simple<1, unsigned char> would
// be split into two macro arguments, hence the aliases simple1 and simple4.
#define KIV_BLUR_BOX_KERNELS(sse2_name, avx2_name, T, bpp)                                                             \
    void sse2_name(image_unified<T>& img, int radius, bool h, bool v)                                                  \
    {                                                                                                                  \
        run_kernel(img, bpp, radius, h, v, simd_build::sse2);                                                          \
    }                                                                                                                  \
    void avx2_name(image_unified<T>& img, int radius, bool h, bool v)                                                  \
    {                                                                                                                  \
        run_kernel(img, bpp, radius, h, v, simd_build::avx2);                                                          \
    }
// The two bpp1 lines define overloads told apart by the image type; the bpp4 lines carry the
// storage type in the name instead.
KIV_BLUR_BOX_KERNELS(blur_box_bpp1_sse2, blur_box_bpp1_avx2, simple1, 1)
KIV_BLUR_BOX_KERNELS(blur_box_bpp1_sse2, blur_box_bpp1_avx2, image_freeimage, 1)
KIV_BLUR_BOX_KERNELS(blur_box_bpp4_sse2_simple4, blur_box_bpp4_avx2_simple4, simple4, 4)
KIV_BLUR_BOX_KERNELS(blur_box_bpp4_sse2_crossbreed, blur_box_bpp4_avx2_crossbreed, image_crossbreed, 4)
KIV_BLUR_BOX_KERNELS(blur_box_bpp4_sse2_freeimage, blur_box_bpp4_avx2_freeimage, image_freeimage, 4)
#undef KIV_BLUR_BOX_KERNELS

template <>
void image_unified<image_simple<1, unsigned char>>::blur_box(int radius, bool horizontal, bool vertical)
{
    if (radius > 0)
        blur_box_bpp1(*this, radius, horizontal, vertical);
}

template <>
void image_unified<image_simple<4, unsigned char>>::blur_box(int radius, bool horizontal, bool vertical)
{
    if (radius > 0)
        blur_box_bpp4(*this, radius, horizontal, vertical);
}

template <>
void image_unified<image_crossbreed>::blur_box(int radius, bool horizontal, bool vertical)
{
    if (radius > 0)
        blur_box_bpp4(*this, radius, horizontal, vertical);
}

template <>
void image_unified<image_freeimage>::blur_box(int radius, bool horizontal, bool vertical)
{
    // This test has to precede the depth check: a 24-bit bitmap is left alone with radius 0 and
    // throws with radius 1.
    if (radius <= 0)
        return;
    // Integer division: 8 bits give 1 and 32 give 4, while 24 give 3 and 1 gives 0, both refused.
    const int b = bits_per_pixel() / 8;
    if (b != 1 && b != 4)
        throw kiv::exception(freeimage_depth_error);
    // An 8-bit bitmap is a mask: blurred with the 1-byte arithmetic.
    if (b == 1)
        blur_box_bpp1(*this, radius, horizontal, vertical);
    else
        blur_box_bpp4(*this, radius, horizontal, vertical);
}

} // namespace kiv
