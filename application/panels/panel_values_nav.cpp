// The values of the navigation, background and photo panels that the window
// keeps between runs (the toggles store themselves at each change).
#include "kiv/widgets/widget_fold.h"
#include "kiv/widgets/dial.h"
#include "panels/panel_controls.h"
#include "panels/panel_values.h"
#include <QLabel>
#include <QSettings>

void write_navigation_panel_values(const navigation_panel_controls& c, QSettings& s)
{
    s.setValue("background_color", slider_value(c.brightness_dial));
    if (c.navigation_fold)
        s.setValue("fold_navigator", c.navigation_fold->is_folded());
}

void read_navigation_panel_values(navigation_panel_controls& c, QSettings& s)
{
    if (c.brightness_dial)
        c.brightness_dial->setValue(s.value("background_color", 0).toInt());
    if (c.navigation_fold)
        c.navigation_fold->set_folded(s.value("fold_navigator", false).toBool());
}

void write_background_panel_values(const background_panel_controls& c, int type, QSettings& s)
{
    s.setValue("background_type", type);
    if (c.background_fold)
        s.setValue("fold_background", c.background_fold->is_folded());
}

void read_background_panel_values(background_panel_controls& c, QSettings& s)
{
    if (c.background_fold)
        c.background_fold->set_folded(s.value("fold_background", false).toBool());
    // The stored type is applied by clicking its button, as a user would.
    const int type = s.value("background_type", 0).toInt();
    QAbstractButton* button = c.background_type_buttons[type >= 0 && type <= 2 ? type : 3];
    if (button)
        button->click();
}

void write_photo_panel_values(const photo_panel_controls& c, QSettings& s)
{
    if (c.photo_fold)
        s.setValue("fold_photo", c.photo_fold->is_folded());
    // The scale x 1,000,000; the dial's position is the percentage x 1000,
    // so no fraction of a percent is lost on the way.
    if (c.scale_dial)
        s.setValue("settings_file_last_scale", static_cast<qlonglong>(c.scale_dial->value()) * 10);
    if (c.shift_x_readout && c.shift_y_readout) {
        s.setValue("settings_file_last_offset_x", c.shift_x_readout->text().toInt());
        s.setValue("settings_file_last_offset_y", c.shift_y_readout->text().toInt());
    }
}

void read_photo_panel_values(photo_panel_controls& c, QSettings& s)
{
    // The scale and shift come back only with the last files (restore_photo_placement).
    if (c.photo_fold)
        c.photo_fold->set_folded(s.value("fold_photo", false).toBool());
}
