// The background type buttons' switch: what the views, the photo's
// placement controls, the output size and the scene rectangle do when the
// background becomes plain or the picture.
#include "kiv/widgets/widget_fold.h"
#include "window/kiv_graphics_view.h"
#include "window/main_window.h"
#include "window/scene_image.h"
#include <QTimer>

// Type 3 is the picture and lower types are plain colours; asking for 3 with no background loaded
// returns before anything changes. Both branches switch the panels' widgets, carry the view
// between photo and background pixels if the composite is on show, set the new type and end in the
// shared finish step.
void MainWindow::background_type_clicked(int type)
{
    const int old = main_view_background_type();
    if (type == 3 && !engine().background_work)
        return;
    auto finish = [this] {
        fit(false);
        refit_external_view();
        set_output_text();
        if (engine().view_mode == 4)
            engine().update_images();
        refit_external_view();
        update();
    };
    const float r = photo_to_background_factor();
    if (type < 3) {
        if (type != 2 && main_view)
            main_view->update();
        for (QWidget* w : photo_placement_controls)
            w->hide();
        for (QWidget* w : {photo_shift_header, photo_scale_header})
            if (w)
                w->hide();
        for (QWidget* w : plain_background_widgets)
            w->show();
        for (QWidget* w : image_only_widgets)
            w->hide();
        // Carried before the new type and the fit, so that the same part stays in sight. With a
        // factor of 2, a shift of (200, 100) and a zoom of 50%, the background point (1000, 800)
        // becomes the photo point (400, 350) at 100%.
        if (engine().view_mode >= 3 && old == 3 && r > 0)
            carry_main_view(false, QRectF(0, 0, engine().working_photo().width(), engine().working_photo().height()));
        if (main_view)
            main_view->background_type = static_cast<unsigned char>(type);
        finish();
        return;
    }
    for (QWidget* w : photo_placement_controls)
        w->show();
    if (main_view) {
        // The view holds type 3 only while the placement headers are shown; the old type is back
        // before the view is carried over.
        main_view->background_type = 3;
        display_shift_scale(photo_fold ? !photo_fold->is_folded() : true);
        main_view->background_type = static_cast<unsigned char>(old);
    }
    for (QWidget* w : plain_background_widgets)
        w->hide();
    for (QWidget* w : image_only_widgets)
        w->show();
    // The output then takes the background's size: the subject-relative
    // sizes do not apply to an image background.
    for (QAbstractButton* b : {keep_subject_radio, center_subject_radio, padding_px_button, padding_percent_button,
                               margin_px_button, margin_percent_button})
        if (is_checked(b)) {
            if (keep_original_size_radio)
                keep_original_size_radio->setChecked(true);
            break;
        }
    if (engine().view_mode >= 3 && old != 3 && r > 0) {
        carry_main_view(true, QRectF(0, 0, engine().background_work.width(), engine().background_work.height()));
        // Runs from the event loop, after this call has set type 3; the test for old != 3 then
        // keeps the repeated click from carrying the view again.
        QTimer::singleShot(0, this, [this] { background_type_buttons[3]->click(); });
    }
    if (main_view)
        main_view->background_type = 3;
    finish();
}
