/*
 * Turns the state of the engine and of one refresh request into plain records. The pass record
 * holds pointers, strides and precomputed weights, so the dials are converted once per refresh.
 * The two stamp makers copy the values that the key mask and the preview depend on, for comparison
 * with stamps kept from before. The preview stamp takes in a finished pass record, so that record
 * has to be gathered first.
 */
#include "engine/refresh_records.h"
#include "engine/keying_engine.h"
#include "engine/update_images_parameters.h"
#include <algorithm>
#include <cmath>

namespace {

// One entry for each 24-bit index; a table with fewer entries is treated as absent.
constexpr size_t full_table = size_t(1) << 24;

// A layer of the target's size, or null.
const uint8_t* layer_of(const update_images_parameters::image_w8* layer, int width, int height)
{
    // A layer of another size counts as absent, because the record carries one width and height
    // for all its layers.
    if (!layer || !layer->data || layer->width != width || layer->height != height)
        return nullptr;
    return layer->data;
}

// A dial's value v (shown value x 1000) as the fraction v / 1000 / scale.
float dial_fraction(int v, float scale)
{
    return static_cast<float>(v / 1000.0) / scale;
}

} // namespace

pass_inputs gather_pass_inputs(keying_engine& win, update_images_parameters& p)
{
    pass_inputs in;
    keying_members::image_qt& target = *p.target;
    in.width = target.width();
    in.height = target.height();
    if (in.width > 0 && in.height > 0) {
        in.target = reinterpret_cast<uint32_t*>(target.bits()); // detaches here, not on a worker
        // The stride counts 32-bit pixels, not bytes.
        in.target_stride = target.bytesPerLine() / 4;
    }
    if (p.photo.data && p.photo.width == in.width && p.photo.height == in.height) {
        in.photo = p.photo.data;
        in.photo_stride = static_cast<std::ptrdiff_t>(p.photo.width) + p.photo.row_gap;
    }
    in.key_mask = layer_of(p.key_mask, in.width, in.height);
    in.brush = layer_of(p.brush_layer, in.width, in.height);
    in.polygon = layer_of(p.polygon_layer, in.width, in.height);
    in.stain = layer_of(p.stain_mask, in.width, in.height);

    in.crop = make_crop_window(p.crop_x, p.crop_y, p.crop_width, p.crop_height, win.mask_shift_x, win.mask_shift_y);

    // Colour look.
    const keying_inputs& inputs = win.inputs();
    const int v = inputs.look_intensity;
    // A dial of 50000 gives look_f 0.5 and look_s 512. A dial of 50 gives 0.0005, whose look_s
    // truncates to 0, and the look table is then left out.
    in.look_f = dial_fraction(v, 100.0f);
    in.look_s = static_cast<int>(in.look_f * 1024.0f);
    const bool path = inputs.look_path_field && !inputs.look_path.isEmpty();
    if (!win.lut_disabled && path && in.look_s != 0 && win.lut_full.size() >= full_table)
        in.look = win.lut_full.data();
    // The same dial as a weight out of 256: 50000 gives 128 for both look_w and look_u. The clamp
    // keeps both within 0 to 256, and they add up to 256 for any dial value.
    const float w = std::round(static_cast<float>(v / 1000.0) * 256.0f / 100.0f);
    in.look_w = std::min(std::max(static_cast<int>(w), 0), 256);
    in.look_u = 256 - in.look_w;
    if (win.icc_lut.data && static_cast<size_t>(win.icc_lut.width) * static_cast<size_t>(win.icc_lut.height) >= full_table)
        in.icc = reinterpret_cast<const uint32_t*>(win.icc_lut.data);

    // Composite steps.
    in.key_color = win.key_color;
    in.white_brush = inputs.white_brush_disables_colour;
    const float x = dial_fraction(inputs.recover_colors, 10.0f);
    // The strength grows with the fourth power of the dial and is capped at 10: a dial of 5000
    // gives x = 0.5 and g = 0.625, one of 10000 gives 10.
    const float g = std::min(10.0f, 10.0f * (x * x) * (x * x));
    in.spill_on = g != 0.0f;
    if (in.spill_on)
        in.spill = make_table_256([g](int i) { return spill_factor(i, g); });
    // Must follow the table's creation, since it copies the entries just made.
    for (size_t i = 0; i < 256; ++i)
        in.spill_words[i] = in.spill[i];
    in.desaturation_d = dial_fraction(inputs.desaturate_key, 100.0f);
    const int sd = static_cast<int>(in.desaturation_d * 1024.0f);
    if (sd != 0 && win.desaturation_table.size() >= full_table) {
        in.desaturation = reinterpret_cast<const uint32_t*>(win.desaturation_table.data());
        // Full strength is a dial of 100000, which gives sd = 1024; the white brush setting rules
        // this case out.
        in.desaturation_full = sd == 1024 && !in.white_brush;
    }

    in.overlays = p.overlays;
    in.highlight_alpha = inputs.highlight_alpha;
    in.highlight_markings = inputs.highlight_markings;
    in.highlight_stains = inputs.highlight_stains;
    return in;
}

mask_stamp make_mask_stamp(const keying_engine& w, int shrink, int blur)
{
    mask_stamp s;
    s.photo = w.photo.serial();
    s.rotation = w.working_rotation;
    s.bilinear = w.working_bilinear;
    const photo_reader working = w.working_photo();
    s.working = working.serial() == w.working_serial ? 0 : working.serial();
    s.width = working.width();
    s.height = working.height();
    s.key_color = w.key_color;
    const tone_curve_points tone = w.tone_curve();
    s.black = tone.black;
    s.white = tone.white;
    s.midrange = tone.midrange;
    s.crop_x = w.crop_rect.x;
    s.crop_y = w.crop_rect.y;
    s.crop_width = w.crop_rect.width;
    s.crop_height = w.crop_rect.height;
    s.shift_x = w.mask_shift_x;
    s.shift_y = w.mask_shift_y;
    s.polygon_drawing = w.polygon_drawings;
    s.dust = w.inputs().dust_text;
    s.holes = w.inputs().holes_text;
    s.shrink = shrink;
    s.blur = blur;
    return s;
}

picture_stamp make_picture_stamp(const keying_engine& w, int view_mode, const pass_inputs& passes,
                                 const shadow_settings& shadow)
{
    picture_stamp s;
    s.view_mode = view_mode;
    s.passes = passes;
    s.shadow_on = shadow.on;
    s.shadow_intensity = shadow.intensity;
    s.shadow_blur = shadow.blur;
    s.shadow_offset = shadow.offset;
    // The pass record holds only the look table's address, so the build count stands for its
    // contents.
    s.look = w.look_builds;
    return s;
}
