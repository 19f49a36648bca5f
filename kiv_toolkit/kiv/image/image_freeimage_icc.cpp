// The ICC side of image_freeimage: its profile, the bitmap's ICC block and the
// forward and reverse Little CMS transforms.
#include "kiv/base/assertion.h"
#include "kiv/base/misc.h"
#include "kiv/image/icc.h"
#include "kiv/image/icc_transform_cache.h"
#include "kiv/image/image_freeimage.h"
#include "kiv/parallel/image_threaded_process.h"
#include "kiv/image/image_unified.h"
#include <FreeImage.h>
#include <lcms2.h>
#include <algorithm>
#include <iostream>

namespace kiv {

namespace {
// One format for input and output: 8-bit BGRA up to 32 bits per pixel (the
// layout of 32-bit bitmaps), 16-bit RGBA above (FreeImage's RGBA16).
cmsUInt32Number transform_format(int bits_per_pixel)
{
    return bits_per_pixel > 32 ? TYPE_RGBA_16 : TYPE_BGRA_8;
}

std::int32_t read_be32(const unsigned char* p)
{
    return static_cast<std::int32_t>((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                                     (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]));
}
} // namespace

void image_freeimage::destroy_transforms()
{
    transforms_.reset();
    transform_ = nullptr;
    transform_reverse_ = nullptr;
    transform_key_ = 0;
}

void image_freeimage::create_transform(void* from_profile, void* to_profile, unsigned flags)
{
    destroy_transforms();
    if (!from_profile) {
        std::cerr << "create_transform" << " from_profile is nullptr. Can't create transform!" << std::endl;
        return;
    }
    if (!to_profile) {
        std::cerr << "create_transform" << " to_profile is nullptr. Can't create transform!" << std::endl;
        return;
    }
    // Little CMS refuses (null) a profile whose colour space does not match the
    // format; a null transform is never applied.
    transforms_ = shared_icc_transforms(from_profile, to_profile, transform_format(bits_per_pixel()), flags);
    transform_ = transforms_->forward;
    transform_reverse_ = transforms_->reverse;
    transform_key_ = transforms_->key;
}

void image_freeimage::create_transform(void* to_profile) { create_transform(profile_, to_profile, 0); }

void image_freeimage::create_dummy_transform() { create_transform(profile_, profile_, cmsFLAGS_NULLTRANSFORM); }

FIICCPROFILE* image_freeimage::get_icc_profile() const
{
    return bitmap_ ? FreeImage_GetICCProfile(bitmap_) : nullptr;
}

bool image_freeimage::profile_fits_pixels(void* profile) const
{
    // Every depth the transforms handle (BGRA 8-bit, RGBA 16-bit) holds RGB.
    return profile && cmsGetColorSpace(profile) == cmsSigRgbData;
}

void image_freeimage::set_icc_profile(FIICCPROFILE* block)
{
    if (!block || !block->data || block->size <= 0) {
        if (bitmap_)
            FreeImage_DestroyICCProfile(bitmap_);
        close_profile();
        // Transforms of a profile the image no longer has would convert wrongly.
        destroy_transforms();
        return;
    }
    // Own copy first: the block may be this bitmap's, which re-attaching frees.
    const QByteArray bytes(static_cast<const char*>(block->data), static_cast<int>(block->size));
    cmsHPROFILE opened = cmsOpenProfileFromMem(bytes.constData(), static_cast<cmsUInt32Number>(bytes.size()));
    if (!opened || !profile_fits_pixels(opened)) {
        // A profile for another colour model (grey, CMYK, Lab) or an unreadable
        // one is dropped rather than embedded next to RGB pixels.
        if (opened)
            cmsCloseProfile(opened);
        set_icc_profile(static_cast<FIICCPROFILE*>(nullptr));
        return;
    }
    if (bitmap_)
        FreeImage_CreateICCProfile(bitmap_, const_cast<char*>(bytes.constData()), bytes.size());
    close_profile();
    profile_ = opened;
    cmsHPROFILE srgb = create_srgb_profile();
    create_transform(profile_, srgb, 0);
    cmsCloseProfile(srgb);
}

void image_freeimage::set_icc_profile(void* profile)
{
    const QByteArray bytes = profile_bytes(profile);
    if (bytes.isEmpty()) {
        set_icc_profile(static_cast<FIICCPROFILE*>(nullptr));
        return;
    }
    FIICCPROFILE block{};
    block.size = static_cast<decltype(block.size)>(bytes.size());
    block.data = const_cast<char*>(bytes.constData());
    set_icc_profile(&block);
}

bool image_freeimage::profile_is_d50() const
{
    FIICCPROFILE* block = get_icc_profile();
    // The header's illuminant is bytes 68 to 79; a shorter block has no header.
    if (!profile_ || !block || !block->data || block->size < 80)
        return false;
    const auto* illuminant = static_cast<const unsigned char*>(block->data) + 68;
    const cmsCIEXYZ* d50 = cmsD50_XYZ();
    return read_be32(illuminant) == cmsDoubleTo15Fixed16(d50->X) &&
           read_be32(illuminant + 4) == cmsDoubleTo15Fixed16(d50->Y) &&
           read_be32(illuminant + 8) == cmsDoubleTo15Fixed16(d50->Z);
}

bool image_freeimage::transform_in_place(void* transform)
{
    if (!transform || !bitmap_)
        return false;
    const int bpp = bytes_per_pixel();
    if (bpp != 4 && bpp != 8)
        return false;
    // A transform made for another depth would read past the rows.
    const cmsUInt32Number format = transform_format(bits_per_pixel());
    // Little CMS may mark a format as optimised (T_OPTIMIZED); the layout is the same.
    const cmsUInt32Number layout = ~static_cast<cmsUInt32Number>(OPTIMIZED_SH(1));
    if ((cmsGetTransformInputFormat(transform) & layout) != format ||
        (cmsGetTransformOutputFormat(transform) & layout) != format)
        return false;
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0)
        return true;
    const auto pitch = static_cast<cmsUInt32Number>(bytes_per_line());
    const auto planes = static_cast<cmsUInt32Number>(number_of_bitplanes());
    // Bands of rows on the workers: Little CMS keeps a transform's pixel cache
    // per call, so one transform serves every band at once.
    image_threaded_process(QRect(0, 0, w, h), [&](QRect band) {
        unsigned char* first = data_row(band.top());
        cmsDoTransformLineStride(transform, first, first, static_cast<cmsUInt32Number>(w),
                                 static_cast<cmsUInt32Number>(band.height()), pitch, pitch, planes, planes);
    });
    serial_ = next_serial();
    return true;
}

template <>
void image_unified<image_freeimage>::apply_icc_profile(void* transform)
{
    KIV_ASSERT(bytes_per_pixel()==4);
    if (!transform) {
        std::cerr << "apply_icc_profile" << " No icc_profile_transform" << std::endl;
        return;
    }
    if (!transform_in_place(transform))
        std::cerr << "apply_icc_profile" << " transform does not fit the pixels" << std::endl;
}

} // namespace kiv
