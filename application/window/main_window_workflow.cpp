// What the window shows of the photo workflow and the panels' values it
// hands it.
#include "kiv/ipc/ipc_v2_server.h"
#include "kiv/widgets/black_white_point_optimizer.h"
#include "window/dialog_saving.h"
#include "window/kiv_graphics_view.h"
#include "window/kiv_graphics_view_navigation.h"
#include "window/main_window.h"
#include <QTimer>

// Ties the photo workflow to the window in both directions. The workflow's signals fill the path
// fields, press the view buttons, end mouse gestures and refresh the histogram and thumbnails,
// while the panels' present values are gathered into one workflow_options whenever they are asked
// for. Panels may be absent, so most handlers test their widget first.
sv_dialog_saving* MainWindow::make_saving_dialog(MainWindow* window)
{
    // The window is the dialog's parent and deletes it; modal to the application, it keeps input
    // from the other windows while it is shown.
    auto* dialog = new sv_dialog_saving(window);
    dialog->setWindowModality(Qt::ApplicationModal);
    return dialog;
}

void MainWindow::connect_workflow()
{
    connect(&flow, &photo_workflow::photo_path_changed, this, [this](const QString& path) {
        if (photo_path_edit)
            photo_path_edit->setText(path);
    });
    connect(&flow, &photo_workflow::output_name_changed, this, [this](const QString& stem) {
        if (output_name_edit)
            output_name_edit->setText(stem);
    });
    connect(&flow, &photo_workflow::photo_loaded, this, [this](bool first) {
        // The composite view is chosen at each load, but the fit only at the first, so a later
        // load does not ask for a new fit here.
        post_click(composite_view_button);
        if (first)
            post_click(navigation_fit_button);
    });
    connect(&flow, &photo_workflow::photo_size_changed, this, [this] {
        // The click waits for the event loop, so the code that emitted the signal finishes first.
        // The button is tested when the timer fires, and with the window as context the call is
        // dropped if the window has gone by then.
        QTimer::singleShot(0, this, [this] {
            if (navigation_fit_button)
                navigation_fit_button->click();
        });
    });
    connect(&flow, &photo_workflow::working_photo_changed, this, &MainWindow::recompute_key_histogram);
    // Another photo is shown: what a person was doing with the mouse on the
    // one before ends there (a stroke, a drag, an alignment's first click,
    // the polygon being edited).
    connect(&flow, &photo_workflow::working_photo_changed, this, [this] {
        if (main_view)
            main_view->end_gesture();
        // Node and polygon indices belong to the photo before; -1 selects none, so nothing can be
        // dragged by a stale index.
        alignment_start = QPointF();
        current_polygon = -1;
        selected_node = -1;
    });
    connect(&flow, &photo_workflow::photo_stepped, this, [this] {
        if (bw_point_widget)
            bw_point_widget->update_value_midrange_by_value();
    });
    connect(&flow, &photo_workflow::navigation_refit, this, &MainWindow::fit_navigation_view);
    connect(&flow, &photo_workflow::thumbnails_changed, this, &MainWindow::update_thumbnails);
    connect(&flow, &photo_workflow::action_done, this, [this](const QString& name, const QStringList& failed) {
        if (!remote_server->is_connected())
            return;
        // "Failed" is sent only when something failed: its absence tells the companion that no
        // failure was reported.
        QVariantMap arguments{{QStringLiteral("Name"), name}};
        if (!failed.isEmpty())
            arguments.insert(QStringLiteral("Failed"), failed);
        remote_server->call_async_void(QStringLiteral("ActionDone"), arguments);
    });
}

workflow_options MainWindow::workflow_panel_values() const
{
    // A copy of the values at this moment; later changes in the panels do not reach it. Fields
    // whose widget is missing keep the defaults of workflow_options.
    workflow_options o;
    o.auto_save = is_checked(toggle_auto_save);
    o.detect_newcomer = is_checked(toggle_detect_newcomer);
    o.ignore_orientation = is_checked(toggle_ignore_orientation);
    o.fixed_size = is_checked(fixed_size_radio);
    o.size_x = int_value(size_x_edit);
    o.size_y = int_value(size_y_edit);
    o.padding = int_value(padding_edit);
    // Tells a missing field apart from one that is there but empty.
    o.has_output_field = output_name_edit != nullptr;
    if (output_name_edit)
        o.output_field_text = output_name_edit->text();
    o.shrink_mask = is_checked(shrink_mask_box);
    o.auto_optimize = is_checked(auto_optimize_box);
    if (bw_point_widget) {
        o.has_points = true;
        // Black and white are the manual points, not value_black and value_white, which brush_read
        // may replace with the histogram's suggestions.
        o.black = bw_point_widget->value_black_manual;
        o.white = bw_point_widget->value_white_manual;
        o.midrange = bw_point_widget->value_midrange;
    }
    o.photo_shift = main_photo_shift();
    o.photo_scale = main_photo_scale();
    o.background_blur = slider_value(background_blur_fader);
    // Requires the path field as well as the image type, which is why the field is read below
    // without another test.
    o.image_background = main_view_background_type() == 3 && background_path_edit;
    if (o.image_background)
        o.background_path = background_path_edit->text();
    if (lut_path_edit)
        o.lut_path = lut_path_edit->text();
    return o;
}

void MainWindow::recompute_key_histogram()
{
    if (!bw_point_widget)
        return;
    // A reference to the widget's own histogram: both branches below change what the widget draws.
    kiv::color_histogram& histogram = bw_point_widget->histogram;
    // A calculation over no pixels would keep what it had: the histogram of a
    // photo that is no longer there.
    if (engine().working_photo().width() > 0 && engine().working_photo().height() > 0)
        histogram.calculate_chroma(engine().working_photo().pixels(), engine().key_color);
    else
        histogram = kiv::color_histogram();
    bw_point_widget->update();
}

void MainWindow::fit_navigation_view()
{
    if (navigation_view)
        navigation_view->fit();
}
