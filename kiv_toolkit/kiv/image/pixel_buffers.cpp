/*
 * Supplies, recycles and frees the pixel memory of large images, whether a QImage or a FreeImage
 * bitmap sits on top. Requests below the threshold go to malloc, Qt or FreeImage; larger ones take
 * an idle buffer of the same rounded size or a new scratch block. A large buffer finds its way
 * back through the QImage's cleanup function or through a registry keyed by bitmap pointer, which
 * unload_bitmap consults. Bitmaps made here must therefore end in unload_bitmap, since
 * FreeImage_Unload alone would leave their entry and buffer behind. The idle store and the
 * registry have a mutex each, and neither is held while the other is taken.
 */
#include "kiv/image/pixel_buffers.h"
#include "kiv/base/scratch_block.h"
#include "kiv/base/system_memory.h"
#include <FreeImage.h>
#include <QColorSpace>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace kiv {

namespace {

// The threshold itself counts as big: 1024 x 1024 pixels of 4 bytes are exactly 4 MiB and take the
// huge-page path.
bool is_big(std::size_t bytes) { return bytes >= big_pixel_buffer_bytes; }

// Buffers given back are kept for the next image of the same size (a refresh
// target, a saved picture, the next photo of a batch) while memory allows:
// a kept buffer needs no page faults at all.
constexpr std::size_t huge_page = std::size_t(2) << 20;
// A save or a refresh goes through buffers of a few sizes (the picture, the
// colour table, the encoder's rows): the kept ones together stay below this.
constexpr std::size_t max_idle_bytes = std::size_t(512) << 20;

// Rounds up to whole 2 MiB pages: 6000 x 4000 x 4 = 96,000,000 bytes become 46 pages, 96,468,992
// bytes. Rounding a rounded size changes nothing, so pictures of slightly different sizes can
// share a kept buffer.
std::size_t rounded(std::size_t bytes) { return (bytes + huge_page - 1) / huge_page * huge_page; }

struct idle_buffer {
    unsigned char* data;
    // The rounded size for entries of the idle store, the requested size inside a bitmap_buffer;
    // give_back_buffer rounds again, so both work.
    std::size_t bytes;
};

struct idle_buffers {
    std::mutex mutex;
    std::vector<idle_buffer> idle; // oldest first
};

idle_buffers& idle_store()
{
    static idle_buffers* s = new idle_buffers; // never destroyed: images may be freed during exit
    return *s;
}

// With 16 GiB of physical memory, at least 4 GiB must be available, and at exactly 4 GiB a buffer
// of up to 1 GiB may be kept. A physical size of 0 means nothing is kept.
bool room_to_keep(std::size_t bytes)
{
    const system_memory memory;
    return memory.physical > 0 && memory.available >= memory.physical / 4 && memory.available / 4 >= bytes;
}

// A buffer of at least `bytes` in huge pages; null when the memory is not there.
unsigned char* take_buffer(std::size_t bytes)
{
    const std::size_t size = rounded(bytes);
    {
        idle_buffers& s = idle_store();
        std::lock_guard<std::mutex> lock(s.mutex);
        // Only an exact match of the rounded size is taken, never a larger buffer. The entry is
        // erased under the lock, so two threads cannot get the same one; its bytes still hold the
        // previous picture.
        for (auto it = s.idle.begin(); it != s.idle.end(); ++it)
            if (it->bytes == size) {
                unsigned char* data = it->data;
                s.idle.erase(it);
                return data;
            }
    }
    try {
        // Ownership leaves the block here as a raw pointer that is later passed to std::free, so
        // the block has to come from a matching allocator.
        return allocate_scratch_block(size).release();
    } catch (const std::bad_alloc&) {
        release_idle_pixel_buffers(); // what is idle goes, then one more try
    }
    try {
        return allocate_scratch_block(size).release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void give_back_buffer(unsigned char* data, std::size_t bytes)
{
    if (!data)
        return;
    // Must round as take_buffer does, or the kept buffer would never match a later request.
    const std::size_t size = rounded(bytes);
    // When memory is short, this buffer and all idle ones go. It happens before the store is
    // locked, because release_idle_pixel_buffers locks the same non-recursive mutex.
    if (!room_to_keep(size)) {
        std::free(data);
        release_idle_pixel_buffers();
        return;
    }
    // Kept, such a buffer would push out every other one and then itself, so it is freed at once
    // and the store stays as it was.
    if (size > max_idle_bytes) {
        std::free(data);
        return;
    }
    // Collected under the lock but freed after it, so other threads do not wait for the frees.
    std::vector<unsigned char*> surplus;
    {
        idle_buffers& s = idle_store();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.idle.push_back({data, size});
        std::size_t total = 0;
        for (const idle_buffer& b : s.idle)
            total += b.bytes;
        // Five buffers of 92 MiB make 460 MiB and stay; a sixth makes 552 MiB, so the oldest goes.
        // The one just added is last and fits the limit alone, so it survives.
        while (total > max_idle_bytes) { // the oldest go first
            total -= s.idle.front().bytes;
            surplus.push_back(s.idle.front().data);
            s.idle.erase(s.idle.begin());
        }
    }
    for (unsigned char* p : surplus)
        std::free(p);
}

// The cleanup of a QImage over a buffer of ours.
struct qimage_buffer {
    unsigned char* data;
    std::size_t bytes;
};
// Qt calls this once, when the last QImage sharing the buffer goes. The heap record is deleted
// here too.
void give_back_qimage_buffer(void* info)
{
    auto* buffer = static_cast<qimage_buffer*>(info);
    give_back_buffer(buffer->data, buffer->bytes);
    delete buffer;
}

// Buffers of the bitmaps made here, freed when their bitmap is unloaded
// (FreeImage leaves a bitmap's external buffer alone): one of ours, or one
// whose owner is told.
struct bitmap_buffer {
    idle_buffer own;
    // Empty for buffers of our own; set only by wrap_bitmap, where own.data is null instead.
    std::function<void()> release;
};

struct bitmap_buffers {
    std::mutex mutex;
    std::unordered_map<FIBITMAP*, bitmap_buffer> buffers;
};

bitmap_buffers& registry()
{
    static bitmap_buffers* r = new bitmap_buffers; // never destroyed: bitmaps may be unloaded during exit
    return *r;
}

// Rows of 4-byte pixels are already multiples of 4 bytes, so they need no padding.
unsigned bitmap_32_pitch(int width) { return static_cast<unsigned>(width) * 4u; }

// A QImage over foreign memory may have longer rows; a single memcpy into a packed image is right
// only without such gaps.
bool packed_32(const QImage& image)
{
    return image.depth() == 32 && image.bytesPerLine() == static_cast<qsizetype>(image.width()) * 4;
}

} // namespace

// Texts are added or overwritten, never removed, so a target that already has texts of its own
// keeps those the source lacks.
void copy_qimage_properties(const QImage& from, QImage& to)
{
    to.setDotsPerMeterX(from.dotsPerMeterX());
    to.setDotsPerMeterY(from.dotsPerMeterY());
    to.setOffset(from.offset());
    to.setDevicePixelRatio(from.devicePixelRatio());
    to.setColorSpace(from.colorSpace());
    for (const QString& key : from.textKeys())
        to.setText(key, from.text(key));
}

QImage make_argb32_qimage(int width, int height)
{
    if (width <= 0 || height <= 0)
        return QImage();
    // Widened before multiplying, as the product of two ints could overflow for large pictures.
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
    if (!is_big(bytes) || static_cast<std::size_t>(width) * 4u > static_cast<std::size_t>(INT32_MAX))
        return QImage(width, height, QImage::Format_ARGB32);
    unsigned char* data = take_buffer(bytes);
    if (!data)
        return QImage();
    auto* info = new qimage_buffer{data, bytes};
    QImage image(data, width, height, static_cast<qsizetype>(width) * 4, QImage::Format_ARGB32,
                 give_back_qimage_buffer, info);
    // A null image has not taken over the buffer and will not run the cleanup, so it is run by
    // hand.
    if (image.isNull())
        give_back_qimage_buffer(info);
    return image;
}

QImage copy_qimage(const QImage& source)
{
    if (source.isNull())
        return QImage();
    // Other formats, padded rows and small pictures are left to Qt, which also copies colour
    // tables.
    if (source.format() != QImage::Format_ARGB32 || !packed_32(source) ||
        !is_big(static_cast<std::size_t>(source.sizeInBytes())))
        return source.copy();
    QImage copy = make_argb32_qimage(source.width(), source.height());
    if (copy.isNull())
        return copy;
    std::memcpy(copy.bits(), source.constBits(), static_cast<std::size_t>(source.sizeInBytes()));
    copy_qimage_properties(source, copy);
    return copy;
}

bool copy_qimage_in_place(QImage& target, const QImage& source)
{
    // isDetached matters because bits() on a shared image would first move it to a new buffer.
    // Images with a colour table are refused since copy_qimage_properties does not carry one, and
    // equal row lengths make the single memcpy valid.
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
    copy_qimage_properties(source, target);
    return true;
}

FIBITMAP* allocate_bitmap(int type, int width, int height, int bpp, unsigned red_mask, unsigned green_mask,
                          unsigned blue_mask)
{
    if (width <= 0 || height <= 0 || bpp <= 0)
        return nullptr;
    // Rows are padded to 32 bits: 1001 pixels at 24 bpp are 24,024 bits, which gives 751 words or
    // 3004 bytes.
    const std::size_t pitch = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bpp) + 31) / 32 * 4;
    const std::size_t bytes = pitch * static_cast<std::size_t>(height);
    if (!is_big(bytes) || pitch > static_cast<std::size_t>(INT32_MAX))
        return FreeImage_AllocateT(static_cast<FREE_IMAGE_TYPE>(type), width, height, bpp, red_mask, green_mask,
                                   blue_mask);
    unsigned char* data = take_buffer(bytes);
    if (!data)
        return nullptr;
    // The first FALSE makes FreeImage use the buffer in place instead of copying it; the last
    // means the bottom row comes first.
    FIBITMAP* bitmap =
        FreeImage_ConvertFromRawBitsEx(FALSE, data, static_cast<FREE_IMAGE_TYPE>(type), width, height,
                                       static_cast<int>(pitch), static_cast<unsigned>(bpp), red_mask, green_mask,
                                       blue_mask, FALSE);
    // Code that fills the bitmap relies on FreeImage's row length being the one the buffer was
    // sized for. On failure the bitmap goes before the buffer it points into.
    if (!bitmap || FreeImage_GetPitch(bitmap) != pitch) {
        if (bitmap)
            FreeImage_Unload(bitmap);
        give_back_buffer(data, bytes);
        return nullptr;
    }
    bitmap_buffers& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.buffers.emplace(bitmap, bitmap_buffer{idle_buffer{data, bytes}, {}});
    return bitmap;
}

