// What the panels ask of the window (window_panel_host).
#include "kiv/widgets/colorpicker.h"
#include "window/main_window.h"
#include "window/scene_image.h"
#include "window/window_panel_host.h"
#include "window/window_shortcuts.h"
#include <QLabel>
#include <QTimer>

// Passes the panels' requests on to the main window, mostly as plain calls. Shifting the photo is
// the exception: it runs the whole chain of new shift, readouts, saved settings and refreshed
// views itself. Opening a background can be refused, and refitting the views is put off to the
// event loop.
void window_panel_host::zoom(float percent)
{
    window_.zoom(percent);
}

void window_panel_host::fit_main_view()
{
    window_.fit(true);
}

void window_panel_host::pick_colour()
{
    // The picked colour goes to the companion through the picker's picked
    // signal, which the window follows.
    window_.colour_picker->show_overlay(true);
    // A request during a running pick only shows the overlay again and does not start a second
    // pick.
    if (!window_.colour_picker->is_picking())
        window_.colour_picker->pick(5);
}

void window_panel_host::set_photo_scale(float scale)
{
    window_.set_photo_scale(scale);
}

void window_panel_host::shift_photo(QPoint direction)
{
    MainWindow& w = window_;
    if (!w.main_item)
        return;
    // The direction is multiplied by the panel's step: (-1, 0) with a step of 10 takes a shift of
    // (200, 50) to (190, 50), and only the x readout is rewritten. The readouts are read back from
    // the item, so they follow the shift it holds.
    w.set_photo_shift(w.main_item->photo_shift + direction * shift_value());
    w.update_photo_offset();
    if (direction.y() != 0 && w.shift_y_readout)
        w.shift_y_readout->setText(QString::number(w.main_item->photo_shift.y()));
    if (direction.x() != 0 && w.shift_x_readout)
        w.shift_x_readout->setText(QString::number(w.main_item->photo_shift.x()));
    w.save_settings();
    if (w.engine().view_mode == 4)
        w.engine().update_images();
    w.refit_external_view();
    w.update();
}

void window_panel_host::reset_photo_alignment()
{
    window_.reset_photo_alignment();
}

void window_panel_host::show_placement_headers(bool fold_open)
{
    window_.display_shift_scale(fold_open);
}

void window_panel_host::refit_views_soon()
{
    // The zero timer lets the caller finish first. The window as context cancels the click if the
    // window goes, but the lambda also reads through this host, which must still exist then.
    QTimer::singleShot(0, &window_, [this] {
        if (window_.navigation_fit_button)
            window_.navigation_fit_button->click();
    });
}

void window_panel_host::background_type_clicked(int type)
{
    window_.background_type_clicked(type);
}

bool window_panel_host::open_background(const QString& path)
{
    // The companion may have started a folder batch while the dialog was up:
    // its photos keep the background they began with.
    if (window_.workflow().refuse_during_batch())
        return false;
    // Also fits the photo: 2000 x 3000 on a 6000 x 4000 background gets a scale of about 0.444 and
    // an x shift of 1666.
    window_.load_background(path, true, true);
    // True means only that the request was not refused; load_background reports an unreadable file
    // itself and returns nothing.
    return true;
}

void window_panel_host::background_previous()
{
    window_.background_previous();
}

void window_panel_host::background_next()
{
    window_.background_next();
}

void window_panel_host::end_polygon_editing()
{
    window_.current_polygon = -1;
    window_.selected_node = -1;
}

void window_panel_host::repaint_views()
{
    window_.repaint_views();
}

bool window_panel_host::rotation_auto_corrected() const
{
    return is_checked(window_.auto_correct_box);
}
