#pragma once
// A QImage in Format_ARGB32 that is also a toolkit image, so that Qt paints
// what the toolkit computes without a copy. The pixels live only in the QImage
// part; the image_simple<4> part stays empty.
#include "kiv/image/image_simple.h"
#include <QImage>
#include <QString>

namespace kiv {

class image_crossbreed : public image_simple<4, unsigned char>, public QImage {
public:
    // The QImage part answers for size and pixels.
    using QImage::height;
    using QImage::size;
    using QImage::width;

    image_crossbreed() = default;
    // Uninitialised pixels. A QImage that cannot be allocated shows the
    // out-of-memory box and leaves the image null.
    image_crossbreed(int width, int height);
    image_crossbreed(int width, int height, pixel_argb fill);
    // Read from a file or resource, converted to ARGB32.
    explicit image_crossbreed(const QString& path);
    // Copies are deep: the pixels are never shared with another QImage, so
    // strip code may write rows from several threads without a detach.
    image_crossbreed(const image_crossbreed& other);
    image_crossbreed(image_crossbreed&& other);
    image_crossbreed& operator=(const image_crossbreed& other);
    image_crossbreed& operator=(image_crossbreed&& other);
    ~image_crossbreed() override;

    unsigned char* row(int y) { return scanLine(y); }
    const unsigned char* row(int y) const { return constScanLine(y); }
    size_t byte_count() const { return static_cast<size_t>(sizeInBytes()); }

    image_unified<image_crossbreed> to_crossbreed() const;

protected:
    // A null image although both sides are positive means the allocation failed.
    void check_allocation(int width, int height) const;
};

} // namespace kiv
