/*
 * Builds images of a given size for each storage type, and tints a QImage by a colour. The base
 * class allocates first and the fill follows, except for FreeImage, whose base constructor takes
 * the fill value itself.
 */
#include "kiv/image/image_unified.h"
#include <QColor>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace kiv {

namespace {
template <int N>
void zero_if(image_simple<N, unsigned char>& img, bool fill)
{
    // An empty image has a null data pointer, which memset must not be given.
    if (fill && img.size > 0)
        std::memset(img.data, 0, img.byte_count());
}
} // namespace

template <>
image_unified<image_simple<1, unsigned char>>::image_unified(int width, int height, bool fill)
    : image_simple<1, unsigned char>(width, height)
{
    zero_if(*this, fill);
}

template <>
image_unified<image_simple<3, unsigned char>>::image_unified(int width, int height, bool fill)
    : image_simple<3, unsigned char>(width, height)
{
    zero_if(*this, fill);
}

template <>
image_unified<image_simple<4, unsigned char>>::image_unified(int width, int height, bool fill)
    : image_simple<4, unsigned char>(width, height)
{
    zero_if(*this, fill);
}

template <>
image_unified<image_freeimage>::image_unified(int width, int height, bool fill)
    : image_freeimage(width, height, fill ? pixel_argb(0xff000000u) : pixel_argb(0))
{
}

template <>
image_unified<image_crossbreed>::image_unified(int width, int height, bool fill)
    : image_crossbreed(width, height)
{
    // The parameter hides the member functions named fill, so the call is qualified.
    if (fill && !isNull())
        QImage::fill(pixel_argb(0xff000000u));
}

QImage operator*(QImage image, QColor color)
{
    image = image.convertToFormat(QImage::Format_ARGB32);
    // In the byte order of a little-endian ARGB32 pixel, to match p[0] to p[3] below. A byte of
    // 200 under a component of 128 becomes round(200 * 128 / 255) = 100.
    const float factors[4] = {color.blue() / 255.0f, color.green() / 255.0f, color.red() / 255.0f,
                              color.alpha() / 255.0f};
    for (int y = 0; y < image.height(); ++y) {
        unsigned char* p = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x, p += 4)
            for (int c = 0; c < 4; ++c)
                p[c] = static_cast<unsigned char>(std::min(255.0f, std::round(p[c] * factors[c])));
    }
    return image;
}

} // namespace kiv
