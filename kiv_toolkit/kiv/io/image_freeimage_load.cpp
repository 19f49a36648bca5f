// Loading of image_freeimage: decoding through FreeImage (camera RAW through
// LibRaw), depth normalisation to 32 or 64 bits per pixel, and the colour
// profile: embedded, guessed from EXIF tags or sRGB, with pixels of profiles
// not based on D50 converted to the fallback profile.
#include "kiv/base/assertion.h"
#include "kiv/base/regular_file.h"
#include "kiv/image/icc.h"
#include "kiv/image/image_freeimage.h"
#include "kiv/image/pixel_buffers.h"
#include "kiv/io/isolated_decode.h"
#include "kiv/io/load_refusal.h"
#include "kiv/io/photo_decode.h"
#include "kiv/parallel/image_threaded_process.h"
#include "kiv/base/load_reasons.h"
#include <FreeImage.h>
#include <QFileInfo>
#include <unistd.h>
#include <lcms2.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace kiv {

namespace {

bool accepted_depth(int bits)
{
    switch (bits) {
    case 8: case 16: case 24: case 32: case 48: case 64: case 96: case 128: return true;
    default: return false;
    }
}

std::uint16_t float_to_16(float v)
{
    // trunc(v * 65535) limited to 0..65535; NaN counts as 0.
    const float scaled = v * 65535.0f;
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 65535.0f)
        return 65535;
    return static_cast<std::uint16_t>(scaled);
}

// Floating-point RGB(A) to 16-bit RGBA, channel for channel.
FIBITMAP* float_to_rgba16(FIBITMAP* source)
{
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(source);
    const int w = static_cast<int>(FreeImage_GetWidth(source));
    const int h = static_cast<int>(FreeImage_GetHeight(source));
    FIBITMAP* result = FreeImage_AllocateT(FIT_RGBA16, w, h);
    if (!result)
        return nullptr;
    for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<FIRGBA16*>(FreeImage_GetScanLine(result, y));
        if (type == FIT_RGBAF) {
            const auto* in = reinterpret_cast<const FIRGBAF*>(FreeImage_GetScanLine(source, y));
            for (int x = 0; x < w; ++x)
                out[x] = {float_to_16(in[x].red), float_to_16(in[x].green), float_to_16(in[x].blue),
                          float_to_16(in[x].alpha)};
        } else {
            const auto* in = reinterpret_cast<const FIRGBF*>(FreeImage_GetScanLine(source, y));
            for (int x = 0; x < w; ++x)
                out[x] = {float_to_16(in[x].red), float_to_16(in[x].green), float_to_16(in[x].blue), 65535};
        }
    }
    return result;
}

std::uint16_t grey_to_16(std::uint16_t v) { return v; }
std::uint16_t grey_to_16(std::uint32_t v) { return static_cast<std::uint16_t>(v >> 16); }
std::uint16_t grey_to_16(float v) { return float_to_16(v); }
std::uint16_t grey_to_16(double v) { return float_to_16(static_cast<float>(v)); }

// Grey of 16 or 32 bits, or floating-point grey from 0 to 1, to 8-bit BGRA
// by its full range (as 16 bits, then v / 257, rounded): the picture keeps
// the brightness it was shot with, not stretched to its own darkest and
// brightest values, and float grey reads as float RGB does.
template <typename T>
FIBITMAP* grey_to_32(FIBITMAP* source)
{
    const int w = static_cast<int>(FreeImage_GetWidth(source));
    const int h = static_cast<int>(FreeImage_GetHeight(source));
    FIBITMAP* result = FreeImage_Allocate(w, h, 32);
    if (!result)
        return nullptr;
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const T*>(FreeImage_GetScanLine(source, y));
        BYTE* out = FreeImage_GetScanLine(result, y);
        for (int x = 0; x < w; ++x, out += 4) {
            const BYTE v = static_cast<BYTE>((grey_to_16(in[x]) + 128u) / 257u);
            out[FI_RGBA_BLUE] = v;
            out[FI_RGBA_GREEN] = v;
            out[FI_RGBA_RED] = v;
            out[FI_RGBA_ALPHA] = 255;
        }
    }
    return result;
}

