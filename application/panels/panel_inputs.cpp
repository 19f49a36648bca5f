/*
 * Takes a snapshot of the panels' controls, three stored settings and the view's values for the
 * keying engine. Each call starts from a fresh result and reads every source again, so later edits
 * do not reach a snapshot already taken. Small helpers gather the size, shadow and tone groups,
 * and panel_inputs joins them with the single values. Fields whose members end in _text or _path
 * are passed on as text, not parsed here.
 */
#include "panels/panel_inputs.h"
#include "kiv/widgets/black_white_point_optimizer.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QSettings>

namespace {

// The first checked of the size radio buttons, in the order that decides.
size_mode checked_size_mode(const QButtonGroup* group)
{
    if (!group)
        return size_mode::keep_original;
    // Buttons are recognised by caption, so these strings must match the radio buttons' texts
    // exactly. If several are checked, the earlier entry wins whatever the buttons' order in the
    // group; a checked button with any other caption gives keep_original.
    const std::pair<const char*, size_mode> order[] = {{"X:", size_mode::specific},
                                                        {"Keep size of subject", size_mode::keep_subject},
                                                        {"Keep size, only center subject", size_mode::center_subject}};
    for (const auto& entry : order)
        for (const QAbstractButton* button : group->buttons())
            if (button->isChecked() && button->text() == entry.first)
                return entry.second;
    return size_mode::keep_original;
}

QString text_of(const QLineEdit* edit)
{
    return edit ? edit->text() : QString();
}

save_size_panel save_panel_values(const panel_controls& c)
{
    save_size_panel p;
    p.mode = checked_size_mode(c.size_mode_buttons);
    p.x_text = text_of(c.size_x_edit);
    p.y_text = text_of(c.size_y_edit);
    // Index 1 is the fill entry; a missing combo box or any other index means not filling.
    p.fill = c.fit_fill_combo && c.fit_fill_combo->currentIndex() == 1;
    p.padding_text = text_of(c.padding_edit);
    p.padding_percent = is_checked(c.padding_percent_button);
    p.margin_text = text_of(c.margin_edit);
    p.margin_percent = is_checked(c.margin_percent_button);
    p.use_crop_as_subject_box = is_checked(c.use_crop_as_subject_box);
    return p;
}

shadow_settings shadow_values(const panel_controls& c)
{
    shadow_settings s;
    // The three fields hold whole numbers with different divisors: an intensity of 80 becomes 0.8,
    // a blur of 150 becomes 0.015 and an offset of 50 becomes 0.05.
    s.intensity = static_cast<float>(int_value(c.shadow_intensity_edit)) / 100.0f;
    s.blur = static_cast<float>(int_value(c.shadow_blur_edit)) / 10000.0f;
    s.offset = static_cast<float>(int_value(c.shadow_offset_edit)) / 1000.0f;
    // A checked box with intensity 0 still counts as off, so intensity must be computed before
    // this line.
    s.on = is_checked(c.shadow_box) && s.intensity > 0;
    return s;
}

tone_curve_points tone_values(const kiv::black_white_point_optimizer* widget)
{
    tone_curve_points points;
    // Without the widget the points keep the defaults of tone_curve_points.
    if (widget) {
        points.black = widget->value_black;
        points.white = widget->value_white;
        points.midrange = widget->value_midrange;
    }
    return points;
}

} // namespace

keying_inputs panel_inputs(const panel_controls& c, const QSettings& settings, const view_inputs& view)
{
    keying_inputs in;
    in.look_intensity = slider_value(c.lut_intensity_dial);
    // Tells a path field that does not exist from one that is empty, since look_path is an empty
    // string in both cases.
    in.look_path_field = c.lut_path_edit != nullptr;
    in.look_path = text_of(c.lut_path_edit);

    in.tone = tone_values(c.bw_point_widget);
    in.recover_colors = slider_value(c.recover_colors_dial);
    in.desaturate_key = slider_value(c.desaturate_key_dial);
    in.crop_on = is_checked(c.shrink_mask_box);
    in.aspect_lock = is_checked(c.aspect_ratio_box);
    in.aspect_numerator = float_value(c.aspect_numerator_edit);
    in.aspect_denominator = float_value(c.aspect_denominator_edit);
    in.enlarge = int_value(c.mask_enlarge_edit);
    in.blur = int_value(c.mask_blur_edit);
    in.blur_in = is_checked(c.blur_in_box);
    in.dust_text = text_of(c.remove_dust_edit);
    in.holes_text = text_of(c.remove_holes_edit);
    in.highlight_alpha = is_checked(c.highlight_alpha_button);
    in.highlight_markings = !is_checked(c.highlight_markings_button);
    // The null test comes first so that a missing button gives false, while an existing unchecked
    // one gives true.
    in.highlight_stains = c.highlight_stains_button && !c.highlight_stains_button->isChecked();

    in.background_blur = slider_value(c.background_blur_fader);
    in.background_type = view.background_type;
    in.background_path = text_of(c.background_path_edit);
    in.photo_scale = view.photo_scale;
    in.photo_shift = view.photo_shift;

    in.rotation = slider_value(c.rotation_dial);
    in.interpolated_pixels = is_checked(c.interpolated_pixels_box);
    in.auto_correct = is_checked(c.auto_correct_box);
    in.shadow = shadow_values(c);

    in.size = save_panel_values(c);

    // The second argument applies while a key has never been stored: only appending the background
    // name is then on.
    in.white_brush_disables_colour = settings.value("settings_white_brush_disables_color_correction", false).toBool();
    in.append_background_name = settings.value("settings_append_background_name", true).toBool();
    in.fill_transparent_with_white = settings.value("fill_transparent_with_white", false).toBool();

    in.photo_path = view.photo_path;
    return in;
}
