/*
 * Owns a FreeImage bitmap along with the opened Little CMS profile and the transforms for its
 * colours, and converts between pixel depths and to Qt images. Copying clones the bitmap and
 * reopens the profile, while moving hands the handles over and leaves the source empty.
 * Conversions build a second bitmap and pass it to replace_bitmap, which frees the old one.
 * Replacing, releasing or copy-assigning takes a new serial from a process-wide counter, but
 * pixels written through get or data_row leave the serial as it is.
 */
#include "kiv/image/image_freeimage.h"
#include "kiv/base/assertion.h"
#include "kiv/base/exception.h"
#include "kiv/image/icc.h"
#include "kiv/image/image_unified.h"
#include "kiv/image/pixel_buffers.h"
#include <FreeImage.h>
#include <lcms2.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace kiv {

int image_freeimage::non_d50_profile_fallback = 0;
bool image_freeimage::ignore_non_d50_profile = false;

namespace detail {
// The error handler only raises this flag, so whoever wants to judge one load must clear it
// beforehand on the same thread.
thread_local bool freeimage_input_cut_short = false;
// While this points at a string, messages raised on the same thread are appended there instead of
// going to std::cerr. The string belongs to whoever set the pointer and must outlive it.
thread_local std::string* freeimage_messages_held = nullptr;
}

namespace {

void FreeImageErrorHandler(FREE_IMAGE_FORMAT fif, const char* message)
{
    // libjpeg only warns about a file that stops early and fills the rest grey.
    if (message && std::strstr(message, "Premature end of JPEG file"))
        detail::freeimage_input_cut_short = true;
    const char* format = fif != FIF_UNKNOWN ? FreeImage_GetFormatFromFIF(fif) : nullptr;
    const std::string line = "FreeImage Error (fif=" + std::to_string(static_cast<int>(fif)) +
                             ", format=" + (format ? format : "Unknown") + " Format): '" + (message ? message : "") +
                             "'";
    if (detail::freeimage_messages_held) {
        *detail::freeimage_messages_held += line + '\n';
        return;
    }
    std::cerr << std::endl << line << std::endl;
}

void LCMS2ErrorHandler(cmsContext, cmsUInt32Number code, const char* text)
{
    std::cerr << "LCMS2 Error (" << static_cast<unsigned>(code) << "): " << (text ? text : "") << std::endl;
}

void deinitialise_freeimage() { FreeImage_DeInitialise(); }

// Size must be positive. With size 100, -3 becomes 0 and 100 becomes 99, but with size 0 the index
// 0 would become -1.
int clamp_index(int v, int size) { return v < 0 ? 0 : (v >= size ? size - 1 : v); }

// Pitch-wide copy is only valid when both bitmaps lay their pixels out the
// same way and mean the same colours by them.
bool same_layout(FIBITMAP* a, FIBITMAP* b)
{
    // The masks tell 16-bit 555 bitmaps from 565 ones, which agree in depth and pitch. The pitch
    // has to match because the copy takes the row padding along.
    if (FreeImage_GetImageType(a) != FreeImage_GetImageType(b) || FreeImage_GetBPP(a) != FreeImage_GetBPP(b) ||
        FreeImage_GetWidth(a) != FreeImage_GetWidth(b) || FreeImage_GetHeight(a) != FreeImage_GetHeight(b) ||
        FreeImage_GetPitch(a) != FreeImage_GetPitch(b) || FreeImage_GetRedMask(a) != FreeImage_GetRedMask(b) ||
        FreeImage_GetGreenMask(a) != FreeImage_GetGreenMask(b) ||
        FreeImage_GetBlueMask(a) != FreeImage_GetBlueMask(b) ||
        FreeImage_GetColorsUsed(a) != FreeImage_GetColorsUsed(b))
        return false;
    const unsigned colours = FreeImage_GetColorsUsed(a);
    if (colours == 0)
        return true;
    const RGBQUAD* pa = FreeImage_GetPalette(a);
    const RGBQUAD* pb = FreeImage_GetPalette(b);
    if (!pa || !pb)
        return pa == pb;
    return std::memcmp(pa, pb, colours * sizeof(RGBQUAD)) == 0;
}

FIBITMAP* allocate_32(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    return allocate_bitmap_32(width, height);
}

void fill_32(FIBITMAP* bitmap, pixel_argb value)
{
    if (!bitmap)
        return;
    const int w = static_cast<int>(FreeImage_GetWidth(bitmap));
    const int h = static_cast<int>(FreeImage_GetHeight(bitmap));
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<pixel_argb*>(FreeImage_GetScanLine(bitmap, y));
        std::fill(row, row + w, value);
    }
}

