#pragma once
// QImage helpers shared by the loaders and writers of the Qt-decoded image
// types: images held through shared pointers that are never null.
#include <QImage>
#include <QSize>
#include <QString>
#include <QVector>
#include <memory>

namespace kiv {

// QImage(path), format from the data; an unreadable file gives a null QImage.
std::shared_ptr<QImage> load_shared_qimage(const QString& path);

// A new image of that size and format; when it cannot be allocated (a null
// image although the size is not 0 x 0) the out-of-memory box is shown and the
// null image returned.
std::shared_ptr<QImage> make_shared_qimage(QSize size, QImage::Format format);

// convertToFormat of the source (an empty pointer counts as a null image).
std::shared_ptr<QImage> convert_shared_qimage(const std::shared_ptr<QImage>& source, QImage::Format format,
                                              Qt::ImageConversionFlags flags = Qt::AutoColor);
std::shared_ptr<QImage> convert_shared_qimage(const std::shared_ptr<QImage>& source, QImage::Format format,
                                              const QVector<QRgb>& colour_table,
                                              Qt::ImageConversionFlags flags = Qt::AutoColor);

} // namespace kiv
