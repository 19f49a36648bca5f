// Saving of image_freeimage: the fast PNG encoder for 4-byte images when asked
// for, FreeImage for everything else (format from the file name, a 24-bit copy
// where the format cannot take the image's depth).
#include "kiv/io/fpng.h"
#include "kiv/io/write_error.h"
#include "kiv/image/image_freeimage.h"
#include <FreeImage.h>
#include <tiffio.h>
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>

namespace kiv {

namespace {

// The tags of a saved file are the metadata tool's to write, as the caller
// asks. FreeImage would write whatever blocks its decoder attached to the
// bitmap: the source's raw EXIF with camera, capture time and position, or a
// broken block the tool then refuses to rewrite. Only the ICC profile stays.
void drop_metadata(FIBITMAP* bitmap)
{
    for (int model = FIMD_COMMENTS; model <= FIMD_EXIF_RAW; ++model)
        FreeImage_SetMetadata(static_cast<FREE_IMAGE_MDMODEL>(model), bitmap, nullptr, nullptr);
    FreeImage_SetThumbnail(bitmap, nullptr);
}

// What FreeImage_GetColorType says of CMYK for 32 bits, without the scan of
// every pixel's alpha it makes to tell RGB from RGBA.
bool is_cmyk(FIBITMAP* bitmap)
{
    const FIICCPROFILE* profile = FreeImage_GetICCProfile(bitmap);
    return profile && (profile->flags & FIICC_COLOR_IS_CMYK) != 0;
}

// FreeImage's own writing of a file ignores a failed close, and some of its
// writers a failed write (on a full disk a JPEG is "saved" empty): the file
// goes through calls of ours, which note the first failure.
struct checked_file {
    FILE* file = nullptr;
    int error = 0;
    // A call failed: the first failure is the cause, as errno tells it.
    void failed()
    {
        if (error == 0)
            error = errno != 0 ? errno : EIO;
    }
};

checked_file& checked(fi_handle handle)
{
    return *static_cast<checked_file*>(handle);
}

unsigned DLL_CALLCONV read_part(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    return unsigned(std::fread(buffer, size, count, checked(handle).file));
}

unsigned DLL_CALLCONV write_part(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    if (size == 0 || count == 0)
        return count;
    checked_file& to = checked(handle);
    errno = 0;
    const std::size_t written = std::fwrite(buffer, size, count, to.file);
    if (written != count)
        to.failed();
    return unsigned(written);
}

// A seek writes what the stream holds back: it may fail as a write does.
int DLL_CALLCONV seek_to(fi_handle handle, long offset, int origin)
{
    checked_file& to = checked(handle);
    errno = 0;
    const int r = std::fseek(to.file, offset, origin);
    if (r != 0)
        to.failed();
    return r;
}

long DLL_CALLCONV tell_at(fi_handle handle)
{
    return std::ftell(checked(handle).file);
}

// libtiff writes its errors to the error stream itself (FreeImage sets no
// handler of its own): while a save holds its libraries' messages, they go
// with FreeImage's; otherwise as before.
TIFFErrorHandler tiff_errors_before = nullptr;

void tiff_error(const char* module, const char* format, va_list arguments)
{
    if (!detail::freeimage_messages_held) {
        if (tiff_errors_before)
            tiff_errors_before(module, format, arguments);
        return;
    }
    char text[1024];
    std::vsnprintf(text, sizeof text, format ? format : "", arguments);
    *detail::freeimage_messages_held += (module && *module ? std::string(module) + ": " : std::string()) + text + ".\n";
}

void route_tiff_errors()
{
    static std::once_flag once;
    std::call_once(once, [] { tiff_errors_before = TIFFSetErrorHandler(tiff_error); });
}

// FreeImage_Save, with every write, the flush and the close checked. What
// the system refused is noted, not said: the caller tells the person, naming
// the file they know (this one may be a hidden one that takes its name later).
// What the libraries said meanwhile is the same failure in their words.
bool save_checked(FREE_IMAGE_FORMAT fif, FIBITMAP* bitmap, const std::string& name, int flags)
{
    checked_file to;
    errno = 0;
    to.file = std::fopen(name.c_str(), "w+b");
    if (!to.file) {
        note_write_error(errno != 0 ? errno : EIO);
        return false;
    }
    route_tiff_errors();
    std::string said;
    detail::freeimage_messages_held = &said;
    FreeImageIO io{read_part, write_part, seek_to, tell_at};
    bool ok = FreeImage_SaveToHandle(fif, bitmap, &io, &to, flags) != FALSE;
    detail::freeimage_messages_held = nullptr;
    errno = 0;
    if (std::fflush(to.file) != 0)
        to.failed();
    errno = 0;
    if (std::ferror(to.file))
        to.failed();
    errno = 0;
    if (std::fclose(to.file) != 0)
        to.failed();
    if (to.error != 0) {
        note_write_error(to.error);
        ok = false;
    } else if (!said.empty()) {
        std::cerr << said << std::flush;
    }
    return ok;
}

} // namespace

int image_freeimage::save_flags(int format, int quality)
{
    switch (format) {
    case FIF_JPEG: return quality == -1 ? (JPEG_SUBSAMPLING_422 | 100) : (JPEG_SUBSAMPLING_422 | std::clamp(quality, 0, 100));
    case FIF_TIFF: return TIFF_LZW;
    case FIF_PNG: {
        const int p = quality == -1 ? 11 : std::clamp(quality, 0, 99);
        return p < 10 ? PNG_Z_NO_COMPRESSION : p / 10;
    }
    default: return 0;
    }
}

// Through the fast encoder a lower quality asks for the smaller, slower output.
unsigned image_freeimage::fpng_save_flags(int quality) { return quality < 50 ? fpng::FPNG_ENCODE_SLOWER : 0u; }

namespace {

fpng::icc_profile_view icc_view(FIICCPROFILE* block)
{
    fpng::icc_profile_view icc;
    if (block && block->data && block->size > 0) {
        icc.data = block->data;
        icc.size = static_cast<size_t>(block->size);
    }
    return icc;
}

} // namespace

bool image_freeimage::fpng_encodable() const
{
    return bitmap_ && width() > 0 && height() > 0 && bytes_per_pixel() == 4;
}

bool image_freeimage::encode_fpng(int quality, unsigned char** png, size_t* size) const
{
    if (!fpng_encodable())
        return false;
    // Rows straight from the bitmap; the encoder exchanges blue and red.
    return fpng::encode_png_rows([this](std::uint32_t y) { return data_row(static_cast<int>(y)); }, true,
                                 static_cast<std::uint32_t>(width()), static_cast<std::uint32_t>(height()), 4,
                                 fpng_save_flags(quality), icc_view(get_icc_profile()), png, size);
}

std::vector<std::vector<unsigned char>> image_freeimage::fpng_heads(int quality) const
{
    if (!fpng_encodable())
        return {};
    return fpng::png_heads(static_cast<std::uint32_t>(width()), static_cast<std::uint32_t>(height()), 4,
                           fpng_save_flags(quality), icc_view(get_icc_profile()));
}

bool image_freeimage::save(const QString& path, int quality, save_libraries library) const
{
    const std::string name = path.toUtf8().toStdString();
    if (!bitmap_ || width() <= 0 || height() <= 0) {
        std::cerr << "Can't save " << name << ". The image is empty." << std::endl;
        return false;
    }

    if (library == save_libraries::fpng && bytes_per_pixel() == 4) {
        std::uint8_t* png = nullptr;
        size_t size = 0;
        bool ok = encode_fpng(quality, &png, &size);
        if (ok) {
            ok = fpng::write_png_file(name.c_str(), png, size);
            std::free(png);
        }
        // A write the system refused is noted for the caller to tell.
        if (!ok && last_write_error() == 0)
            std::cerr << "Can't save " << name << ". Writing the PNG failed." << std::endl;
        return ok;
    }

    const FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(name.c_str());
    if (fif == FIF_UNKNOWN) {
        std::cerr << "Can't save " << name << ". Unknown file type." << std::endl;
        return false;
    }
    const unsigned bpp = FreeImage_GetBPP(bitmap_);
    FIBITMAP* written = bitmap_;
    if (!FreeImage_FIFSupportsExportBPP(fif, static_cast<int>(bpp)) ||
        (fif == FIF_JPEG && bpp == 32 && !is_cmyk(bitmap_))) {
        written = FreeImage_ConvertTo24Bits(bitmap_);
        if (!written) {
            std::cerr << "Can't save " << name << ". The 24-bit copy could not be made." << std::endl;
            return false;
        }
        FIICCPROFILE* block = FreeImage_GetICCProfile(bitmap_);
        if (block && block->data && block->size > 0)
            FreeImage_CreateICCProfile(written, block->data, block->size);
    }

    drop_metadata(written);
    // FreeImage writes scan line 0 as the bottom row; ours is the top row.
    bool ok = FreeImage_FlipVertical(written) != FALSE;
    if (ok) {
        ok = save_checked(fif, written, name, save_flags(fif, quality));
        if (written == bitmap_)
            FreeImage_FlipVertical(written);
    }
    if (written != bitmap_)
        FreeImage_Unload(written);
    return ok;
}

} // namespace kiv
