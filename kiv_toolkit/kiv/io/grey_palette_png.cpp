#include "kiv/io/grey_palette_png.h"
#include "kiv/image/shared_qimage.h"
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageWriter>
#include <QVector>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace kiv {

namespace {

// The last uniform layer's file, by what it was made from.
struct kept_file {
    int width = 0, height = 0, quality = 0;
    unsigned char value = 0;
    std::string format;
    QByteArray bytes;
};

std::mutex kept_mutex;
kept_file kept;
std::atomic<long> reuses{0};

// A uniform layer's file compresses to a small fraction of its pixels; a
// larger result is not worth holding on to.
constexpr qint64 max_kept_bytes = 16 << 20;

bool uniform(const unsigned char* bytes, size_t count)
{
    return count > 0 && std::memcmp(bytes, bytes + 1, count - 1) == 0;
}

// Made straight from the bytes, it is the image an ARGB32 grey copy converted
// to this palette gives, without the copy and the colour matching.
std::shared_ptr<QImage> palette_picture(const unsigned char* bytes, int width, int height)
{
    auto indexed = make_shared_qimage(QSize(width, height), QImage::Format_Indexed8);
    if (indexed->isNull())
        return indexed;
    QVector<QRgb> ramp(256);
    for (int i = 0; i < 256; ++i)
        ramp[i] = 0xff000000u + static_cast<unsigned>(i) * 0x010101u;
    indexed->setColorTable(ramp);
    for (int y = 0; y < height; ++y)
        std::memcpy(indexed->scanLine(y), bytes + static_cast<size_t>(y) * static_cast<size_t>(width),
                    static_cast<size_t>(width));
    return indexed;
}

// Opened as QImage::save opens it: created or truncated.
bool write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size() || !file.flush())
        return false;
    file.close();
    return file.error() == QFileDevice::NoError;
}

} // namespace

bool write_grey_palette(const unsigned char* bytes, int width, int height, const QString& path, const char* format,
                        int quality)
{
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Without a format name Qt picks one by the file's suffix; such saves are
    // not kept.
    if (!format || !*format || !uniform(bytes, count)) {
        const auto indexed = palette_picture(bytes, width, height);
        return !indexed->isNull() && indexed->save(path, format, quality);
    }

    {
        std::lock_guard<std::mutex> lock(kept_mutex);
        if (kept.width == width && kept.height == height && kept.quality == quality && kept.value == bytes[0] &&
            kept.format == format && !kept.bytes.isEmpty()) {
            const QByteArray file = kept.bytes; // shared, not copied
            ++reuses;
            return write_bytes(path, file);
        }
    }

    const auto indexed = palette_picture(bytes, width, height);
    if (indexed->isNull())
        return false;
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0) // as QImage::save passes it on
        writer.setQuality(std::min(quality, 100));
    if (!writer.write(*indexed))
        return false;
    buffer.close();
    if (encoded.size() <= max_kept_bytes) {
        std::lock_guard<std::mutex> lock(kept_mutex);
        kept = {width, height, quality, bytes[0], format, encoded};
    }
    return write_bytes(path, encoded);
}

long grey_palette_reuses() { return reuses.load(); }

} // namespace kiv
