// The window's state between runs: what the constructor restores (the last
// photo, background and look, every panel value, zoom and centre) and what
// save_settings writes back.
#include "kiv/base/global_storage.h"
#include "kiv/widgets/dial.h"
#include "kiv/widgets/widget_fold.h"
#include "window/kiv_graphics_view.h"
#include "panels/panel_values.h"
#include "window/main_window.h"
#include "window/scene_image.h"
#include "window/settings_numbers.h"

#include <QButtonGroup>
#include <QLabel>
#include <QStandardPaths>
#include <QTimer>
#include <cmath>

namespace {

using flags = kiv::global_storage<std::string, bool>;
const std::string dont_save_flag = "sv_dont_save_settings";

// Keeps save_settings from writing while the last files are reloaded; the
// flag goes even when a loader throws.
struct dont_save_scope {
    dont_save_scope() { flags::set(dont_save_flag, true); }
    ~dont_save_scope() { flags::erase(dont_save_flag); }
    dont_save_scope(const dont_save_scope&) = delete;
    dont_save_scope& operator=(const dont_save_scope&) = delete;
};

// The key-colour button of a stored value: 2 green, 1 red, any other blue
// (the group's ids are 0 green, 1 blue, 2 red).
int key_colour_button_id(int stored)
{
    return stored == 2 ? 0 : stored == 1 ? 2 : 1;
}

// The stored zoom (1: fit) and view centre ((0, 0): left as it is), only
// while a photo is loaded (else fit); the last of the restore's deferred steps.
void restore_view(MainWindow& w, float z, QPointF c)
{
    // A stored zoom and centre belong to a photo; an empty window is fitted.
    if (z != 1.0f && w.engine().working_photo())
        w.zoom(z * 100);
    else
        w.fit(true);
    if (w.main_view && w.engine().working_photo() && !(std::fabs(c.x()) <= 1e-12 && std::fabs(c.y()) <= 1e-12))
        w.main_view->centerOn(c);
    w.restore_finished = true;
}

// The restore's deferred steps once the constructor has ended: border
// shrink, 50 ms later the refresh, 50 ms later restore_view.
void restore_view_steps(MainWindow& w, float stored_zoom, QPointF stored_centre)
{
    // The photo loads of the constructor wait for the metadata tool in a
    // local event loop, where this step may come due: it belongs to the
    // finished window with its photo in, so it waits for the end.
    if (!w.construction_complete) {
        QTimer::singleShot(100, &w, [&w, stored_zoom, stored_centre] { restore_view_steps(w, stored_zoom, stored_centre); });
        return;
    }
    w.engine().border_shrink(false, false);
    QTimer::singleShot(50, &w, [&w, stored_zoom, stored_centre] {
        w.engine().update_images();
        QTimer::singleShot(50, &w, [&w, stored_zoom, stored_centre] { restore_view(w, stored_zoom, stored_centre); });
    });
}

// save_settings writes only after construction and while the last files are
// not being reloaded.
bool settings_writes_allowed(const MainWindow& w)
{
    return w.construction_complete && !flags::get(dont_save_flag, false);
}

} // namespace

void MainWindow::restore_save_folder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    workflow().save_folder = settings.value("path_save", settings.value("photo_path", pictures)).toString();
}

