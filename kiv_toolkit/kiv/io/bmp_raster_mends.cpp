#include "kiv/io/bmp_raster_mends.h"
#include "kiv/io/byte_numbers.h"
#include "kiv/io/picture_limits.h"
#include <FreeImage.h>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kiv {

FIBITMAP* decode_bmp_with_qt(const unsigned char* data, std::size_t size, std::string& why)
{
    // Plain rows only (no compression, or bit fields), whose data the
    // decoder checked covers the picture: Qt's reader shows the part of a
    // run-length picture it found and leaves the rest as it was.
    if (size < 34 || le32(data + 14) < 40 || (le32(data + 30) != 0 && le32(data + 30) != 3))
        return nullptr;
    if (size > std::size_t(std::numeric_limits<int>::max()))
        return nullptr;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    // The size from the header: Qt gives none for rows stored top first (a
    // negative height), though it reads them.
    const std::int64_t width = std::int32_t(le32(data + 18)), height = std::llabs(std::int64_t(std::int32_t(le32(data + 22))));
    if (!picture_fits(width, height, 4, why))
        return nullptr;
    const QImage read = reader.read();
    if (read.isNull())
        return nullptr;
    const QImage argb = read.convertToFormat(QImage::Format_ARGB32); // blue, green, red, alpha in memory
    FIBITMAP* bitmap = FreeImage_Allocate(argb.width(), argb.height(), 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                          FI_RGBA_BLUE_MASK);
    if (!bitmap)
        return nullptr;
    const int h = argb.height();
    for (int y = 0; y < h; ++y)
        std::memcpy(FreeImage_GetScanLine(bitmap, h - 1 - y), argb.constScanLine(y), std::size_t(argb.width()) * 4);
    FreeImage_SetDotsPerMeterX(bitmap, unsigned(std::max(0, argb.dotsPerMeterX())));
    FreeImage_SetDotsPerMeterY(bitmap, unsigned(std::max(0, argb.dotsPerMeterY())));
    return bitmap;
}

void make_padding_opaque(FIBITMAP* bitmap)
{
    if (!bitmap || FreeImage_GetImageType(bitmap) != FIT_BITMAP || FreeImage_GetBPP(bitmap) != 32)
        return;
    const unsigned w = FreeImage_GetWidth(bitmap), h = FreeImage_GetHeight(bitmap);
    for (unsigned y = 0; y < h; ++y) {
        const BYTE* row = FreeImage_GetScanLine(bitmap, int(y));
        for (unsigned x = 0; x < w; ++x)
            if (row[x * 4 + FI_RGBA_ALPHA] != 0)
                return;
    }
    for (unsigned y = 0; y < h; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, int(y));
        for (unsigned x = 0; x < w; ++x)
            row[x * 4 + FI_RGBA_ALPHA] = 0xff;
    }
}

bool is_32_bit_sun_raster(const unsigned char* data, std::size_t size)
{
    // Big-endian: the magic number, width, height, then the depth.
    return size >= 16 && be32(data) == 0x59a66a95u && be32(data + 12) == 32;
}

} // namespace kiv
