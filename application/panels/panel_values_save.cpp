// The Save panel's values that the window keeps between runs. The folder and
// the Shrink Mask check box are also stored by the panel at each change.
#include "kiv/widgets/widget_fold.h"
#include "panels/panel_controls.h"
#include "panels/panel_values.h"
#include <QSettings>

namespace {

struct stored_radio {
    const char* key;
    QAbstractButton* save_panel_controls::*button;
    bool fallback;
};

// In the order the values are read back.
const stored_radio radios[] = {
    {"rb_output_keep_motive", &save_panel_controls::keep_subject_radio, true},
    {"rb_output_keep_motive_percent", &save_panel_controls::margin_percent_button, false},
    {"rb_output_keep_motive_px", &save_panel_controls::margin_px_button, true},
    {"rb_output_keep_size", &save_panel_controls::keep_original_size_radio, false},
    {"rb_output_only_center", &save_panel_controls::center_subject_radio, false},
    {"rb_output_size", &save_panel_controls::fixed_size_radio, false},
    {"rb_output_size_percent", &save_panel_controls::padding_percent_button, false},
    {"rb_output_size_px", &save_panel_controls::padding_px_button, true},
};

struct stored_field {
    const char* key;
    QLineEdit* save_panel_controls::*edit;
};

const stored_field fields[] = {
    {"le_output_keep_motive_border", &save_panel_controls::margin_edit},
    {"le_output_size_border", &save_panel_controls::padding_edit},
    {"le_output_size_x", &save_panel_controls::size_x_edit},
    {"le_output_size_y", &save_panel_controls::size_y_edit},
};

} // namespace

void write_save_panel_values(const save_panel_controls& c, QSettings& s)
{
    for (const stored_radio& r : radios)
        if (const QAbstractButton* button = c.*r.button)
            s.setValue(r.key, button->isChecked());
    for (const stored_field& f : fields)
        if (const QLineEdit* edit = c.*f.edit)
            s.setValue(f.key, edit->text());
    if (c.use_crop_as_subject_box)
        s.setValue("cb_output_shrink_rect_as_subject_size", c.use_crop_as_subject_box->isChecked());
    if (c.show_subject_box_button)
        s.setValue("b_border_padding", c.show_subject_box_button->isChecked());
    if (const kiv::widget_fold* fold = c.save_fold)
        s.setValue("fold_save", fold->is_folded());
}

void read_save_panel_values(save_panel_controls& c, QSettings& s)
{
    // Each radio shares an exclusive group, so only the checked one of a
    // group is applied; a group stored without one keeps the panel's choice.
    // Setting the state does not run the buttons' click slots.
    for (const stored_radio& r : radios)
        if (QAbstractButton* button = c.*r.button; button && s.value(r.key, r.fallback).toBool())
            button->setChecked(true);
    for (const stored_field& f : fields)
        if (QLineEdit* edit = c.*f.edit)
            edit->setText(s.value(f.key, QString()).toString());
    if (c.use_crop_as_subject_box)
        c.use_crop_as_subject_box->setChecked(s.value("cb_output_shrink_rect_as_subject_size", false).toBool());
    if (c.show_subject_box_button)
        c.show_subject_box_button->setChecked(s.value("b_border_padding", false).toBool());
    if (kiv::widget_fold* fold = c.save_fold)
        fold->set_folded(s.value("fold_save", false).toBool());
}