FIBITMAP* allocate_bitmap_32(int width, int height)
{
    return allocate_bitmap(FIT_BITMAP, width, height, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
}

FIBITMAP* wrap_bitmap(int type, int width, int height, int bpp, unsigned char* bits, std::size_t pitch,
                      std::function<void()> release)
{
    FIBITMAP* bitmap = nullptr;
    if (width > 0 && height > 0 && bpp > 0 && bits && pitch <= static_cast<std::size_t>(INT32_MAX))
        bitmap = FreeImage_ConvertFromRawBitsEx(FALSE, bits, static_cast<FREE_IMAGE_TYPE>(type), width, height,
                                                static_cast<int>(pitch), static_cast<unsigned>(bpp), 0, 0, 0, FALSE);
    // Every failure, bad arguments included, ends here and runs release, so a caller that gets
    // null must not free the pixels again.
    if (!bitmap || FreeImage_GetPitch(bitmap) != pitch) {
        if (bitmap)
            FreeImage_Unload(bitmap);
        if (release)
            release();
        return nullptr;
    }
    bitmap_buffers& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The null buffer turns give_back_buffer into a no-op at unload, leaving only release to deal
    // with the pixels.
    r.buffers.emplace(bitmap, bitmap_buffer{idle_buffer{nullptr, 0}, std::move(release)});
    return bitmap;
}

FIBITMAP* clone_bitmap(FIBITMAP* source)
{
    if (!source)
        return nullptr;
    const int width = static_cast<int>(FreeImage_GetWidth(source));
    const int height = static_cast<int>(FreeImage_GetHeight(source));
    // The fast path needs pixels and unpadded 32-bit rows; a header-only bitmap, for one, has no
    // bits to copy and goes to FreeImage_Clone.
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
    // The flags can mark CMYK colour even without profile data, so both branches copy them.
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
        // The search has already delivered the first tag, hence the test at the end.
        // FreeImage_SetMetadata stores a copy, so the source keeps its tags.
        do
            FreeImage_SetMetadata(static_cast<FREE_IMAGE_MDMODEL>(model), clone, FreeImage_GetTagKey(tag), tag);
        while (FreeImage_FindNextMetadata(found, &tag));
        FreeImage_FindCloseMetadata(found);
    }
    if (FIBITMAP* thumbnail = FreeImage_GetThumbnail(source))
        FreeImage_SetThumbnail(clone, thumbnail);
    return clone;
}

