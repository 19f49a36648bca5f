/*
 * Runs a Little CMS transform in place over a 4-byte plain image, in one call on the calling
 * thread; a null or unsuitable transform leaves the pixels alone and prints a message.
 */
#include "kiv/base/assertion.h"
#include "kiv/image/icc.h"
#include "kiv/image/image_unified.h"
#include <iostream>
#include <lcms2.h>

namespace kiv {

template <>
void image_unified<image_simple<4, unsigned char>>::apply_icc_profile(void* transform)
{
    KIV_ASSERT(bytes_per_pixel()==4);
    if (!transform) {
        std::cerr << "apply_icc_profile" << " No icc_profile_transform" << std::endl;
        return;
    }
    // A transform made for 16-bit pixels would read past the rows.
    if (!transform_is_bgra8(transform)) {
        std::cerr << "apply_icc_profile" << " transform does not fit the pixels" << std::endl;
        return;
    }
    if (width <= 0 || height <= 0)
        return;
    // Packed rows put the next line exactly width * 4 bytes on, 400 for 100 pixels.
    const auto line = static_cast<cmsUInt32Number>(width) * 4;
    cmsDoTransformLineStride(transform, data, data, static_cast<cmsUInt32Number>(width),
                             static_cast<cmsUInt32Number>(height), line, line, 1, 1);
}

} // namespace kiv
