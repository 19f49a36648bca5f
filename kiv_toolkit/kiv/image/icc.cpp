/*
 * Wraps Little CMS for opening built-in profiles, reading a profile's texts and bytes, and testing
 * a transform's pixel format, and converts numbers stored in ICC headers. The functions share no
 * state. A handle from either opener can go straight to the text and byte readers, which answer a
 * null handle with an empty result.
 */
#include "kiv/image/icc.h"
#include <QByteArray>
#include <QFile>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace kiv {

cmsHPROFILE create_srgb_profile() { return cmsCreate_sRGBProfile(); }

cmsHPROFILE load_adobe_rgb_profile()
{
    QFile file(QStringLiteral(":/data/icc/AdobeRGB1998.icc"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::cout << "Couldn't load embedded AdobeRGB profile!" << std::endl;
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    return cmsOpenProfileFromMem(bytes.constData(), static_cast<cmsUInt32Number>(bytes.size()));
}

QString get_profile_info(void* profile, cmsInfoType type)
{
    if (!profile)
        return QString();
    // Called without a buffer, Little CMS returns the size it needs in bytes, not characters,
    // hence the division by sizeof(wchar_t) below.
    const cmsUInt32Number bytes = cmsGetProfileInfo(profile, type, "en", "US", nullptr, 0);
    if (bytes == 0)
        return QString();
    // Zeroed and one wchar_t longer, so the text always ends in a NUL.
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
    cmsGetProfileInfo(profile, type, "en", "US", text.data(), bytes);
    return QString::fromWCharArray(text.data());
}

QByteArray profile_bytes(void* profile)
{
    if (!profile)
        return QByteArray();
    cmsUInt32Number size = 0;
    // This call only measures; the second one writes into a buffer of that size.
    if (!cmsSaveProfileToMem(profile, nullptr, &size) || size == 0)
        return QByteArray();
    QByteArray bytes(static_cast<int>(size), '\0');
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
        return QByteArray();
    bytes.resize(static_cast<int>(size));
    return bytes;
}

std::uint32_t cmsAdjustEndianess32(std::uint32_t v)
{
    return ((v & 0xffu) << 24) | ((v & 0xff00u) << 8) | ((v >> 8) & 0xff00u) | (v >> 24);
}

double cms15Fixed16toDouble(std::int32_t v)
{
    const double sign = v < 0 ? -1.0 : 1.0;
    // Widened to 64 bits first, so that even the most negative value has a magnitude. For -98304
    // the parts are 1 and 0.5, giving -1.5.
    const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(v));
    const double whole = static_cast<double>(magnitude >> 16);
    const double fraction = static_cast<double>(magnitude & 0xffff) / 65536.0;
    return sign * (whole + fraction);
}

bool transform_is_bgra8(void* transform)
{
    if (!transform)
        return false;
    // Little CMS may mark a format as optimised (T_OPTIMIZED); the layout is the same.
    const cmsUInt32Number layout = ~static_cast<cmsUInt32Number>(OPTIMIZED_SH(1));
    return (cmsGetTransformInputFormat(transform) & layout) == TYPE_BGRA_8 &&
           (cmsGetTransformOutputFormat(transform) & layout) == TYPE_BGRA_8;
}

// Rounds to the nearest 1/65536, halves upwards: 1.5 becomes 98304. x must lie from -32768 to just
// below 32768 to fit.
std::int32_t cmsDoubleTo15Fixed16(double x) { return static_cast<std::int32_t>(std::floor(x * 65536.0 + 0.5)); }

} // namespace kiv