unsigned char* take_pixel_buffer(std::size_t bytes)
{
    // malloc(0) may return null, which a caller would take for lack of memory, so one byte is
    // requested.
    if (!is_big(bytes))
        return static_cast<unsigned char*>(std::malloc(bytes == 0 ? 1 : bytes));
    return take_buffer(bytes);
}

// The size must be the one requested: it picks the branch and decides under which size a large
// buffer is kept.
void give_back_pixel_buffer(unsigned char* data, std::size_t bytes)
{
    if (!is_big(bytes))
        std::free(data);
    else
        give_back_buffer(data, bytes);
}

void release_idle_pixel_buffers()
{
    std::vector<idle_buffer> idle;
    {
        idle_buffers& s = idle_store();
        std::lock_guard<std::mutex> lock(s.mutex);
        // Emptying the store by a swap keeps the lock short; the frees follow outside it.
        idle.swap(s.idle);
    }
    for (const idle_buffer& b : idle)
        std::free(b.data);
}

void unload_bitmap(FIBITMAP* bitmap)
{
    if (!bitmap)
        return;
    // Stays empty for a bitmap that is not in the registry, so one allocated by FreeImage itself
    // is just unloaded.
    bitmap_buffer buffer{idle_buffer{nullptr, 0}, {}};
    {
        bitmap_buffers& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto found = r.buffers.find(bitmap);
        if (found != r.buffers.end()) {
            buffer = std::move(found->second);
            // The entry goes before the bitmap does: once unloaded, its address may be reused by a
            // new bitmap that another thread registers.
            r.buffers.erase(found);
        }
    }
    // The bitmap goes first, while the pixels it points to still exist. Release runs outside the
    // lock, so it may unload other bitmaps.
    FreeImage_Unload(bitmap);
    give_back_buffer(buffer.own.data, buffer.own.bytes);
    if (buffer.release)
        buffer.release();
}

} // namespace kiv
