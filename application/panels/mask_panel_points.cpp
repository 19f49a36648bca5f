// The black, white and midrange points of the key mask's tone curve and
// "Auto Optimize", which takes the points the histogram suggests.
#include "engine/keying_engine.h"
#include "kiv/widgets/black_white_point_optimizer.h"
#include "kiv/widgets/checkbox.h"
#include "panels/mask_panel.h"
#include "panels/photo_bound.h"
#include <QSettings>
#include <QTimer>

QWidget* mask_panel::make_auto_optimize_box()
{
    auto* box = new kiv::checkbox(tr("Auto Optimize"), nullptr,
                                  settings_.value(QStringLiteral("auto_optimize"), false).toBool());
    box->setToolTip(tr("Optimize the mask by automatically adjusting the black and white points"));
    QObject::connect(box, &QCheckBox::clicked, &window_, [this] { auto_optimize_clicked(); });
    controls_.auto_optimize_box = box;
    return box;
}

QWidget* mask_panel::make_point_widget()
{
    auto* widget = new kiv::black_white_point_optimizer(true);
    controls_.bw_point_widget = widget;
    widget->set_change_notifier([this] { optimizer_points_moved(); });
    widget->set_change_finished_notifier([this] { optimizer_points_released(); });
    widget->set_change_notifier_midrange([this] { optimizer_midrange_moved(); });
    // A move comes a moment after the knot moved: one made on a photo that a
    // load has replaced since is not the next photo's.
    widget->notification_guard = [this] { return still_on_this_photo(engine_); };
    return widget;
}

void mask_panel::optimizer_points_moved()
{
    if (optimizer_busy_ || !controls_.bw_point_widget)
        return;
    optimizer_busy_ = true;
    kiv::black_white_point_optimizer& bw = *controls_.bw_point_widget;
    // The knots report a move a moment after it: take the points from where
    // the knots stand now.
    bw.replace_midrange();
    if (QAbstractButton* box = controls_.auto_optimize_box) {
        const QSignalBlocker quiet(box);
        box->setChecked(false);
    }
    // The moved points become the user's own.
    bw.set_value_black_manual(bw.value_black);
    bw.set_value_white_manual(bw.value_white);
    bw.set_value_black(bw.value_black_manual);
    bw.set_value_white(bw.value_white_manual);
    bw.update_value_midrange_by_value();
    engine_.border_shrink(true, false);
    run_later_on_this_photo(&window_, 1, engine_, [this] { engine_.update_images(); });
    optimizer_busy_ = false;
}

void mask_panel::optimizer_points_released()
{
    engine_.border_shrink(false, false);
    if (host_.rotation_auto_corrected())
        engine_.correct_rotation();
}

void mask_panel::optimizer_midrange_moved()
{
    if (optimizer_busy_ || !controls_.bw_point_widget)
        return;
    optimizer_busy_ = true;
    if (QAbstractButton* box = controls_.auto_optimize_box) {
        const QSignalBlocker quiet(box);
        box->setChecked(false);
    }
    controls_.bw_point_widget->update_value_midrange_by_pos();
    engine_.update_images();
    // Point moves that the midrange move sets off in the widget are not the
    // user's. The flag is the panel's own: cleared whatever photo is shown then.
    QTimer::singleShot(100, &window_, [this] { optimizer_busy_ = false; });
}

void mask_panel::auto_optimize_clicked()
{
    if (!controls_.bw_point_widget)
        return;
    kiv::black_white_point_optimizer& bw = *controls_.bw_point_widget;
    const bool on = is_checked(controls_.auto_optimize_box);
    bw.disable_notifier();
    if (on) {
        bw.set_value_black(bw.histogram.suggested_black);
        bw.set_value_white(bw.histogram.suggested_white);
    } else {
        bw.set_value_black(bw.value_black_manual);
        bw.set_value_white(bw.value_white_manual);
        bw.set_value_black_manual(bw.value_black_manual);
        bw.set_value_white_manual(bw.value_white_manual);
        bw.set_value_black(bw.value_black_manual);
        bw.set_value_white(bw.value_white_manual);
    }
    bw.update_value_midrange_by_value();
    bw.enable_notifier();
    run_later_on_this_photo(&window_, 10, engine_, [this] { engine_.update_images(); });
    settings_.setValue(QStringLiteral("auto_optimize"), on);
}