// 48-bit RGB16 to 64-bit RGBA16 with alpha 65535, as FreeImage_ConvertToRGBA16
// makes it (resolution kept), on all workers into a buffer in huge pages;
// with upside_down also turned top to bottom, as FreeImage_FlipVertical turns
// it. FreeImage's own conversion of a 24 MP picture takes longer than the
// decode: one thread, and a new bitmap cleared page by page.
FIBITMAP* rgb16_to_rgba16(FIBITMAP* source, bool upside_down)
{
    const int w = static_cast<int>(FreeImage_GetWidth(source));
    const int h = static_cast<int>(FreeImage_GetHeight(source));
    FIBITMAP* result = allocate_bitmap(FIT_RGBA16, w, h, 64);
    if (!result)
        return nullptr;
    const std::size_t pitch = FreeImage_GetPitch(result);
    const std::size_t line = static_cast<std::size_t>(w) * 8;
    image_threaded_process(QRect(0, 0, 1, h), [&](QRect band) {
        for (int y = band.top(); y <= band.bottom(); ++y) {
            const auto* in = reinterpret_cast<const FIRGB16*>(FreeImage_GetScanLine(source, upside_down ? h - 1 - y : y));
            BYTE* row = FreeImage_GetScanLine(result, y);
            auto* out = reinterpret_cast<FIRGBA16*>(row);
            for (int x = 0; x < w; ++x)
                out[x] = {in[x].red, in[x].green, in[x].blue, 65535};
            std::memset(row + line, 0, pitch - line);
        }
    });
    FreeImage_SetDotsPerMeterX(result, FreeImage_GetDotsPerMeterX(source));
    FreeImage_SetDotsPerMeterY(result, FreeImage_GetDotsPerMeterY(source));
    return result;
}

// 32 bits for ordinary and grey pictures, 64 for high-bit-depth colour.
// Sets keep for layouts that stay as decoded (already RGBA16, and signed or
// complex samples, which are then refused); returns null when a needed
// conversion failed. upside_down: the
// rows of an RGB16 bitmap are still bottom first (turned while converted).
FIBITMAP* normalise_depth(FIBITMAP* bitmap, bool& keep, bool upside_down)
{
    keep = false;
    switch (FreeImage_GetImageType(bitmap)) {
    case FIT_BITMAP:
        if (FreeImage_GetBPP(bitmap) == 32) {
            keep = true;
            return bitmap;
        }
        return FreeImage_ConvertTo32Bits(bitmap);
    case FIT_UINT16: return grey_to_32<std::uint16_t>(bitmap);
    case FIT_UINT32: return grey_to_32<std::uint32_t>(bitmap);
    case FIT_FLOAT: return grey_to_32<float>(bitmap);
    case FIT_DOUBLE: return grey_to_32<double>(bitmap);
    case FIT_RGB16: return rgb16_to_rgba16(bitmap, upside_down);
    case FIT_RGBF:
    case FIT_RGBAF: return float_to_rgba16(bitmap);
    default: keep = true; return bitmap;
    }
}

// The transforms handle 8-bit BGRA and 16-bit RGBA only.
bool transformable(FIBITMAP* bitmap)
{
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap);
    return (type == FIT_BITMAP && FreeImage_GetBPP(bitmap) == 32) || type == FIT_RGBA16;
}

} // namespace

image_freeimage::image_freeimage(const QString& path, bool, const exif_tag_map& tags)
{
    init();
    load(path, tags);
}

image_freeimage::image_freeimage(const std::string& path)
{
    init();
    load(QString::fromStdString(path), exif_tag_map());
}

image_freeimage::image_freeimage(const char* path)
{
    init();
    load(QString::fromLatin1(path ? path : ""), exif_tag_map());
}

