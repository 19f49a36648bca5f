// The window as the photo workflow's host (window_workflow_host): what the
// workflow asks of people, of the saving dialog and of the panels, each done
// as the window did it itself.
#include "window/window_workflow_host.h"
#include "kiv/ui/message_box.h"
#include "kiv/widgets/black_white_point_optimizer.h"
#include "kiv/widgets/button_dark.h"
#include "window/dialog_saving.h"
#include "window/main_window.h"
#include "workflow/brush_record.h"
#include <QFileDialog>
#include <QProgressBar>

// Passes the workflow's requests on to the window: problems go to its problem reporter, questions
// to message boxes, record values to the panels and progress to the saving dialog. Questions are
// answered with "none" while the window works unattended, so the workflow never waits for a person
// then. Restoring a record changes the point widget with its notifier off, and the shift it stores
// is painted only once brush_read copies it over.
void window_workflow_host::report_problem(QMessageBox::Icon icon, const QString& title, const QString& text,
                                          const QString& line)
{
    window_.report_problem(icon, title, text, line);
}

void window_workflow_host::tell_problem(const QString& title, const QString& text, const QString& line)
{
    window_.problems.tell(title, text, line);
}

void window_workflow_host::begin_unattended()
{
    window_.problems.begin_unattended();
}

void window_workflow_host::end_unattended()
{
    window_.problems.end_unattended();
}

bool window_workflow_host::works_unattended() const
{
    return window_.problems.works_unattended();
}

void window_workflow_host::show_word(const QString& title, const QString& text)
{
    window_.problems.show_word(title, text);
}

void window_workflow_host::withdraw_word()
{
    window_.problems.withdraw_word();
}

namespace {

// Nobody is there to answer (the program is going): the question gets none.
bool nobody_to_ask(const window_workflow_host& host, const QString& title)
{
    if (!host.works_unattended())
        return false;
    qInfo("Not asked, nobody need answer now: %s", qUtf8Printable(title));
    return true;
}

} // namespace

QMessageBox::StandardButton window_workflow_host::ask(const QString& title, const QString& text,
                                                      QMessageBox::StandardButtons buttons)
{
    // NoButton is neither a yes nor a no, so the caller must treat it as a question left open.
    if (nobody_to_ask(*this, title))
        return QMessageBox::NoButton;
    return kiv::message_box::question(&window_, title, text, buttons);
}

QMessageBox::StandardButton window_workflow_host::ask(const QString& title, const QString& text, const QString& yes,
                                                      const QString& no, QMessageBox::StandardButton default_button)
{
    if (nobody_to_ask(*this, title))
        return QMessageBox::NoButton;
    return kiv::message_box::question(&window_, title, text, yes, no, default_button, default_button);
}

void window_workflow_host::show_error(const QString& title, const QString& text)
{
    kiv::message_box::critical(&window_, title, text, QMessageBox::Ok);
}

QString window_workflow_host::ask_save_file(const QString& title, const QString& start, const QString& filters)
{
    // An empty path is also what the file dialog returns on Cancel, so callers need only one test
    // for both.
    if (nobody_to_ask(*this, title))
        return QString();
    return QFileDialog::getSaveFileName(&window_, title, start, filters);
}

workflow_options window_workflow_host::options() const
{
    return window_.workflow_panel_values();
}

void window_workflow_host::set_auto_save(bool on)
{
    if (window_.toggle_auto_save)
        window_.toggle_auto_save->setChecked(on);
}

void window_workflow_host::set_ignore_orientation(bool on)
{
    if (window_.toggle_ignore_orientation)
        window_.toggle_ignore_orientation->setChecked(on);
}

void window_workflow_host::prepare_points()
{
    kiv::black_white_point_optimizer* widget = window_.bw_point_widget;
    // Only points not yet set, with white practically at 0, are prepared; white at 0.5 is left
    // alone. The negated comparison also returns for a NaN.
    if (!widget || !(widget->value_white < 0.001f))
        return;
    kiv::black_white_point_optimizer& bw = *widget;
    // The notifier stays off until all the points are set, so that no half-changed pair is
    // announced.
    bw.disable_notifier();
    float black = 0.0f;
    float white = 1.0f;
    if (is_checked(window_.auto_optimize_box)) {
        // Unlike update(), repaint() paints at once, so the points are read after the widget has
        // drawn itself. They are kept in locals because the knots are reset next; with the box
        // off, the full range 0 to 1 is used.
        bw.repaint();
        black = bw.value_black;
        white = bw.value_white;
    }
    bw.reset_knots();
    bw.set_value_black_manual(black);
    bw.set_value_white_manual(white);
    bw.set_value_black(black);
    bw.set_value_white(white);
    bw.enable_notifier();
    bw.repaint();
}

