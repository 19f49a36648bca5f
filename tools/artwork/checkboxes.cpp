// Check box indicators (16 x 16) and radio indicators (13 x 13), enabled and
// disabled, checked and unchecked.
#include "artwork.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QColor dimmed(QColor c)
{
    // Replaces the alpha instead of scaling it: 110 of 255 leaves an opaque colour about 43%
    // visible.
    c.setAlpha(110);
    return c;
}

QImage check_box(bool checked, bool enabled)
{
    QImage img = artwork::canvas(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor frame = enabled ? artwork::colors::border() : dimmed(artwork::colors::border());
    p.setPen(QPen(frame, 1));
    p.setBrush(enabled ? artwork::colors::field() : QColor(44, 44, 44));
    // Half-pixel coordinates keep the 1-pixel frame sharp: the path runs from 1.5 to 14.5, so the
    // stroke covers 1 to 15 and one clear pixel remains on each side.
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
    if (checked) {
        QPainterPath tick;
        tick.moveTo(4.2, 8.2);
        tick.lineTo(6.8, 10.9);
        tick.lineTo(11.8, 4.9);
        const QColor mark = enabled ? artwork::colors::hover_text() : dimmed(artwork::colors::text());
        p.setPen(QPen(mark, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // QPainter fills an open path as if it were closed, so a brush left set would also paint
        // the triangle between the tick's ends.
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }
    return img;
}

QImage radio(bool checked, bool enabled)
{
    QImage img = artwork::canvas(13, 13);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor frame = enabled ? artwork::colors::border() : dimmed(artwork::colors::border());
    p.setPen(QPen(frame, 1));
    p.setBrush(enabled ? artwork::colors::field() : QColor(44, 44, 44));
    // The stroke reaches from 0 to 13, the full canvas, so a larger circle or wider pen would be
    // cut off.
    p.drawEllipse(QRectF(0.5, 0.5, 12, 12));
    if (checked) {
        // With the frame's pen still set, the dot would get an outline and grow by half a pixel
        // all round.
        p.setPen(Qt::NoPen);
        p.setBrush(enabled ? artwork::colors::hover_text() : dimmed(artwork::colors::text()));
        // Spans 3.5 to 9.5, so its centre, 6.5, is also the ring's.
        p.drawEllipse(QRectF(3.5, 3.5, 6, 6));
    }
    return img;
}

void draw(artwork::writer& out)
{
    out.save("gui/checkbox/unchecked.png", check_box(false, true));
    out.save("gui/checkbox/checked.png", check_box(true, true));
    out.save("gui/checkbox/disabled_unchecked.png", check_box(false, false));
    // The arguments are checked, then enabled, the reverse of the word order in the file name.
    out.save("gui/checkbox/disabled_checked.png", check_box(true, false));
    out.save("gui/radio/unchecked.png", radio(false, true));
    out.save("gui/radio/checked.png", radio(true, true));
    out.save("gui/radio/disabled_unchecked.png", radio(false, false));
    out.save("gui/radio/disabled_checked.png", radio(true, false));
}

const artwork::family registered("checkboxes", draw);

} // namespace