void image_freeimage::load(const QString& path, const exif_tag_map& tags)
{
    init();
    QByteArray bytes;
    std::string why;
    const auto refuse = [&] {
        if (!why.empty() && QFileInfo::exists(path)) // a missing file is the caller's to report
            tell_load_refusal(path, why);
        release();
    };
    // A device, a pipe or a file too large for one byte array is refused
    // before it is read; a failed read is unreadable, not a shorter picture.
    if (path.startsWith(QLatin1Char(':'))) {
        if (!read_regular_file(path, max_picture_file_bytes, bytes, why) || bytes.isEmpty())
            return refuse();
        return load_bytes(bytes, path, tags);
    }
    std::int64_t size = 0;
    const int fd = open_regular_file(path, max_picture_file_bytes, size, why);
    if (fd < 0 || size == 0) {
        if (fd >= 0)
            ::close(fd);
        return refuse();
    }
    // JPEG and PNG are decoded here from the bytes; any other file goes to the
    // isolated decoder as it is, without being read into memory first.
    unsigned char head[8] = {};
    const bool whole_head = ::pread(fd, head, sizeof head, 0) == ssize_t(sizeof head);
    if (!whole_head || is_jpeg_data(head, sizeof head) || is_png_data(head, sizeof head)) {
        ::close(fd);
        if (!read_regular_file(path, max_picture_file_bytes, bytes, why) || bytes.isEmpty())
            return refuse();
        return load_bytes(bytes, path, tags);
    }
    release();
    FIBITMAP* decoded = nullptr;
    std::string error;
    const photo_decode_status status = decode_isolated_file(fd, size, path, decoded, error);
    ::close(fd);
    if (status != photo_decode_status::decoded) {
        if (!error.empty())
            tell_load_refusal(path, error);
        return;
    }
    take_decoded(decoded, false, path, tags);
}

void image_freeimage::loadFromData(const QByteArray& bytes, const exif_tag_map& tags)
{
    init();
    load_bytes(bytes, QString(), tags);
}

void image_freeimage::load_bytes(const QByteArray& bytes, const QString& path, const exif_tag_map& tags)
{
    // Whatever happens below, nothing of the previous picture survives: an
    // image that failed to load holds no stale profile or transforms.
    release();
    if (bytes.isEmpty())
        return;

    // JPEG and PNG in this process (their decoders are fuzzed upstream and
    // write the rows top first); everything else in the isolated decoder.
    FIBITMAP* decoded = nullptr;
    std::string error;
    const void* data = bytes.constData();
    const size_t size = static_cast<size_t>(bytes.size());
    photo_decode_status status = photo_decode_status::not_handled;
    bool stray_bytes = false;
    if (is_jpeg_data(data, size))
        status = decode_jpeg(data, size, decoded, error, &stray_bytes);
    else if (is_png_data(data, size))
        status = decode_png(data, size, decoded, error);
    const bool top_row_first = status != photo_decode_status::not_handled;
    if (status == photo_decode_status::not_handled)
        status = decode_isolated(bytes, path, decoded, error);
    if (status != photo_decode_status::decoded) {
        // A photo still being written, or damaged: never pass off its
        // remainder as the picture.
        if (!error.empty())
            tell_load_refusal(path, error);
        return;
    }
    // Shown as every reader shows it (a padded file's picture), and said.
    if (stray_bytes)
        tell_stray_bytes(path);
    take_decoded(decoded, top_row_first, path, tags);
}

