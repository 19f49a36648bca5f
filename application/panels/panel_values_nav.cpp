// The values of the navigation, background and photo panels that the window
// keeps between runs (the toggles store themselves at each change).
#include "kiv/widgets/widget_fold.h"
#include "kiv/widgets/dial.h"
#include "window/main_window.h"
#include "window/scene_image.h"
#include <QLabel>

void MainWindow::write_navigation_panel_values(QSettings& s) const
{
    s.setValue("background_color", slider_value(brightness_dial));
    if (navigation_fold)
        s.setValue("fold_navigator", navigation_fold->is_folded());
}

void MainWindow::read_navigation_panel_values(QSettings& s)
{
    if (brightness_dial)
        brightness_dial->setValue(s.value("background_color", 0).toInt());
    if (navigation_fold)
        navigation_fold->set_folded(s.value("fold_navigator", false).toBool());
}

void MainWindow::write_background_panel_values(QSettings& s) const
{
    s.setValue("background_type", main_view_background_type());
    if (background_fold)
        s.setValue("fold_background", background_fold->is_folded());
}

void MainWindow::read_background_panel_values(QSettings& s)
{
    if (background_fold)
        background_fold->set_folded(s.value("fold_background", false).toBool());
    // The stored type is applied by clicking its button, as a user would.
    const int type = s.value("background_type", 0).toInt();
    QAbstractButton* button = background_type_buttons[type >= 0 && type <= 2 ? type : 3];
    if (button)
        button->click();
}

void MainWindow::write_photo_panel_values(QSettings& s) const
{
    if (photo_fold)
        s.setValue("fold_photo", photo_fold->is_folded());
    if (scale_dial)
        s.setValue("settings_file_last_scale",
                   static_cast<int>(static_cast<float>(scale_dial->value() / 1000) * 10000));
    if (shift_x_readout && shift_y_readout) {
        s.setValue("settings_file_last_offset_x", shift_x_readout->text().toInt());
        s.setValue("settings_file_last_offset_y", shift_y_readout->text().toInt());
    }
}

void MainWindow::read_photo_panel_values(QSettings& s)
{
    // The scale and shift come back only with the last files (restore_photo_placement).
    if (photo_fold)
        photo_fold->set_folded(s.value("fold_photo", false).toBool());
}
