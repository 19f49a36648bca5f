/*
 * Paints a fader from shapes and a knob image instead of sprite frames, and maps its position to
 * the number shown as text. Both the knob and the text follow the current position at each paint.
 */
#include "kiv/widgets/fader.h"
#include <QPainter>
#include <QPainterPath>

namespace kiv {

fader_long_round::fader_long_round(double min, double max, double default_v, bool log, const QString& knob_image)
    : kiv::fader(min, max, default_v, log, knob_image)
{
    // Several moves within one turn of the event loop lead to a single report.
    queued_reports = true;
}

float fader_long_round::displayed_value() const
{
    const float v = value_float();
    if (display_hook)
        return display_hook(v);
    // Equal ends mean that no display scale is set, so the plain value is shown.
    if (display_low == display_high)
        return v;
    const double range = double(maximum()) - double(minimum());
    const float t = range > 0 ? float((double(value()) - double(minimum())) / range) : 0.f;
    // Two straight pieces meet at display_mid. With 0, 10 and 100, a quarter of the way shows 0 +
    // 10 * 2 * 0.25 = 5 and three quarters shows 10 + 90 * 2 * 0.25 = 55.
    if (t < 0.5f)
        return display_low + (display_mid - display_low) * 2 * t;
    return display_mid + (display_high - display_mid) * 2 * (t - 0.5f);
}

void fader_long_round::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    int dx = 0, dy = 0;
    if (pre_paint_hook)
        pre_paint_hook(p, dx, dy);
    if (!isEnabled())
        p.setOpacity(0.5);

    const int w = width(), h = height();
    const bool text = !format.isEmpty();
    const int k = text ? h - 25 : h - 5;
    const double range = double(maximum()) - double(minimum());
    if (text) {
        p.setPen(QColor(228, 228, 228));
        QFont font = p.font();
        font.setPixelSize(12);
        font.setWeight(75);
        p.setFont(font);
        p.drawText(QRect(0, 0, w, h), format.arg(double(displayed_value()), 0, 'f', precision));
    }
    const double d = range > 0 ? (default_value - minimum()) / range : 0;
    p.setPen(QPen(QColor(80, 80, 80), 2));
    // Shifted by half a knob, because the knob's centre travels from k / 2 to w - k / 2.
    const double mark_x = k / 2.0 + (w - k) * d;
    p.drawLine(QPointF(mark_x, text ? 17 : -3), QPointF(mark_x, h));

    p.setPen(QPen(QColor(80, 80, 80), 1));
    p.setBrush(QColor(56, 56, 56));
    p.drawRoundedRect(QRectF(1, text ? 21 : 1, w - 2, text ? h - 27 : h - 7), k / 2.0, k / 2.0);

    const double t = range > 0 ? (double(value()) - minimum()) / range : 0;
    // The travel is the width less the knob, so the knob stays inside: w = 200 and k = 25 put the
    // middle position at 87.
    const int x = int((w - k) * t);
    if (k > 0 && !sprite.isNull())
        p.drawImage(QRect(x, text ? 20 : 0, k, k), sprite);
}

} // namespace kiv