void image_freeimage::take_decoded(FIBITMAP* decoded, bool top_row_first, const QString& path,
                                   const exif_tag_map& tags)
{
    const bool from_file = !path.isEmpty();
    const std::string who = from_file ? path.toUtf8().toStdString() : std::string();
    // 48-bit RGB16 is turned as it becomes RGBA16 below, in the same pass.
    const bool upside_down = !top_row_first && FreeImage_GetImageType(decoded) == FIT_RGB16;
    if (!top_row_first && !upside_down)
        FreeImage_FlipVertical(decoded);
    bitmap_ = decoded;

    const unsigned bits = FreeImage_GetBPP(bitmap_);
    const int depth = static_cast<int>(bits) / 8 * 8;
    if (!accepted_depth(depth)) {
        // A picture of 1 to 7 bits is empty: nothing downstream reads it.
        tell_load_refusal(path, load_reason_text(load_reason::unsupported_depth, {std::to_string(bits)}));
        release();
        return;
    }
    // Signed and complex samples have no colours this program could show.
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap_);
    if (type == FIT_INT16 || type == FIT_INT32 || type == FIT_COMPLEX) {
        tell_load_refusal(path, load_reason_text(type == FIT_COMPLEX ? load_reason::complex_samples
                                                                     : load_reason::signed_samples));
        release();
        return;
    }

    // Profile: embedded when it describes RGB pixels (the only kind we keep
    // after normalisation), else from the EXIF colour-space tags, else sRGB.
    QByteArray profile_block;
    FIICCPROFILE* embedded = FreeImage_GetICCProfile(bitmap_);
    if (embedded && embedded->data && embedded->size > 0) {
        const QByteArray block(static_cast<const char*>(embedded->data), static_cast<int>(embedded->size));
        cmsHPROFILE opened = cmsOpenProfileFromMem(block.constData(), static_cast<cmsUInt32Number>(block.size()));
        std::cout << (from_file ? who + " has embedded ICC profile. Description: "
                                : std::string("Image has embedded ICC profile. Description: "))
                  << get_profile_info(opened, cmsInfoDescription).toStdString() << std::endl;
        if (opened && cmsGetColorSpace(opened) == cmsSigRgbData) {
            profile_ = opened;
            profile_block = block;
        } else {
            if (opened)
                cmsCloseProfile(opened);
            std::cout << "The embedded profile does not describe RGB pixels and is ignored. ";
        }
    }
    if (!profile_) {
        if (!embedded || !embedded->data || embedded->size <= 0)
            std::cout << (from_file ? who + " has no embedded ICC profile. Trying EXIF... "
                                    : std::string("Image has no embedded ICC profile. Trying EXIF... "));
        else
            std::cout << "Trying EXIF... ";
        const auto colour_space = tags.find(QStringLiteral("ColorSpace"));
        const auto interop = tags.find(QStringLiteral("InteropIndex"));
        if (colour_space == tags.end()) {
            std::cout << "EXIF profile detection failed or not available. Assuming sRGB" << std::endl;
            profile_ = create_srgb_profile();
        } else if (colour_space->second == QLatin1String("Uncalibrated") && interop != tags.end() &&
                   interop->second.left(3) == QLatin1String("R03")) {
            std::cout << "AdobeRGB profile detected" << std::endl;
            profile_ = load_adobe_rgb_profile();
            // The resource is part of every build.
            if (!profile_)
                KIV_ASSERT(false);
        } else if (colour_space->second == QLatin1String("sRGB")) {
            std::cout << "sRGB profile detected" << std::endl;
            profile_ = create_srgb_profile();
        } else {
            std::cout << "Can't figure out color profile via EXIF! Assuming sRGB" << std::endl;
            profile_ = create_srgb_profile();
        }
        const bool icc_profile = profile_ != nullptr;
        KIV_ASSERT(icc_profile);
        profile_block = profile_bytes(profile_);
    }

    bool keep = false;
    FIBITMAP* normalised = normalise_depth(bitmap_, keep, upside_down);
    if (!normalised) {
        tell_load_refusal(path, load_reason_text(load_reason::pixels_not_converted));
        release();
        return;
    }
    replace_bitmap(normalised);
    // Everything the program does with a photo takes 8-bit BGRA or RGBA16.
    if (!transformable(bitmap_)) {
        tell_load_refusal(path, load_reason_text(load_reason::picture_not_taken));
        release();
        return;
    }

    FreeImage_CreateICCProfile(bitmap_, profile_block.data(), static_cast<long>(profile_block.size()));

    if (!ignore_non_d50_profile && !profile_is_d50()) {
        std::cout << "Profile does NOT have a D50 illuminant. ";
        cmsHPROFILE target = nullptr;
        if (non_d50_profile_fallback == 1) {
            target = load_adobe_rgb_profile();
            std::cout << "Converting to AdobeRGB." << std::endl;
        } else if (non_d50_profile_fallback == 0) {
            target = create_srgb_profile();
            std::cout << "Converting to sRGB." << std::endl;
        } else {
            std::cout << std::endl;
            std::cerr << "Unknown fallback profile selected. Fallback to sRGB!!!" << std::endl;
            target = create_srgb_profile();
        }
        bool converted = false;
        if (target) {
            create_transform(profile_, target, 0);
            converted = transform_in_place(transform_);
        }
        destroy_transforms();
        if (converted) {
            close_profile();
            profile_ = target;
            const QByteArray target_block = profile_bytes(target);
            FreeImage_CreateICCProfile(bitmap_, const_cast<char*>(target_block.constData()),
                                       static_cast<long>(target_block.size()));
        } else {
            // The pixels still match their own profile, so it stays attached.
            if (target)
                cmsCloseProfile(target);
            std::cerr << "The pixels were left in their own profile." << std::endl;
        }
    }

    cmsHPROFILE srgb = create_srgb_profile();
    create_transform(profile_, srgb, 0);
    cmsCloseProfile(srgb);
}

} // namespace kiv
