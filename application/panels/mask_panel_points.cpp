// The black, white and midrange points of the key mask's tone curve and
// "Auto Optimize", which takes the points the histogram suggests.
#include "kiv/widgets/black_white_point_optimizer.h"
#include "kiv/widgets/checkbox.h"
#include "panels/mask_panel_parts.h"
#include "panels/mask_panel.h"
#include "window/main_window.h"
#include <QTimer>

QWidget* make_auto_optimize_box(MainWindow& w)
{
    auto* box = new kiv::checkbox(MainWindow::tr("Auto Optimize"), nullptr,
                                  w.settings.value(QStringLiteral("auto_optimize"), false).toBool());
    box->setToolTip(MainWindow::tr("Optimize the mask by automatically adjusting the black and white points"));
    QObject::connect(box, &QCheckBox::clicked, &w, [&w] { auto_optimize_clicked(w); });
    w.auto_optimize_box = box;
    return box;
}

QWidget* make_point_widget(MainWindow& w)
{
    auto* widget = new kiv::black_white_point_optimizer(true);
    w.bw_point_widget = widget;
    widget->set_change_notifier([&w] { optimizer_points_moved(w); });
    widget->set_change_finished_notifier([&w] { optimizer_points_released(w); });
    widget->set_change_notifier_midrange([&w] { optimizer_midrange_moved(w); });
    return widget;
}

void optimizer_points_moved(MainWindow& w)
{
    if (w.optimizer_busy || !w.bw_point_widget)
        return;
    w.optimizer_busy = true;
    kiv::black_white_point_optimizer& bw = *w.bw_point_widget;
    // The knots report a move a moment after it: take the points from where
    // the knots stand now.
    bw.replace_midrange();
    if (w.auto_optimize_box) {
        const QSignalBlocker quiet(w.auto_optimize_box);
        w.auto_optimize_box->setChecked(false);
    }
    // The moved points become the user's own.
    bw.set_value_black_manual(bw.value_black);
    bw.set_value_white_manual(bw.value_white);
    bw.set_value_black(bw.value_black_manual);
    bw.set_value_white(bw.value_white_manual);
    bw.update_value_midrange_by_value();
    w.engine().border_shrink(true, false);
    QTimer::singleShot(1, &w, [&w] { w.engine().update_images(); });
    w.optimizer_busy = false;
}

void optimizer_points_released(MainWindow& w)
{
    w.engine().border_shrink(false, false);
    if (is_checked(w.auto_correct_box))
        w.engine().correct_rotation();
}

void optimizer_midrange_moved(MainWindow& w)
{
    if (w.optimizer_busy || !w.bw_point_widget)
        return;
    w.optimizer_busy = true;
    if (w.auto_optimize_box) {
        const QSignalBlocker quiet(w.auto_optimize_box);
        w.auto_optimize_box->setChecked(false);
    }
    w.bw_point_widget->update_value_midrange_by_pos();
    w.engine().update_images();
    // Point moves that the midrange move sets off in the widget are not the user's.
    QTimer::singleShot(100, &w, [&w] { w.optimizer_busy = false; });
}

void auto_optimize_clicked(MainWindow& w)
{
    if (!w.bw_point_widget)
        return;
    kiv::black_white_point_optimizer& bw = *w.bw_point_widget;
    const bool on = is_checked(w.auto_optimize_box);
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
    QTimer::singleShot(10, &w, [&w] { w.engine().update_images(); });
    w.settings.setValue(QStringLiteral("auto_optimize"), on);
}
