#include "engine/refresh_stamp.h"
#include <tuple>

namespace {

// Everything of two pass records that decides the pixels of the mask,
// composite and overlay passes, apart from the images' contents: the target
// and the photo are left out (the target is detached afresh by every refresh
// and the photo turned afresh by every exact border shrink; their contents
// are stamped elsewhere). Floats compare as values, so a NaN never matches.
bool same_passes(const pass_inputs& a, const pass_inputs& b)
{
    auto layers = [](const pass_inputs& p) {
        return std::make_tuple(p.width, p.height, p.photo_stride, p.target_stride, p.key_mask, p.brush, p.polygon,
                               p.stain);
    };
    auto crop = [](const pass_inputs& p) {
        return std::make_tuple(p.crop.x_first, p.crop.x_last, p.crop.y_first, p.crop.y_last, p.crop.shift_x,
                               p.crop.shift_y);
    };
    auto colours = [](const pass_inputs& p) {
        return std::make_tuple(p.look, p.look_s, p.look_f, p.look_w, p.look_u, p.key_color, p.white_brush, p.spill_on,
                               p.spill, p.desaturation, p.desaturation_full, p.desaturation_d);
    };
    auto highlights = [](const pass_inputs& p) {
        return std::make_tuple(p.overlays, p.highlight_alpha, p.highlight_markings, p.highlight_stains);
    };
    return layers(a) == layers(b) && crop(a) == crop(b) && colours(a) == colours(b) &&
           highlights(a) == highlights(b);
}

auto fields(const mask_stamp& s)
{
    return std::make_tuple(s.photo, s.rotation, s.bilinear, s.working, s.width, s.height, s.key_color, s.black, s.white,
                           s.midrange, s.crop_x, s.crop_y, s.crop_width, s.crop_height, s.shift_x, s.shift_y,
                           s.polygon_drawing, s.dust, s.holes, s.shrink, s.blur);
}

auto fields(const picture_stamp& s)
{
    return std::make_tuple(s.view_mode, s.shadow_on, s.shadow_intensity, s.shadow_blur, s.shadow_offset, s.look);
}

} // namespace

bool mask_stamp::operator==(const mask_stamp& other) const
{
    return fields(*this) == fields(other);
}

bool picture_stamp::operator==(const picture_stamp& other) const
{
    return fields(*this) == fields(other) && same_passes(passes, other.passes);
}
