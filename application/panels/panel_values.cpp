// The values of the mask and image manipulations panels that the window keeps
// between runs: written with the window's other values, read back at start.
// Keys the panels' own slots write at each change are not repeated here.
#include "kiv/widgets/black_white_point_optimizer.h"
#include "kiv/widgets/fader.h"
#include "kiv/widgets/widget_fold.h"
#include "panels/panel_controls.h"
#include "panels/panel_values.h"
#include "window/settings_numbers.h"
#include <QSettings>
#include <cmath>
#include <tuple>

namespace {

// Accepts a fader that is not built yet and then drops the stored value. A value that cannot be
// converted becomes 0, as QVariant::toFloat returns 0 on failure.
void set_fader(kiv::fader* fader, const QVariant& v)
{
    if (fader)
        fader->set_value(v.toFloat(), true);
}

// Unlike the blocked boxes in read_modifications_panel_values, this lets the toggled signal out
// when the state changes, so slots connected to it run during the restore. The clicked signal is
// not sent.
void set_checked(QAbstractButton* button, const QVariant& v)
{
    if (button)
        button->setChecked(v.toBool());
}

} // namespace

// Values guarded by a null test keep their earlier stored entry when the control is missing. The
// others are written regardless, as 0 or unchecked for a control that is not built.
void write_mask_panel_values(const mask_panel_controls& c, int key_colour, QSettings& s)
{
    s.setValue("chromakey_color", key_colour);
    s.setValue("b_mask_border", is_checked(c.highlight_alpha_button));
    s.setValue("b_show_stain_remover", is_checked(c.highlight_stains_button));
    if (c.brush_smoothness_fader)
        s.setValue("brush_smoothness", static_cast<int>(std::lround(c.brush_smoothness_fader->value_float())));
    if (c.dust_fader)
        s.setValue("stain_remover", c.dust_fader->value_float());
    if (c.blur_fader)
        s.setValue("mask_blur", c.blur_fader->value_float());
    s.setValue("mask_blur_alt", is_checked(c.blur_in_box));
    s.setValue("chroma_factor", slider_value(c.recover_colors_dial));
    s.setValue("desaturate_key", slider_value(c.desaturate_key_dial));
    if (c.mask_fold)
        s.setValue("fold_mask", c.mask_fold->is_folded());
    // The black and white points are stored together with their manual counterparts, because the
    // read restores the two kinds separately.
    if (c.bw_point_widget) {
        s.setValue("value_black", c.bw_point_widget->value_black);
        s.setValue("value_white", c.bw_point_widget->value_white);
        s.setValue("value_black_manual", c.bw_point_widget->value_black_manual);
        s.setValue("value_white_manual", c.bw_point_widget->value_white_manual);
        s.setValue("value_midrange", c.bw_point_widget->value_midrange);
    }
}

// Not an exact mirror of write_mask_panel_values: mask_enlarge is read here though that function
// does not store it, and the key colour it stores is not read here.
void read_mask_panel_values(mask_panel_controls& c, QSettings& s)
{
    // The fallback of 750 corresponds to a soft edge of 5 pixels in smoothness_width, as 10^0.75
    // is 5.62.
    set_fader(c.brush_smoothness_fader, s.value("brush_smoothness", 750));
    set_fader(c.dust_fader, s.value("stain_remover", 0.0f));
    set_fader(c.blur_fader, s.value("mask_blur", 0.0f));
    set_checked(c.blur_in_box, s.value("mask_blur_alt", false));
    set_fader(c.enlarge_fader, s.value("mask_enlarge", 0.0f));
    set_checked(c.highlight_stains_button, s.value("b_show_stain_remover", false));
    set_checked(c.highlight_alpha_button, s.value("b_mask_border", false));
    if (c.mask_fold)
        c.mask_fold->set_folded(s.value("fold_mask", false).toBool());
    if (c.recover_colors_dial)
        c.recover_colors_dial->setValue(s.value("chroma_factor", 0).toInt());
    if (c.desaturate_key_dial)
        c.desaturate_key_dial->setValue(s.value("desaturate_key", 0).toInt());
    if (c.bw_point_widget) {
        kiv::black_white_point_optimizer& bw = *c.bw_point_widget;
        // The notifier stays off until all five values are in place, so the widget is not left
        // announcing a mix of old and restored points. Each path out of this block has to turn it
        // on again.
        bw.disable_notifier();
        // Fractions of the track: NaN here would reach the key mask's integer
        // conversions and be written back.
        bw.set_value_black(stored_float(s, "value_black", 0.0f, 0.0f, 1.0f));
        bw.set_value_black_manual(stored_float(s, "value_black_manual", 0.0f, 0.0f, 1.0f));
        // White falls back to 1, black to 0 and the midrange to 0.5, so a first start gets the
        // whole track with the midrange in the middle.
        bw.set_value_white(stored_float(s, "value_white", 1.0f, 0.0f, 1.0f));
        bw.set_value_white_manual(stored_float(s, "value_white_manual", 1.0f, 0.0f, 1.0f));
        bw.set_value_midrange(stored_float(s, "value_midrange", 0.5f, 0.0f, 1.0f));
        // Has to follow the setters above, as it works from the midrange value just restored.
        bw.update_value_midrange_by_value();
        bw.enable_notifier();
    }
}

