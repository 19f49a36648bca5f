/*
 * Wraps QImage loading, creation and conversion so that a failure shows as a null QImage inside a
 * valid pointer, which callers detect with isNull().
 */
#include "kiv/image/shared_qimage.h"
#include "kiv/base/critical_box.h"

namespace kiv {

std::shared_ptr<QImage> load_shared_qimage(const QString& path)
{
    return std::make_shared<QImage>(path);
}

std::shared_ptr<QImage> make_shared_qimage(QSize size, QImage::Format format)
{
    auto image = std::make_shared<QImage>(size, format);
    // A size of 0 x 0 gives a null image without the box, whereas 0 x 5 still shows it.
    if (image->isNull() && !(size.width() == 0 && size.height() == 0))
        show_out_of_memory_box(size.width(), size.height());
    return image;
}

std::shared_ptr<QImage> convert_shared_qimage(const std::shared_ptr<QImage>& source, QImage::Format format,
                                              Qt::ImageConversionFlags flags)
{
    if (!source)
        return std::make_shared<QImage>();
    return std::make_shared<QImage>(source->convertToFormat(format, flags));
}

std::shared_ptr<QImage> convert_shared_qimage(const std::shared_ptr<QImage>& source, QImage::Format format,
                                              const QVector<QRgb>& colour_table, Qt::ImageConversionFlags flags)
{
    // An empty pointer becomes a new null image, so conversions can be chained without checks in
    // between.
    if (!source)
        return std::make_shared<QImage>();
    return std::make_shared<QImage>(source->convertToFormat(format, colour_table, flags));
}

} // namespace kiv
