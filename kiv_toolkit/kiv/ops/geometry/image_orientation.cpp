#include "kiv/ops/geometry/image_orientation.h"
#include <FreeImage.h>
#include <QColorSpace>
#include <algorithm>
#include <cstring>
#include <iostream>
#include <new>
#include <vector>

namespace kiv {

namespace {

// Row starts of the source and the target, taken on the calling thread so that
// the bands only read them.
struct orientation_job {
    std::vector<const unsigned char*> source; // h rows
    std::vector<unsigned char*> target;       // h rows (2 to 4) or w rows (5 to 8)
    int w = 0;                                // source size
    int h = 0;
    int orientation = 0;
};

template <size_t P>
inline void copy_pixel(unsigned char* to, const unsigned char* from)
{
    std::memcpy(to, from, P);
}

// Arguments 2 to 4: a band of source rows.
template <size_t P>
void mirror_band(const orientation_job& job, int first, int last)
{
    const int w = job.w;
    for (int y = first; y <= last; ++y) {
        const unsigned char* s = job.source[static_cast<size_t>(y)];
        unsigned char* t = job.target[static_cast<size_t>(job.orientation == 2 ? y : job.h - 1 - y)];
        if (job.orientation == 4) {
            std::memcpy(t, s, static_cast<size_t>(w) * P);
            continue;
        }
        for (int x = 0; x < w; ++x)
            copy_pixel<P>(t + static_cast<size_t>(w - 1 - x) * P, s + static_cast<size_t>(x) * P);
    }
}

// Arguments 5 to 8: a band of target rows. The band is walked in tiles of a
// few target rows, so that each source row is read in short runs rather than
// one pixel per row and pass.
template <size_t P>
void transpose_band(const orientation_job& job, int first, int last)
{
    constexpr int tile = 16;
    const int W = job.h; // target size
    const bool column_forward = job.orientation == 5 || job.orientation == 8; // source x = y or w-1-y
    const bool row_forward = job.orientation == 5 || job.orientation == 6;    // source y = x or h-1-x
    for (int top = first; top <= last; top += tile) {
        const int bottom = std::min(top + tile - 1, last);
        for (int x = 0; x < W; ++x) {
            const unsigned char* s = job.source[static_cast<size_t>(row_forward ? x : job.h - 1 - x)];
            const size_t to = static_cast<size_t>(x) * P;
            for (int y = top; y <= bottom; ++y) {
                const int sx = column_forward ? y : job.w - 1 - y;
                copy_pixel<P>(job.target[static_cast<size_t>(y)] + to, s + static_cast<size_t>(sx) * P);
            }
        }
    }
}

using band_function = void (*)(const orientation_job&, int, int);

template <size_t P>
band_function band_for(int orientation)
{
    return orientation <= 4 ? &mirror_band<P> : &transpose_band<P>;
}

// Whole pixels of the sizes FreeImage and the plain types use.
band_function band_for(int orientation, int bytes_per_pixel)
{
    switch (bytes_per_pixel) {
    case 1: return band_for<1>(orientation);
    case 2: return band_for<2>(orientation);
    case 3: return band_for<3>(orientation);
    case 4: return band_for<4>(orientation);
    case 6: return band_for<6>(orientation);
    case 8: return band_for<8>(orientation);
    case 12: return band_for<12>(orientation);
    case 16: return band_for<16>(orientation);
    default: return nullptr;
    }
}

bool valid_orientation(int orientation) { return orientation >= 2 && orientation <= 8; }
bool swaps_sides(int orientation) { return orientation >= 5; }

// Fills the target from the source in bands: over the source's rows for 2 to 4,
// over the target's rows for 5 to 8.
template <class Impl>
void fill_oriented(image_unified<Impl>& source, image_unified<Impl>& target, int orientation, int bytes_per_pixel)
{
    using rows = image_rows<Impl>;
    orientation_job job;
    job.w = rows::width(source);
    job.h = rows::height(source);
    job.orientation = orientation;
    const band_function band = band_for(orientation, bytes_per_pixel);
    if (!band || job.w <= 0 || job.h <= 0)
        return;
    job.source.resize(static_cast<size_t>(job.h));
    for (int y = 0; y < job.h; ++y)
        job.source[static_cast<size_t>(y)] = rows::row(source, y);
    const int target_rows = rows::height(target);
    job.target.resize(static_cast<size_t>(target_rows));
    for (int y = 0; y < target_rows; ++y)
        job.target[static_cast<size_t>(y)] = rows::row(target, y);

    auto strip = [&job, band](image_unified<Impl>&, QRect r) { band(job, r.top(), r.bottom()); };
    if (swaps_sides(orientation))
        image_threaded_process<Impl, 0>(target, QRect(0, 0, job.h, job.w), strip);
    else
        image_threaded_process<Impl, 0>(source, QRect(0, 0, job.w, job.h), strip);
}

template <int N>
void orient_simple(image_unified<image_simple<N, unsigned char>>& img, int orientation)
{
    if (!valid_orientation(orientation) || img.width <= 0 || img.height <= 0)
        return;
    const bool swap = swaps_sides(orientation);
    image_unified<image_simple<N, unsigned char>> target(swap ? img.height : img.width,
                                                         swap ? img.width : img.height, false);
    fill_oriented(img, target, orientation, N);
    // Only the pixels move over; tags and flags are the image's own.
    static_cast<image_simple<N, unsigned char>&>(img) = std::move(static_cast<image_simple<N, unsigned char>&>(target));
}

} // namespace

template <>
void image_unified<image_simple<1, unsigned char>>::correct_orientation(int orientation)
{
    orient_simple(*this, orientation);
}

template <>
void image_unified<image_simple<3, unsigned char>>::correct_orientation(int orientation)
{
    orient_simple(*this, orientation);
}

template <>
void image_unified<image_simple<4, unsigned char>>::correct_orientation(int orientation)
{
    orient_simple(*this, orientation);
}

template <>
void image_unified<image_crossbreed>::correct_orientation(int orientation)
{
    if (!valid_orientation(orientation) || isNull() || width() <= 0 || height() <= 0)
        return;
    const bool swap = swaps_sides(orientation);
    image_unified<image_crossbreed> target(swap ? height() : width(), swap ? width() : height(), false);
    if (target.isNull())
        return; // the out-of-memory box has been shown; the picture stays as it was
    fill_oriented(*this, target, orientation, 4);
    target.setColorSpace(colorSpace());
    // Swap rather than assign: the crossbreed's assignment copies.
    static_cast<QImage&>(*this).swap(static_cast<QImage&>(target));
}

template <>
void image_unified<image_freeimage>::correct_orientation(int orientation)
{
    if (!valid_orientation(orientation) || !bitmap_ || width() <= 0 || height() <= 0)
        return;
    const int bits = bits_per_pixel();
    if (bits < 8 || bits % 8 != 0 || !band_for(orientation, bits / 8)) {
        std::cerr << "correct_orientation does not support images with " << bits << " bits per pixel."
                  << std::endl;
        return;
    }
    const bool swap = swaps_sides(orientation);
    const int w = width(), h = height();
    // The same depth and layout as the source: 16-bit-per-channel pictures stay 16-bit.
    FIBITMAP* turned = FreeImage_AllocateT(FreeImage_GetImageType(bitmap_), swap ? h : w, swap ? w : h, bits,
                                           FreeImage_GetRedMask(bitmap_), FreeImage_GetGreenMask(bitmap_),
                                           FreeImage_GetBlueMask(bitmap_));
    if (!turned)
        throw std::bad_alloc();
    image_unified<image_freeimage> target;
    target.bitmap_ = turned;

    const unsigned colours = FreeImage_GetColorsUsed(bitmap_);
    if (colours > 0 && FreeImage_GetPalette(bitmap_) && FreeImage_GetPalette(turned) &&
        FreeImage_GetColorsUsed(turned) == colours)
        std::memcpy(FreeImage_GetPalette(turned), FreeImage_GetPalette(bitmap_), colours * sizeof(RGBQUAD));
    FIICCPROFILE* block = FreeImage_GetICCProfile(bitmap_);
    if (block && block->data && block->size > 0)
        FreeImage_CreateICCProfile(turned, block->data, block->size);

    fill_oriented(*this, target, orientation, bits / 8);

    // The profile and its transforms describe the same pixels as before, so
    // only the bitmap changes hands.
    std::swap(bitmap_, target.bitmap_);
}

} // namespace kiv
