/*
 * Turns QSlider's integer position into a linear or logarithmic float value and reports changes
 * through hooks. A move by the user passes from valueChanged through position_changed() to
 * report_change(), at once or queued. set_value() records the new position in last_reported before
 * it moves the slider, so that path stays silent and the hook is called directly, if at all.
 * Painting copies one frame of a sprite sheet, at the place a subclass names in frame_source().
 */
#include "kiv/widgets/fader.h"
#include "kiv/base/exception.h"
#include "kiv/widgets/cut_release.h"
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cmath>

namespace kiv {

namespace {

// (int)v without the undefined cast of a value beyond int.
int truncated(double v)
{
    // Written as a negation so that NaN, which fails every comparison, also ends here and never
    // reaches the cast.
    if (!(v > double(INT_MIN)))
        return INT_MIN;
    if (!(v < double(INT_MAX)))
        return INT_MAX;
    return int(v);
}

int log_position(float v)
{
    // One position is 1/100000 of a decade: the value 10 lies at 100000 and 100 at 200000.
    return truncated(double(std::log10(v) * 100000.0f));
}

} // namespace

fader::fader(double min, double max, double default_v, bool log, const QString& image)
    : fader(min, max, default_v, log, image, QString())
{
}

fader::fader(double min, double max, double default_v, bool log, const QString& image,
             const QString& image_disabled)
    : QSlider(Qt::Horizontal), sprite(image), default_value(default_v), last_reported(truncated(default_v)),
      logarithmic(log)
{
    if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(default_v))
        throw kiv::exception("ERROR: a fader needs finite limits and default.");
    // log10 of 0 or less has no position.
    if (logarithmic && (min <= 0 || max <= 0))
        throw kiv::exception("ERROR: a logarithmic fader needs limits above 0.");
    if (!image_disabled.isEmpty())
        sprite_disabled = QImage(image_disabled);
    setFocusPolicy(Qt::NoFocus);
    if (logarithmic)
        setRange(log_position(float(min)), log_position(float(max)));
    else
        setRange(truncated(min), truncated(max));
    // Connected after setRange(), which can itself move the value, for example from 0 to a minimum
    // of 10.
    connect(this, &QAbstractSlider::valueChanged, this, &fader::position_changed);
    set_value(float(default_v), true);
    // set_value() may return without moving, as for a default outside a logarithmic range, so the
    // record is matched to the real position.
    last_reported = value();
}

float fader::value_float() const
{
    if (logarithmic)
        return float(std::pow(10.0, value() / 100000.0));
    return float(value());
}

void fader::set_value(float v, bool notify)
{
    if (!std::isfinite(v))
        return;
    int position;
    if (logarithmic) {
        if (v <= 0)
            return;
        // Compared as positions: values below 1 apart (0.1 → 0.4) still move
        // the fader, and the ends are reached although their positions were
        // truncated.
        position = log_position(v);
        if (position < minimum() || position > maximum() || position == value())
            return;
    } else {
        // Tested before clamping: with the fader at 42, a call with 42.7 ends here and the hook is
        // not called.
        if (value() == truncated(v))
            return;
        // The hook later gets the clamped value with its fraction: in a range of 0 to 100, 120 is
        // reported as 100, while 42.7 moves to 42 and is reported as 42.7.
        v = std::clamp(v, float(minimum()), float(maximum()));
        position = truncated(v);
    }
    last_reported = position; // reported here, not again by the change
    setValue(position);
    if (notify && value_changed_hook)
        value_changed_hook(v);
}

void fader::position_changed()
{
    if (!queued_reports) {
        report_change();
        return;
    }
    if (report_pending)
        return;
    // Further changes before the timer fires are absorbed; the timer then reports the position of
    // that moment. If the fader is back at the last reported position, nothing is reported.
    report_pending = true;
    QTimer::singleShot(1, this, [this] {
        report_pending = false;
        report_change();
    });
}

void fader::report_change()
{
    if (last_reported == value())
        return;
    last_reported = value();
    if (value_changed_hook)
        value_changed_hook(value_float());
}

int fader::frame_index() const
{
    // Subtracted as doubles, since the difference of two int limits can exceed int.
    const double range = double(maximum()) - double(minimum());
    if (range <= 0)
        return 0;
    // In a range of 0 to 100, the position 50 gives 0.5 * 120 = frame 60 and 100 gives frame 120.
    const int n = int(float(double(value()) - double(minimum())) / float(range) * 120);
    return std::clamp(n, 0, 120);
}

QRect fader::frame_source(int) const
{
    return QRect();
}

void fader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    int dx = 0, dy = 0;
    if (pre_paint_hook)
        pre_paint_hook(painter, dx, dy);
    const bool own_disabled_art = !isEnabled() && !sprite_disabled.isNull();
    if (!isEnabled() && !own_disabled_art)
        painter.setOpacity(0.5);
    const QImage& sheet = own_disabled_art ? sprite_disabled : sprite;
    const QRect source = frame_source(frame_index()).intersected(sheet.rect());
    if (!source.isEmpty())
        painter.drawImage(QPoint(dx, dy), sheet, source);
}

void fader::mousePressEvent(QMouseEvent* event)
{
    QSlider::mousePressEvent(event);
    if (pressed_hook)
        pressed_hook(value_float());
}

void fader::mouseReleaseEvent(QMouseEvent* event)
{
    // A cut press ends where it is: no hook hears of it.
    if (is_cut_release(*event)) {
        QSlider::mouseReleaseEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton && left_released_hook)
        left_released_hook(value_float());
    if (event->button() == Qt::RightButton) {
        if (right_click_hook)
            right_click_hook();
        else
            set_value(float(default_value), true);
    }
    if (released_hook)
        released_hook(value_float());
    // Called at every release that is not cut, even when the value is unchanged, so the hook has
    // to tolerate repeats.
    if (value_changed_hook)
        value_changed_hook(value_float());
    // A drag's own release handling reports it; once per release either way.
    if (!isSliderDown())
        emit sliderReleased();
    // Comes last because it ends a drag, and the isSliderDown() test above needs the state before
    // that.
    QSlider::mouseReleaseEvent(event);
}

void fader::wheelEvent(QWheelEvent* event)
{
    // Accepted without calling QSlider, so the wheel neither moves the fader nor passes on to a
    // parent such as a scroll area.
    event->accept();
}

void fader::keyPressEvent(QKeyEvent* event)
{
    event->accept();
}

void fader::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
}

} // namespace kiv
