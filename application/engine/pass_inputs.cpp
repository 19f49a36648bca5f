#include "engine/pass_inputs.h"
#include "engine/update_images_parameters.h"
#include "window/main_window.h"
#include <algorithm>
#include <cmath>

namespace {

constexpr size_t full_table = size_t(1) << 24;

// A layer of the target's size, or null.
const uint8_t* layer_of(const update_images_parameters::image_w8* layer, int width, int height)
{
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

short spill_factor(int i, float g)
{
    const float base = static_cast<float>(255 - i) / 255.0f;
    const float v = std::trunc(std::pow(base, g) * 256.0f);
    return static_cast<short>(std::min(std::max(v, 0.0f), 256.0f));
}

std::array<short, 256> make_table_256(const std::function<short(int)>& f)
{
    std::array<short, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[static_cast<size_t>(i)] = f(i);
    return t;
}

pass_inputs gather_pass_inputs(MainWindow& win, update_images_parameters& p)
{
    pass_inputs in;
    keying_members::image_qt& target = *p.target;
    in.width = target.width();
    in.height = target.height();
    if (in.width > 0 && in.height > 0) {
        in.target = reinterpret_cast<uint32_t*>(target.bits()); // detaches here, not on a worker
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
    const int v = slider_value(win.lut_intensity_dial);
    in.look_f = dial_fraction(v, 100.0f);
    in.look_s = static_cast<int>(in.look_f * 1024.0f);
    const bool path = win.lut_path_edit && !win.lut_path_edit->text().isEmpty();
    if (!win.lut_disabled && path && in.look_s != 0 && win.lut_full.size() >= full_table)
        in.look = win.lut_full.data();
    const float w = std::round(static_cast<float>(v / 1000.0) * 256.0f / 100.0f);
    in.look_w = std::min(std::max(static_cast<int>(w), 0), 256);
    in.look_u = 256 - in.look_w;
    if (win.icc_lut.data && static_cast<size_t>(win.icc_lut.width) * static_cast<size_t>(win.icc_lut.height) >= full_table)
        in.icc = reinterpret_cast<const uint32_t*>(win.icc_lut.data);

    // Composite steps.
    in.key_color = win.key_color;
    in.white_brush = win.settings.value("settings_white_brush_disables_color_correction", false).toBool();
    const float x = dial_fraction(slider_value(win.recover_colors_dial), 10.0f);
    const float g = std::min(10.0f, 10.0f * (x * x) * (x * x));
    in.spill_on = g != 0.0f;
    if (in.spill_on)
        in.spill = make_table_256([g](int i) { return spill_factor(i, g); });
    for (size_t i = 0; i < 256; ++i)
        in.spill_words[i] = in.spill[i];
    in.desaturation_d = dial_fraction(slider_value(win.desaturate_key_dial), 100.0f);
    const int sd = static_cast<int>(in.desaturation_d * 1024.0f);
    if (sd != 0 && win.desaturation_table.size() >= full_table) {
        in.desaturation = reinterpret_cast<const uint32_t*>(win.desaturation_table.data());
        in.desaturation_full = sd == 1024 && !in.white_brush;
    }

    in.overlays = p.overlays;
    in.highlight_alpha = is_checked(win.highlight_alpha_button);
    in.highlight_markings = !is_checked(win.highlight_markings_button);
    in.highlight_stains = win.highlight_stains_button && !win.highlight_stains_button->isChecked();
    return in;
}
