/*
 * Builds the colour table in two passes over one image: word i is first set to the opaque colour
 * i, then the transform runs over those words in place. Both early returns of update_icc_lut
 * therefore leave a complete identity behind. Bands from for_each_color_band are whole rows of
 * 4096 pixels, so an index range can be handed to Little CMS as an image block.
 */
#include "engine/lut_icc.h"
#include "engine/lut_full.h"
#include "kiv/base/exception.h"
#include "kiv/base/profiling_timer.h"
#include "kiv/image/icc.h"
#include <iostream>
#include <lcms2.h>

namespace kiv {

namespace {
constexpr int side = 4096;

void check_size(const icc_lut_image& table)
{
    // The width must be exactly 4096, because the row of a colour is computed as index / 4096.
    if (table.size < static_cast<std::int64_t>(lut_full_count) || table.width != side)
        throw kiv::exception("ICC table: the image must be 4096 pixels wide and hold 2^24 pixels.");
}
} // namespace

icc_lut_image make_icc_lut()
{
    return icc_lut_image(side, side + 1, false);
}

void neutral_icc_lut(icc_lut_image& table)
{
    check_size(table);
    uint32_t* words = reinterpret_cast<uint32_t*>(table.data);
    for_each_color_band([words](size_t first, size_t end) {
        for (size_t i = first; i < end; ++i)
            words[i] = 0xFF000000u | static_cast<uint32_t>(i);
    });
}

void update_icc_lut(icc_lut_image& table, void* transform)
{
    profiling_timer timer("calculating icc_profile_lut", true);
    neutral_icc_lut(table);
    if (!transform) {
        std::cerr << "apply_icc_profile" << " No icc_profile_transform" << std::endl;
        return;
    }
    if (!transform_is_bgra8(transform)) {
        std::cerr << "apply_icc_profile" << " transform does not fit the pixels" << std::endl;
        return;
    }
    // Each band transforms its own rows; a Little CMS transform may be used
    // from several threads at once.
    unsigned char* data = table.data;
    constexpr cmsUInt32Number stride = side * 4;
    for_each_color_band([data, transform](size_t first, size_t end) {
        // Band limits are multiples of 4096, so these divisions are exact: first = 8192 is row 2,
        // at byte 32768.
        const size_t first_row = first / side;
        const auto rows = static_cast<cmsUInt32Number>((end - first) / side);
        unsigned char* p = data + first_row * stride;
        cmsDoTransformLineStride(static_cast<cmsHTRANSFORM>(transform), p, p, side, rows, stride, stride, 1, 1);
    });
}

} // namespace kiv
