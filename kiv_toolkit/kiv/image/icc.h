#pragma once
// Little CMS helpers of the image model: built-in profiles, profile texts and
// the fixed-point arithmetic of ICC headers.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <lcms2.h>

namespace kiv {

// Little CMS's built-in sRGB profile; the caller closes it.
cmsHPROFILE create_srgb_profile();

// Adobe RGB (1998) from the resource ":/data/icc/AdobeRGB1998.icc"; the caller
// closes it. Null (and a message) when the resource cannot be read.
cmsHPROFILE load_adobe_rgb_profile();

// A profile text in language "en", country "US"; empty for a null profile.
QString get_profile_info(void* profile, cmsInfoType type);

// The ICC profile bytes of an open profile; empty on failure.
QByteArray profile_bytes(void* profile);

// Whether a transform reads and writes 8-bit BGRA pixels (the 4-byte layout
// of 32-bit images and colour tables); false for null.
bool transform_is_bgra8(void* transform);

// The same as Little CMS's functions of the same names.
std::uint32_t cmsAdjustEndianess32(std::uint32_t v);
double cms15Fixed16toDouble(std::int32_t v);
std::int32_t cmsDoubleTo15Fixed16(double x);

} // namespace kiv