void copy_icc_block(FIBITMAP* from, FIBITMAP* to)
{
    // FreeImage_CreateICCProfile drops the target's old block before copying the data, so a bitmap
    // given as its own source would lose its profile. A null target, as a failed conversion
    // leaves, is ignored.
    if (!from || !to || from == to)
        return;
    FIICCPROFILE* block = FreeImage_GetICCProfile(from);
    if (block && block->data && block->size > 0)
        FreeImage_CreateICCProfile(to, block->data, block->size);
}

} // namespace

void image_freeimage::init()
{
    // The initialiser of a local static runs once, even when several threads create their first
    // image together, so each constructor can call init cheaply.
    static const bool done = [] {
        FreeImage_Initialise(FALSE);
        FreeImage_SetOutputMessage(FreeImageErrorHandler);
        cmsSetLogErrorHandler(LCMS2ErrorHandler);
        std::atexit(deinitialise_freeimage);
        return true;
    }();
    (void)done;
}

std::uint64_t image_freeimage::next_serial()
{
    // Atomic, so images changed on different threads do not draw the same number. The first one
    // handed out is 1.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

image_freeimage::image_freeimage() { init(); }

// The unnamed bool only selects this overload, which sets each pixel to 0.
image_freeimage::image_freeimage(int width, int height, bool)
{
    init();
    bitmap_ = allocate_32(width, height);
    fill_32(bitmap_, 0);
}

image_freeimage::image_freeimage(int width, int height, pixel_w value)
{
    init();
    if (width <= 0 || height <= 0)
        return;
    bitmap_ = FreeImage_Allocate(width, height, 8);
    if (!bitmap_)
        return;
    // Whole scan lines, padding included, so no byte of the bitmap is left unset.
    const unsigned pitch = FreeImage_GetPitch(bitmap_);
    for (int y = 0; y < height; ++y)
        std::memset(FreeImage_GetScanLine(bitmap_, y), value, pitch);
}

image_freeimage::image_freeimage(int width, int height, pixel<1, unsigned char> value)
    : image_freeimage(width, height, static_cast<pixel_w>(value.v[0]))
{
}

image_freeimage::image_freeimage(int width, int height, pixel_argb value)
{
    init();
    bitmap_ = allocate_32(width, height);
    fill_32(bitmap_, value);
}

bool image_freeimage::reset_32_uninitialised(int width, int height)
{
    init();
    // The old bitmap goes before the new one is allocated, so both are not in memory together. The
    // price is that a failed allocation leaves the image empty, with its profile closed too.
    release();
    bitmap_ = allocate_32(width, height);
    return bitmap_ != nullptr;
}

image_freeimage::image_freeimage(const image_freeimage& other)
{
    if (!other.bitmap_)
        return;
    bitmap_ = clone_bitmap(other.bitmap_);
    if (!bitmap_)
        throw std::bad_alloc();
    // Opens the clone's profile and builds the transforms to sRGB.
    set_icc_profile(FreeImage_GetICCProfile(bitmap_));
}

// The raw handles must be nulled in other, or its destructor would free the bitmap and close the
// profile that now belong here. Other also needs a fresh serial, as its old number now stands for
// this image.
image_freeimage::image_freeimage(image_freeimage&& other) noexcept
    : bitmap_(other.bitmap_), serial_(other.serial_), transforms_(std::move(other.transforms_)), transform_(other.transform_),
      transform_reverse_(other.transform_reverse_), profile_(other.profile_), transform_key_(other.transform_key_)
{
    other.bitmap_ = nullptr;
    other.serial_ = next_serial();
    other.transform_ = nullptr;
    other.transform_reverse_ = nullptr;
    other.profile_ = nullptr;
    other.transform_key_ = 0;
}

image_freeimage& image_freeimage::operator=(const image_freeimage& other) &
{
    if (this == &other)
        return *this;
    if (!other.bitmap_) {
        release();
        return *this;
    }
    // With equal layouts the existing buffer is overwritten, which saves an allocation and keeps
    // row pointers valid. Height times pitch includes the padding: an 8-bit image 5 wide and 3
    // high has 8-byte rows, so 24 bytes are copied.
    if (bitmap_ && same_layout(bitmap_, other.bitmap_)) {
        const size_t bytes = static_cast<size_t>(FreeImage_GetHeight(bitmap_)) * FreeImage_GetPitch(bitmap_);
        std::memcpy(FreeImage_GetBits(bitmap_), FreeImage_GetBits(other.bitmap_), bytes);
    } else {
        // Cloned before the old bitmap is unloaded, so a failed allocation throws with this image
        // unchanged.
        FIBITMAP* clone = clone_bitmap(other.bitmap_);
        if (!clone)
            throw std::bad_alloc();
        unload_bitmap(bitmap_);
        bitmap_ = clone;
    }
    // Needed after an in-place copy too, since the pixels are new although the bitmap pointer is
    // not.
    serial_ = next_serial();
    copy_impl_details(other);
    return *this;
}

image_freeimage& image_freeimage::operator=(image_freeimage&& other) & noexcept
{
    if (this == &other)
        return *this;
    // After this the image holds no bitmap or profile, so the swaps leave other empty, with the
    // serial that release has just taken.
    release();
    std::swap(bitmap_, other.bitmap_);
    std::swap(serial_, other.serial_);
    std::swap(transforms_, other.transforms_);
    std::swap(transform_, other.transform_);
    std::swap(transform_reverse_, other.transform_reverse_);
    std::swap(profile_, other.profile_);
    std::swap(transform_key_, other.transform_key_);
    return *this;
}

image_freeimage::~image_freeimage() { release(); }

void image_freeimage::release() noexcept
{
    unload_bitmap(bitmap_);
    bitmap_ = nullptr;
    serial_ = next_serial();
    // The profile may be closed ahead of the transforms, because a Little CMS transform no longer
    // needs its profiles once it is made.
    close_profile();
    destroy_transforms();
}

void image_freeimage::close_profile() noexcept
{
    if (profile_)
        cmsCloseProfile(profile_);
    profile_ = nullptr;
}

// Takes ownership of the replacement. Null, the result of a failed conversion, keeps the present
// bitmap, so a caller notices the failure only by the unchanged depth. The opened profile and the
// transforms are not touched.
void image_freeimage::replace_bitmap(FIBITMAP* replacement)
{
    if (!replacement || replacement == bitmap_)
        return;
    unload_bitmap(bitmap_);
    bitmap_ = replacement;
    serial_ = next_serial();
}

void image_freeimage::copy_impl_details(const image_freeimage& other)
{
    if (this == &other)
        return;
    // Hands over the ICC block rather than the opened handle, because each image closes its own
    // profile_.
    set_icc_profile(other.bitmap_ ? FreeImage_GetICCProfile(other.bitmap_) : static_cast<FIICCPROFILE*>(nullptr));
}

int image_freeimage::width() const { return bitmap_ ? static_cast<int>(FreeImage_GetWidth(bitmap_)) : 0; }
int image_freeimage::height() const { return bitmap_ ? static_cast<int>(FreeImage_GetHeight(bitmap_)) : 0; }
int image_freeimage::bits_per_pixel() const { return bitmap_ ? static_cast<int>(FreeImage_GetBPP(bitmap_)) : 0; }
// Rounds down to whole bytes, so 1-bit and 4-bit bitmaps give 0, and so does size() for them.
int image_freeimage::bytes_per_pixel() const { return bits_per_pixel() / 8; }

unsigned char* image_freeimage::data_row(int y) const
{
    // The row number is passed on unchecked; get and get_w8 clamp theirs before coming here.
    return bitmap_ ? FreeImage_GetScanLine(bitmap_, y) : nullptr;
}
unsigned char* image_freeimage::data() const { return data_row(0); }
unsigned char* image_freeimage::data_ptr() const { return data_row(0); }
int image_freeimage::bytes_per_line() const { return bitmap_ ? static_cast<int>(FreeImage_GetPitch(bitmap_)) : 0; }

int image_freeimage::number_of_bitplanes() const
{
    const BITMAPINFOHEADER* header = bitmap_ ? FreeImage_GetInfoHeader(bitmap_) : nullptr;
    return header ? header->biPlanes : 0;
}

std::int64_t image_freeimage::size() const
{
    // Counts pixel bytes without row padding: 15 for an 8-bit image of 5 by 3. The first factor is
    // widened so that the product is formed in 64 bits.
    return static_cast<std::int64_t>(width()) * height() * bytes_per_pixel();
}

pixel_argb& image_freeimage::get(int x, int y)
{
    const int bpp_ = bytes_per_pixel();
    KIV_ASSERT(bpp_==4);
    // Coordinates outside the image give the nearest edge pixel, so filters can read past a
    // border. There must be a bitmap, since an empty image has no row to index.
    return reinterpret_cast<pixel_argb*>(data_row(clamp_index(y, height())))[clamp_index(x, width())];
}

const pixel_argb& image_freeimage::get(int x, int y) const
{
    return const_cast<image_freeimage*>(this)->get(x, y);
}

pixel_w* image_freeimage::get_w8(int x, int y) const
{
    const int bpp_ = bytes_per_pixel();
    KIV_ASSERT(bpp_==1);
    return data_row(clamp_index(y, height())) + clamp_index(x, width());
}

// False for 1-bit and 4-bit bitmaps as well as for no bitmap, because their pixels do not fill
// whole bytes.
image_freeimage::operator bool() const { return bitmap_ && FreeImage_GetBPP(bitmap_) > 7; }

void image_freeimage::set_bytes_per_pixel(int n)
{
    if (!bitmap_)
        return;
    FIBITMAP* converted = nullptr;
    switch (n) {
    case 1: converted = FreeImage_ConvertTo8Bits(bitmap_); break;
    case 2: converted = FreeImage_ConvertToUINT16(bitmap_); break;
    case 3: converted = FreeImage_ConvertTo24Bits(bitmap_); break;
    case 4: converted = FreeImage_ConvertTo32Bits(bitmap_); break;
    case 6: converted = FreeImage_ConvertToRGB16(bitmap_); break;
    case 8: converted = FreeImage_ConvertToRGBA16(bitmap_); break;
    default: return;
    }
    // The ICC block is dropped from the new bitmap here, whereas convert_to_32_bits and
    // convert_to_64_bits carry it over.
    if (converted && converted != bitmap_)
        FreeImage_DestroyICCProfile(converted);
    replace_bitmap(converted);
}

void image_freeimage::convert_to_8_bits()
{
    if (!bitmap_ || FreeImage_GetBPP(bitmap_) < 16)
        return;
    const int bpp = bytes_per_pixel();
    KIV_ASSERT(bpp==4||bpp==8);
    const int w = width();
    const int h = height();
    FIBITMAP* grey = FreeImage_Allocate(w, h, 8);
    if (!grey)
        throw std::bad_alloc();
    for (int y = 0; y < h; ++y) {
        unsigned char* out = FreeImage_GetScanLine(grey, y);
        const unsigned char* in = FreeImage_GetScanLine(bitmap_, y);
        if (bpp == 4) {
            // A plain mean of the three colours, with the fourth byte ignored: 10, 20 and 40 give
            // 70 / 3 = 23.
            for (int x = 0; x < w; ++x, in += 4)
                out[x] = static_cast<unsigned char>((in[0] + in[1] + in[2]) / 3);
        } else {
            const auto* in16 = reinterpret_cast<const std::uint16_t*>(in);
            // Dividing by 768 takes the mean of three and scales 16 bits to 8 in one step: full
            // white is 196605 / 768, which truncates to 255.
            for (int x = 0; x < w; ++x, in16 += 4)
                out[x] = static_cast<unsigned char>((in16[0] + in16[1] + in16[2]) / 768);
        }
    }
    replace_bitmap(grey);
}

void image_freeimage::convert_to_32_bits()
{
    if (!bitmap_ || bytes_per_pixel() == 4)
        return;
    FIBITMAP* converted = FreeImage_ConvertTo32Bits(bitmap_);
    // Has to come before replace_bitmap, which frees the bitmap that holds the block.
    copy_icc_block(bitmap_, converted);
    replace_bitmap(converted);
}

void image_freeimage::convert_to_64_bits()
{
    if (!bitmap_ || bytes_per_pixel() == 8)
        return;
    FIBITMAP* converted = FreeImage_ConvertToRGBA16(bitmap_);
    copy_icc_block(bitmap_, converted);
    replace_bitmap(converted);
}

image_access_argb32 image_freeimage::to_image_access_argb32() const
{
    if (width() == 0 || height() == 0)
        return {};
    KIV_ASSERT(bytes_per_pixel()==4);
    // Points into the bitmap itself, so it must not be used once the bitmap is replaced or
    // released. The pixels are writable even though this method is const.
    return {reinterpret_cast<pixel_argb*>(data_row(0)), width() * bytes_per_pixel() / 4, height(), 0};
}

image_access_w8 image_freeimage::to_image_access_w8() const
{
    if (width() == 0 || height() == 0)
        return {};
    KIV_ASSERT(bytes_per_pixel()==1);
    return {data_row(0), width() * bytes_per_pixel(), height(), 0};
}

image_unified<image_crossbreed> image_freeimage::to_crossbreed() const
{
    const image_freeimage* source = this;
    // Declared outside the branch so that source can still point at it during the row copy.
    image_freeimage converted;
    if (bitmap_ && bytes_per_pixel() != 4) {
        // Converts a copy, so this image keeps its own depth.
        converted = *this;
        converted.convert_to_32_bits();
        // A refused conversion leaves the old bitmap in place, so the depth is what shows whether
        // it worked.
        if (converted.bytes_per_pixel() != 4)
            throw kiv::exception("ERROR: unsupported image conversion.");
        source = &converted;
    }
    const int w = source->width();
    const int h = source->height();
    image_unified<image_crossbreed> result(w, h, pixel_argb(0xFFFFFFFFu));
    if (w > 0 && h > 0 && !result.isNull()) {
        const size_t row_bytes = static_cast<size_t>(w) * 4;
        // Copied row by row because the two images may pad their rows differently.
        for (int y = 0; y < h; ++y)
            std::memcpy(result.scanLine(y), source->data_row(y), row_bytes);
    }
    return result;
}

} // namespace kiv