void MainWindow::restore_settings()
{
    QSettings& s = settings;
    const bool reopen = s.value("settings_reopen", true).toBool();
    if (reopen) {
        // A first start keeps the green the window starts with.
        const int id = key_colour_button_id(s.value("chromakey_color", 2).toInt());
        QTimer::singleShot(5, this, [this, id] {
            if (QAbstractButton* button = key_colour_group ? key_colour_group->button(id) : nullptr)
                button->click();
        });
        reopen_last_files();
    } else {
        // A plain background's controls, until the stored type says otherwise.
        QTimer::singleShot(10, this, [this] {
            for (QWidget* widget : plain_background_widgets)
                widget->show();
            for (QWidget* widget : image_only_widgets)
                widget->hide();
        });
    }

    read_save_panel_values(*this, s);
    read_mask_panel_values(*this, s);
    // The stored background type is clicked once the window runs, after the
    // key colour.
    QTimer::singleShot(5, this, [this] { read_background_panel_values(*this, settings); });
    read_navigation_panel_values(*this, s);
    read_photo_panel_values(*this, s);
    if (themes.fold())
        themes.fold()->set_folded(s.value("fold_theme", false).toBool());
    read_modifications_panel_values(*this, s);
    workflow().recent.budget = stored_images_budget(s);

    // Zoom and centre are read now: the refresh below stores the view as it
    // is then, before the stored one is put back.
    const float stored_zoom = stored_float(s, "view_zoom", 1.0f);
    const QPointF stored_centre = stored_point(s, "view_center", QPointF(0, 0));
    QTimer::singleShot(100, this, [this, stored_zoom, stored_centre] { restore_view_steps(*this, stored_zoom, stored_centre); });
}

void MainWindow::reopen_last_files()
{
    QSettings& s = settings;
    {
        const dont_save_scope quiet;
        // Nobody asked for these files just now, and the window is not even
        // shown yet: a file that went away is noted, not put in a box.
        unattended_scope unattended(*this);
        // The photo comes back with the brush its file holds: nothing replaces
        // the layer, so the next brush save keeps the user's corrections.
        workflow().load_photo(s.value("settings_file_last_photo", QString()).toString(), false, true, true);
        load_background(s.value("settings_file_last_background", QString()).toString(), false, false);
        engine().load_lut(s.value("path_lut", QString()).toString());
        restore_photo_placement(s.value("settings_file_last_scale", 1000000).toFloat() / 1000000.0f,
                                QPoint(s.value("settings_file_last_offset_x", 0).toInt(),
                                       s.value("settings_file_last_offset_y", 0).toInt()));
    }
    fit(false);
}

void MainWindow::restore_photo_placement(float scale, QPoint shift)
{
    set_photo_scale(scale);
    // Before the first refresh there is no view image to keep the photo's
    // centre on, and set_photo_scale leaves the scale alone; the stored
    // shift below places the photo, so the scale is taken as it is.
    if (main_item && std::isfinite(scale) && scale >= 0.001f && scale <= 1000.0f &&
        main_item->photo_scale != scale) {
        for (scene_image* item : {main_item, external_item})
            if (item)
                item->photo_scale = scale;
        if (scale_dial)
            scale_dial->setValue_float(scale * 100.0f);
    }
    set_photo_shift(shift);
    update_photo_offset();
    if (shift_x_readout)
        shift_x_readout->setText(QString::number(shift.x()));
    if (shift_y_readout)
        shift_y_readout->setText(QString::number(shift.y()));
    if (photo_shift_readout_hook)
        photo_shift_readout_hook(shift);
}

void MainWindow::save_settings()
{
    if (!settings_writes_allowed(*this))
        return;
    QSettings& s = settings;
    const QString photo_text = photo_path_edit ? photo_path_edit->text() : workflow().photo_path;
    if (!photo_text.isEmpty())
        s.setValue("settings_file_last_photo", photo_text);
    if (background_path_edit && !background_path_edit->text().isEmpty())
        s.setValue("settings_file_last_background", background_path_edit->text());
    write_photo_panel_values(*this, s);
    write_save_panel_values(*this, s);
    write_background_panel_values(*this, main_view_background_type(), s);
    write_navigation_panel_values(*this, s);
    write_mask_panel_values(*this, engine().key_color, s);
    // Without a photo the view shows the fit of nothing (10000 %): kept, it
    // would open the next photo on one corner.
    if (main_view && engine().working_photo()) {
        s.setValue("view_zoom", static_cast<float>(main_view->transform().m11()));
        const QWidget* port = main_view->viewport();
        s.setValue("view_center", main_view->mapToScene(port->width() / 2, port->height() / 2));
    }
    if (themes.fold())
        s.setValue("fold_theme", themes.fold()->is_folded());
    write_modifications_panel_values(*this, s);
}