void write_modifications_panel_values(const modifications_panel_controls& c, QSettings& s)
{
    if (c.manipulations_fold)
        s.setValue("fold_shadow", c.manipulations_fold->is_folded());
    // The dial counts thousandths of a degree while the setting holds degrees: position 12500 is
    // stored as 12.5. The read multiplies by 1000 again, so both factors must change together.
    s.setValue("dial_rotation", static_cast<float>(slider_value(c.rotation_dial)) / 1000.0f);
    s.setValue("cb_rotation_bilinear", is_checked(c.interpolated_pixels_box));
    s.setValue("cb_rotation_correction", is_checked(c.auto_correct_box));
    s.setValue("artificial_shadow", is_checked(c.shadow_box));
    if (c.shadow_blur_fader)
        s.setValue("shadow_blur", c.shadow_blur_fader->value_float());
    if (c.shadow_intensity_fader)
        s.setValue("shadow_strength", c.shadow_intensity_fader->value_float());
    if (c.shadow_offset_fader)
        s.setValue("shadow_vertical_offset", c.shadow_offset_fader->value_float());
}

// The boxes, the rotation and the shadow are restored in turn; only the two rotation boxes are
// silenced, while the dial, the shadow box and the faders are set with their signals on.
void read_modifications_panel_values(modifications_panel_controls& c, QSettings& s)
{
    if (c.manipulations_fold)
        c.manipulations_fold->set_folded(s.value("fold_shadow", false).toBool());
    // The boxes come back without their signals: the photo is turned once,
    // by the restore's border shrink.
    for (auto [box, key, fallback] : {std::make_tuple(c.interpolated_pixels_box, "cb_rotation_bilinear", true),
                                      std::make_tuple(c.auto_correct_box, "cb_rotation_correction", false)}) {
        if (!box)
            continue;
        // The blocker lives for one pass of the loop, so the box sends signals again as soon as
        // its state is set.
        const QSignalBlocker quiet(box);
        box->setChecked(s.value(key, fallback).toBool());
    }
    const float degrees = s.value("dial_rotation", 0.0f).toFloat();
    // A stored angle that is not finite or lies beyond 180 degrees either way is ignored and the
    // dial keeps its position. Rounding matters because a product such as 12.3 x 1000 may land
    // just below the whole number, and a plain cast would lose a thousandth.
    if (c.rotation_dial && std::isfinite(degrees) && std::fabs(degrees) <= 180.0f)
        c.rotation_dial->setValue(static_cast<int>(std::lround(degrees * 1000.0f)));
    set_checked(c.shadow_box, s.value("artificial_shadow", false));
    set_fader(c.shadow_blur_fader, s.value("shadow_blur", 150.0f));
    set_fader(c.shadow_intensity_fader, s.value("shadow_strength", 100.0f));
    set_fader(c.shadow_offset_fader, s.value("shadow_vertical_offset", 50.0f));
}
