// Icons of the navigation, photo and background panels: open, arrows, the
// small fit arrow, the look's eye, the background type swatches, the external
// view, the pipette, the zoom list's arrow and the brightness dial's face.
#include "artwork.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

namespace {

using artwork::icon_grey;
using artwork::icon_white;
using artwork::smooth_painter;

// An arrow pointing along (dx, dy) on a 15 x 15 canvas.
QImage arrow(int rotation, int size)
{
    QImage img = artwork::canvas(size, size);
    smooth_painter p(&img);
    // The arrow is modelled pointing right around the origin, so the canvas centre has to be moved
    // there before turning. Angles go clockwise on screen: 90 points down and 270 up.
    p.translate(size / 2.0, size / 2.0);
    p.rotate(rotation);
    // All lengths derive from this one, so the shape scales with the canvas. At size 15 it is 5.4:
    // the tip lies at 5.4, the head's base at -2.16, and the shaft runs from -5.4 to -1.62,
    // overlapping the head by 0.54 so that no seam shows.
    const double h = size * 0.36;
    p.setPen(Qt::NoPen);
    p.setBrush(icon_white);
    p.drawPolygon(QPolygonF({{h, 0}, {-h * 0.4, -h}, {-h * 0.4, h}}));
    p.drawRect(QRectF(-h, -h * 0.3, h * 0.7, h * 0.6));
    return img;
}

QImage eye(bool open)
{
    QImage img = artwork::canvas(19, 13);
    smooth_painter p(&img);
    QPainterPath lid;
    lid.moveTo(1, 6.5);
    // A quadratic curve gets only halfway to its control point. The control at -2.5 lifts the
    // upper lid to y 2 and the one at 15.5 lowers the other to y 11, so both stay inside the 13
    // rows.
    lid.quadTo(9.5, -2.5, 18, 6.5);
    lid.quadTo(9.5, 15.5, 1, 6.5);
    p.setPen(QPen(icon_grey, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(lid);
    p.setPen(Qt::NoPen);
    p.setBrush(open ? QColor(120, 200, 120) : icon_grey);
    p.drawEllipse(QPointF(9.5, 6.5), 2.6, 2.6);
    if (!open) {
        p.setPen(QPen(icon_grey, 1.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(2, 12), QPointF(17, 1));
    }
    return img;
}

// A swatch in a grey frame: plain colour, checker (transparent) or a landscape (image).
QImage swatch(int kind)
{
    QImage img = artwork::canvas(17, 16);
    smooth_painter p(&img);
    const QRectF inner(3.5, 3.5, 10, 9);
    // Kind 0 is the checker, 1 white and 2 black; any other value falls through to the landscape.
    if (kind == 0) {
        // Nine cells of 10/3 by 3 fill the 10 x 9 field exactly. Even sums of x and y are light,
        // so the corners and the centre are light.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                p.fillRect(QRectF(inner.x() + x * 10 / 3.0, inner.y() + y * 3, 10 / 3.0, 3),
                           (x + y) % 2 ? QColor(102, 102, 102) : QColor(200, 200, 200));
    } else if (kind == 1 || kind == 2) {
        p.fillRect(inner, kind == 1 ? QColor(255, 255, 255) : QColor(0, 0, 0));
    } else {
        p.fillRect(inner, QColor(90, 150, 220));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 160, 70));
        // The base and the outer points repeat the edges of `inner` (3.5 + 9 = 12.5 and 3.5 + 10 =
        // 13.5), so they must move along if that rectangle changes.
        p.drawPolygon(QPolygonF({{3.5, 12.5}, {7.5, 7.5}, {10.5, 10.5}, {12, 9}, {13.5, 12.5}}));
    }
    p.setPen(QPen(icon_grey, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1.5, 1.5, 14, 13), 2.5, 2.5);
    return img;
}

QImage external_view()
{
    QImage img = artwork::canvas(22, 20);
    smooth_painter p(&img);
    p.setPen(QPen(icon_white, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2, 3, 18, 12), 1.5, 1.5);
    // The stem starts on the screen's lower edge, 3 + 12 = 15. It ends at 18, inside the foot,
    // whose 1.6 pen covers 17.7 to 19.3.
    p.drawLine(QPointF(11, 15), QPointF(11, 18));
    p.drawLine(QPointF(7, 18.5), QPointF(15, 18.5));
    return img;
}

// Drawn upright from the bulb at -9 to the point at 9.5, then turned so that the point is at the
// lower left. Neighbouring parts overlap or share an edge, which keeps the silhouette in one
// piece.
QImage pipette()
{
    QImage img = artwork::canvas(20, 20);
    smooth_painter p(&img);
    p.translate(10, 10);
    p.rotate(45);
    p.setPen(Qt::NoPen);
    p.setBrush(icon_white);
    p.drawRoundedRect(QRectF(-3, -9, 6, 5), 1.5, 1.5);
    p.drawRect(QRectF(-4.5, -4.5, 9, 1.8));
    p.drawRect(QRectF(-1.5, -3, 3, 9));
    p.drawPolygon(QPolygonF({{-1.5, 6}, {1.5, 6}, {0, 9.5}}));
    return img;
}

QImage combo_arrow()
{
    QImage img = artwork::canvas(20, 14);
    smooth_painter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(artwork::colors::text());
    p.drawPolygon(QPolygonF({{6, 5}, {14, 5}, {10, 10}}));
    return img;
}

// The brightness dial's face: a grey ramp from black to white around the knob.
QImage dial_background()
{
    QImage img = artwork::canvas(77, 61);
    smooth_painter p(&img);
    const QPointF c(16 + 22.0 + 0.5, 23.0 + 0.5);
    // Both ends count, hence <= 12: thirteen steps of 270 / 12 = 22.5 degrees, from 225 down to
    // -45.
    for (int i = 0; i <= 12; ++i) {
        const double deg = 225.0 - 270.0 * i / 12.0;
        const double a = deg * 3.14159265358979 / 180.0;
        // Multiplying before the integer division matters, as i / 12 alone would be 0 until the
        // last step. Step 6 gives 127 and step 12 exactly 255.
        const int v = 255 * i / 12;
        p.setPen(QPen(QColor(v, v, v), 3, Qt::SolidLine, Qt::RoundCap));
        const QPointF dir(std::cos(a), -std::sin(a));
        p.drawLine(c + dir * 25.0, c + dir * 28.0);
    }
    return img;
}

// The small undo icon is the left arrow at size 11, so a change to arrow() alters it along with
// the four navigation arrows.
void draw(artwork::writer& out)
{
    out.save("images/icon_arrow_right.png", arrow(0, 15));
    out.save("images/icon_arrow_down.png", arrow(90, 15));
    out.save("images/icon_arrow_left.png", arrow(180, 15));
    out.save("images/icon_arrow_up.png", arrow(270, 15));
    out.save("images/icon_undo_small.png", arrow(180, 11));
    out.save("images/icon_eye.png", eye(true));
    out.save("images/icon_eye_disabled.png", eye(false));
    out.save("images/button_bg_transparent.png", swatch(0));
    out.save("images/button_bg_white.png", swatch(1));
    out.save("images/button_bg_black.png", swatch(2));
    out.save("images/button_bg_image.png", swatch(3));
    out.save("images/icon_external_view.png", external_view());
    out.save("images/pipette.png", pipette());
    out.save("images/Button_combo.png", combo_arrow());
    out.save("gui/poti/background.png", dial_background());
}

const artwork::family registered("photo_icons", draw);

} // namespace