void window_workflow_host::apply_record_controls(const brush_settings& r, bool apply_auto_optimize)
{
    if (kiv::black_white_point_optimizer* widget = window_.bw_point_widget) {
        kiv::black_white_point_optimizer& bw = *widget;
        bw.disable_notifier();
        // On the second pass each setter runs when all four points have already been given the
        // record's values, so the result does not hang on the points of the photo before.
        for (int twice = 0; twice < 2; ++twice) {
            bw.set_value_black_manual(r.black);
            bw.set_value_white_manual(r.white);
            bw.set_value_black(r.black);
            bw.set_value_white(r.white);
        }
        bw.set_value_midrange(r.midrange);
        // This also moves the shift to keep the photo's centre: with a preview 1000 wide, a
        // background 2000 wide and the scale going from 1 to 0.5, it adds (2000 - 1000) / 2 = 500
        // horizontally.
        if (r.has_photo_scale)
            window_.set_photo_scale(r.photo_scale);
        bw.update_value_midrange_by_value();
        bw.enable_notifier();
    } else if (r.has_photo_scale) {
        // The scale does not depend on the point widget, so it is applied without one too.
        window_.set_photo_scale(r.photo_scale);
    }
    if (window_.shrink_mask_box)
        window_.shrink_mask_box->setChecked(r.shrink_mask);
    // The box changes only if the record holds a value for it and the caller wants it applied;
    // otherwise the person's choice stands.
    if (r.has_auto_optimize && apply_auto_optimize && window_.auto_optimize_box)
        window_.auto_optimize_box->setChecked(r.auto_optimize);
}

void window_workflow_host::apply_record_placement(const brush_settings& r)
{
    // Sets the shift outright, so it must follow apply_record_controls: a scale applied afterwards
    // would move the photo away from the recorded place.
    window_.set_photo_shift(QPoint(r.photo_shift_x, r.photo_shift_y));
    if (window_.background_blur_fader)
        window_.background_blur_fader->setValue(r.background_blur);
}

void window_workflow_host::load_background(const QString& path)
{
    window_.load_background(path, true, false);
}

void window_workflow_host::brush_read()
{
    window_.update_photo_offset();
    kiv::black_white_point_optimizer* widget = window_.bw_point_widget;
    // With the box on, the suggestions for this photo and key colour replace the record's points;
    // an empty photo has no pixels to count and leaves them.
    if (is_checked(window_.auto_optimize_box) && widget && window_.engine().working_photo()) {
        kiv::black_white_point_optimizer& bw = *widget;
        bw.histogram.calculate_chroma(window_.engine().working_photo().pixels(), window_.engine().key_color);
        bw.disable_notifier();
        bw.set_value_black(bw.histogram.suggested_black);
        bw.set_value_white(bw.histogram.suggested_white);
        bw.enable_notifier();
        bw.repaint();
    }
}

void window_workflow_host::raise_window()
{
    window_.activateWindow();
    window_.raise();
}

void window_workflow_host::close_window()
{
    window_.close();
}

void window_workflow_host::end_questions()
{
    window_.end_questions();
}

void window_workflow_host::resume_questions()
{
    window_.resume_questions();
}

void window_workflow_host::open(bool counted)
{
    window_.dialog_saving->show(counted);
    window_.dialog_saving->raise();
}

void window_workflow_host::place()
{
    centre_on(*window_.dialog_saving, window_);
    window_.dialog_saving->activateWindow();
}

void window_workflow_host::start_count(int total)
{
    QProgressBar* bar = window_.dialog_saving->progress_bar;
    // The range is set before the value, which must lie inside it. A total of 0 makes the bar a
    // busy indicator without a count.
    bar->setRange(0, total);
    bar->setValue(0);
    bar->setTextVisible(true);
}

void window_workflow_host::count_one()
{
    QProgressBar* bar = window_.dialog_saving->progress_bar;
    // With a total of 5, the fifth call fills the bar. The estimate is worked out after the step,
    // so that it counts the item just finished.
    bar->setValue(bar->value() + 1);
    window_.dialog_saving->calc_eta();
}

void window_workflow_host::close()
{
    // Hidden, not deleted: the same dialog is shown again by the next open().
    window_.dialog_saving->hide();
}

bool window_workflow_host::shown() const
{
    return window_.dialog_saving->isVisible();
}

bool window_workflow_host::cancel_offered() const
{
    // isHidden() is true only for a button hidden itself; isVisible() would also be false whenever
    // the dialog is not on screen.
    return !window_.dialog_saving->cancel_button->isHidden();
}

bool window_workflow_host::cancelled() const
{
    return window_.dialog_saving->cancelled;
}

void window_workflow_host::clear_cancelled()
{
    // close() only hides the dialog and leaves this flag as it is, so an earlier Cancel has to be
    // cleared explicitly.
    window_.dialog_saving->cancelled = false;
}

void window_workflow_host::tell(const QString& text)
{
    window_.dialog_saving->tell(text);
}
