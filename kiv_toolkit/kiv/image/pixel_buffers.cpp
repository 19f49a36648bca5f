#include "kiv/image/pixel_buffers.h"
#include "kiv/base/scratch_block.h"
#include <FreeImage.h>
#include <QColorSpace>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace kiv {

namespace {

void free_block(void* block) { std::free(block); }

bool is_big(std::size_t bytes) { return bytes >= big_pixel_buffer_bytes; }

// Buffers of the bitmaps made here, freed when their bitmap is unloaded
// (FreeImage leaves a bitmap's external buffer alone).
struct bitmap_buffers {
    std::mutex mutex;
    std::unordered_map<FIBITMAP*, unsigned char*> buffers;
};

bitmap_buffers& registry()
{
    static bitmap_buffers* r = new bitmap_buffers; // never destroyed: bitmaps may be unloaded during exit
    return *r;
}

unsigned bitmap_32_pitch(int width) { return static_cast<unsigned>(width) * 4u; }

void copy_properties(const QImage& source, QImage& target)
{
    target.setDotsPerMeterX(source.dotsPerMeterX());
    target.setDotsPerMeterY(source.dotsPerMeterY());
    target.setOffset(source.offset());
    target.setDevicePixelRatio(source.devicePixelRatio());
    target.setColorSpace(source.colorSpace());
    for (const QString& key : source.textKeys())
        target.setText(key, source.text(key));
}

bool packed_32(const QImage& image)
{
    return image.depth() == 32 && image.bytesPerLine() == static_cast<qsizetype>(image.width()) * 4;
}

} // namespace

QImage make_argb32_qimage(int width, int height)
{
    if (width <= 0 || height <= 0)
        return QImage();
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
    if (!is_big(bytes) || static_cast<std::size_t>(width) * 4u > static_cast<std::size_t>(INT32_MAX))
        return QImage(width, height, QImage::Format_ARGB32);
    scratch_block block;
    try {
        block = allocate_scratch_block(bytes);
    } catch (const std::bad_alloc&) {
        return QImage();
    }
    unsigned char* data = block.release();
    return QImage(data, width, height, static_cast<qsizetype>(width) * 4, QImage::Format_ARGB32, free_block, data);
}

QImage copy_qimage(const QImage& source)
{
    if (source.isNull())
        return QImage();
    if (source.format() != QImage::Format_ARGB32 || !packed_32(source) ||
        !is_big(static_cast<std::size_t>(source.sizeInBytes())))
        return source.copy();
    QImage copy = make_argb32_qimage(source.width(), source.height());
    if (copy.isNull())
        return copy;
    std::memcpy(copy.bits(), source.constBits(), static_cast<std::size_t>(source.sizeInBytes()));
    copy_properties(source, copy);
    return copy;
}

bool copy_qimage_in_place(QImage& target, const QImage& source)
{
    if (target.isNull() || source.isNull() || target.size() != source.size() || target.format() != source.format() ||
        target.bytesPerLine() != source.bytesPerLine() || !target.isDetached() || target.colorCount() != 0 ||
        source.colorCount() != 0 || target.constBits() == source.constBits())
        return false;
    // A QImage cannot drop a text, so one the source lacks needs a new image.
    const QStringList source_keys = source.textKeys();
    for (const QString& key : target.textKeys())
        if (!source_keys.contains(key))
            return false;
    std::memcpy(target.bits(), source.constBits(), static_cast<std::size_t>(source.sizeInBytes()));
    copy_properties(source, target);
    return true;
}

FIBITMAP* allocate_bitmap_32(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(bitmap_32_pitch(width)) * static_cast<std::size_t>(height);
    if (!is_big(bytes))
        return FreeImage_Allocate(width, height, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
    scratch_block block;
    try {
        block = allocate_scratch_block(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    FIBITMAP* bitmap =
        FreeImage_ConvertFromRawBitsEx(FALSE, block.get(), FIT_BITMAP, width, height,
                                       static_cast<int>(bitmap_32_pitch(width)), 32, FI_RGBA_RED_MASK,
                                       FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, FALSE);
    if (!bitmap)
        return nullptr;
    bitmap_buffers& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.buffers.emplace(bitmap, block.release());
    return bitmap;
}

FIBITMAP* clone_bitmap(FIBITMAP* source)
{
    if (!source)
        return nullptr;
    const int width = static_cast<int>(FreeImage_GetWidth(source));
    const int height = static_cast<int>(FreeImage_GetHeight(source));
    if (FreeImage_GetImageType(source) != FIT_BITMAP || FreeImage_GetBPP(source) != 32 ||
        !FreeImage_HasPixels(source) || FreeImage_GetPitch(source) != bitmap_32_pitch(width) ||
        !is_big(static_cast<std::size_t>(bitmap_32_pitch(width)) * static_cast<std::size_t>(height)))
        return FreeImage_Clone(source);
    FIBITMAP* clone = allocate_bitmap_32(width, height);
    if (!clone)
        return nullptr;
    std::memcpy(FreeImage_GetBits(clone), FreeImage_GetBits(source),
                static_cast<std::size_t>(bitmap_32_pitch(width)) * static_cast<std::size_t>(height));
    // What FreeImage_Clone carries over for a 32-bit picture besides its pixels.
    FreeImage_SetDotsPerMeterX(clone, FreeImage_GetDotsPerMeterX(source));
    FreeImage_SetDotsPerMeterY(clone, FreeImage_GetDotsPerMeterY(source));
    RGBQUAD background;
    if (FreeImage_HasBackgroundColor(source) && FreeImage_GetBackgroundColor(source, &background))
        FreeImage_SetBackgroundColor(clone, &background);
    if (FIICCPROFILE* icc = FreeImage_GetICCProfile(source); icc && icc->data && icc->size > 0) {
        FreeImage_CreateICCProfile(clone, icc->data, icc->size);
        FreeImage_GetICCProfile(clone)->flags = icc->flags;
    } else if (icc) {
        FreeImage_GetICCProfile(clone)->flags = icc->flags;
    }
    for (int model = FIMD_COMMENTS; model <= FIMD_EXIF_RAW; ++model) {
        FITAG* tag = nullptr;
        FIMETADATA* found = FreeImage_FindFirstMetadata(static_cast<FREE_IMAGE_MDMODEL>(model), source, &tag);
        if (!found)
            continue;
        do
            FreeImage_SetMetadata(static_cast<FREE_IMAGE_MDMODEL>(model), clone, FreeImage_GetTagKey(tag), tag);
        while (FreeImage_FindNextMetadata(found, &tag));
        FreeImage_FindCloseMetadata(found);
    }
    if (FIBITMAP* thumbnail = FreeImage_GetThumbnail(source))
        FreeImage_SetThumbnail(clone, thumbnail);
    return clone;
}

void unload_bitmap(FIBITMAP* bitmap)
{
    if (!bitmap)
        return;
    unsigned char* buffer = nullptr;
    {
        bitmap_buffers& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto found = r.buffers.find(bitmap);
        if (found != r.buffers.end()) {
            buffer = found->second;
            r.buffers.erase(found);
        }
    }
    FreeImage_Unload(bitmap);
    free_block(buffer);
}

} // namespace kiv
