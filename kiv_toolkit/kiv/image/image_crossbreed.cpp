/*
 * Builds, copies and assigns 32-bit images whose pixels sit in the QImage base. Moves are copies
 * too, so a source stays usable afterwards. A failed allocation leaves a null image, which the
 * sized and copy constructors report through check_allocation.
 */
#include "kiv/image/image_crossbreed.h"
#include "kiv/image/image_unified.h"
#include "kiv/base/critical_box.h"
#include "kiv/image/pixel_buffers.h"

namespace kiv {

image_crossbreed::image_crossbreed(int width, int height) : QImage(make_argb32_qimage(width, height))
{
    check_allocation(width, height);
}

image_crossbreed::image_crossbreed(int width, int height, pixel_argb fill)
    : QImage(make_argb32_qimage(width, height))
{
    if (!isNull())
        QImage::fill(fill);
    check_allocation(width, height);
}

image_crossbreed::image_crossbreed(const QString& path)
    : QImage(QImage(path).convertToFormat(QImage::Format_ARGB32, Qt::ColorOnly))
{
}

image_crossbreed::image_crossbreed(const image_crossbreed& other)
    : image_simple<4, unsigned char>(), QImage(copy_qimage(other))
{
    check_allocation(other.width(), other.height());
}

// The source keeps its pixels: callers may still paint a moved-from image.
image_crossbreed::image_crossbreed(image_crossbreed&& other) : image_crossbreed(static_cast<const image_crossbreed&>(other))
{
}

image_crossbreed& image_crossbreed::operator=(const image_crossbreed& other)
{
    if (this == &other)
        return *this;
    if (other.isNull()) {
        QImage::operator=(QImage());
        return *this;
    }
    // Pixels of the same size go into the buffer this image already holds.
    if (copy_qimage_in_place(*this, other))
        return *this;
    // Reached when the buffer already held could not take the pixels, so a new deep copy replaces
    // it.
    QImage::operator=(copy_qimage(other));
    if (rect() != other.rect())
        show_out_of_memory_box(width(), height());
    return *this;
}

image_crossbreed& image_crossbreed::operator=(image_crossbreed&& other)
{
    // Goes through the copying assignment, so this image can reuse its buffer here as well.
    return *this = static_cast<const image_crossbreed&>(other);
}

image_crossbreed::~image_crossbreed() = default;

void image_crossbreed::check_allocation(int w, int h) const
{
    // A null image with a zero side, such as 0 by 5, is simply empty and must not raise the box.
    if (isNull() && w > 0 && h > 0)
        show_out_of_memory_box(w, h);
}

image_unified<image_crossbreed> image_crossbreed::to_crossbreed() const
{
    image_unified<image_crossbreed> result;
    // Assigned through the base class, so the result gets pixels of its own.
    static_cast<image_crossbreed&>(result) = *this;
    return result;
}

} // namespace kiv
