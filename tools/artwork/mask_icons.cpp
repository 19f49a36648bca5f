// The mask panel's icons: key colour choice, brushes, polygon, markings,
// highlights and stains, and the dials' tick raster. Single-colour icons are
// white shapes that the button re-tints; two-colour icons keep a grey part
// (the button's normal tint, 0x818885) beside a coloured one.
#include "artwork.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>
#include <cmath>

namespace {

using artwork::icon_grey;
using artwork::icon_white;
using artwork::smooth_painter;

// A square swatch in the key colour inside a grey frame.
QImage chroma(const QColor& key)
{
    QImage img = artwork::canvas(17, 16);
    smooth_painter p(&img);
    // The pen straddles the rectangle's edge, so the frame covers 0.75 to 16.25 across and its
    // inner side lies at 2.25. The swatch starts at 4.5, which leaves 2.25 pixels clear between
    // them.
    p.setPen(QPen(icon_grey, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1.5, 1.5, 14, 13), 2.5, 2.5);
    p.setPen(Qt::NoPen);
    p.setBrush(key);
    p.drawRoundedRect(QRectF(4.5, 4.5, 8, 7), 1.5, 1.5);
    return img;
}

// A slanted brush: grey handle and ferrule, the tip in `tip` (or outlined).
QImage brush(const QColor& tip)
{
    QImage img = artwork::canvas(17, 17);
    smooth_painter p(&img);
    // Moving the origin to the centre before turning makes the brush pivot there. In the turned
    // frame it stands upright, from -9.5 at the end of the handle to 9 at the tip. With y pointing
    // down, 45 degrees is clockwise, so the tip ends up at the lower left.
    p.translate(8.5, 8.5);
    p.rotate(45);
    p.setPen(Qt::NoPen);
    p.setBrush(icon_grey);
    p.drawRoundedRect(QRectF(-1.6, -9.5, 3.2, 9), 1.2, 1.2);
    p.drawRect(QRectF(-2.4, -1.2, 4.8, 2.6));
    QPainterPath head;
    head.moveTo(-2.8, 1.6);
    head.lineTo(2.8, 1.6);
    head.quadTo(3.0, 6.5, 0, 9.0);
    head.quadTo(-3.0, 6.5, -2.8, 1.6);
    // draw() passes black and white tips, so this outline is what sets a tip off from a background
    // of its own colour.
    p.setPen(QPen(icon_grey, 0.8));
    p.setBrush(tip);
    p.drawPath(head);
    return img;
}

// The whole body is outlined first, then the left 5.5 of its 14 units are painted solid over it. A
// negative angle turns anticlockwise, which puts the solid end at the lower left, where the
// brushes have their tip.
QImage eraser()
{
    QImage img = artwork::canvas(17, 17);
    smooth_painter p(&img);
    p.translate(8.5, 8.5);
    p.rotate(-40);
    p.setPen(QPen(icon_white, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(-7, -3.5, 14, 7), 1.5, 1.5);
    p.setBrush(icon_white);
    p.drawRoundedRect(QRectF(-7, -3.5, 5.5, 7), 1.5, 1.5);
    return img;
}

QImage polygon()
{
    QImage img = artwork::canvas(17, 17);
    smooth_painter p(&img);
    // The corners keep at least 2.5 pixels from the canvas edge, so the dots of radius 1.9 drawn
    // on them are not clipped: 14.5 + 1.9 = 16.4 of 17. They are painted last to sit on top of the
    // outline.
    const QPolygonF shape({{2.5, 12.5}, {5.5, 2.5}, {14.5, 5.0}, {12.0, 14.5}});
    p.setPen(QPen(icon_white, 1.4));
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawPolygon(shape);
    p.setPen(Qt::NoPen);
    p.setBrush(icon_white);
    for (const QPointF& c : shape)
        p.drawEllipse(c, 1.9, 1.9);
    return img;
}

// The front sheet is the back one shifted by (4.5, 3). It is filled and painted second, so it
// hides the back sheet's lower right part; in the other order the back outline would run across
// it.
QImage copy_icon()
{
    QImage img = artwork::canvas(16, 16);
    smooth_painter p(&img);
    p.setPen(QPen(icon_white, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1.5, 1.5, 8.5, 10), 1.2, 1.2);
    p.setBrush(icon_white);
    p.drawRoundedRect(QRectF(6, 4.5, 8.5, 10), 1.2, 1.2);
    return img;
}

QImage paste_icon()
{
    QImage img = artwork::canvas(16, 16);
    smooth_painter p(&img);
    p.setPen(QPen(icon_white, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2, 2.5, 12, 12.5), 1.2, 1.2);
    p.setBrush(icon_white);
    p.drawRoundedRect(QRectF(5, 1, 6, 3.2), 1, 1);
    // The pen is still set and adds 0.65 on every side, so each bar comes out 2.5 high instead of
    // 1.2. At 3 pixels apart, half a pixel stays free between them.
    p.drawRect(QRectF(5, 7, 6, 1.2));
    p.drawRect(QRectF(5, 10, 6, 1.2));
    return img;
}

// A curved arrow turning back to the left.
QImage undo_icon()
{
    QImage img = artwork::canvas(16, 16);
    smooth_painter p(&img);
    QPainterPath arc;
    arc.moveTo(4, 6);
    arc.lineTo(10, 6);
    // With both control points at x 15.5 the bend reaches 0.25 * 10 + 0.75 * 15.5 = 14.125. Half
    // the pen width brings that to about 15, still inside the 16-pixel canvas.
    arc.cubicTo(15.5, 6, 15.5, 14, 10, 14);
    arc.lineTo(6, 14);
    p.setPen(QPen(icon_white, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    p.setPen(Qt::NoPen);
    p.setBrush(icon_white);
    // The head's base at x 5.5 lies beyond the shaft's start at x 4, so the head covers the round
    // cap and the two join without a gap.
    p.drawPolygon(QPolygonF({{0.5, 6}, {5.5, 1.5}, {5.5, 10.5}}));
    return img;
}

// A figure in grey with, when active, red marking strokes over it.
QImage markings(bool active)
{
    QImage img = artwork::canvas(17, 16);
    smooth_painter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(icon_grey);
    p.drawEllipse(QPointF(8.5, 4.5), 3.2, 3.2);
    p.drawRoundedRect(QRectF(3, 8.5, 11, 7), 3, 3);
    // Both states draw the same two strokes and differ in their colour; the inactive one also gets
    // the diagonal slash that stains() uses for its off state.
    const QColor mark = active ? QColor(230, 40, 40) : QColor(60, 60, 60);
    p.setPen(QPen(mark, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2, 14), QPointF(7, 9));
    p.drawLine(QPointF(10, 14), QPointF(15, 9));
    if (!active) {
        p.setPen(QPen(icon_grey, 1.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(1.5, 1.5), QPointF(15.5, 14.5));
    }
    return img;
}

// A silhouette drawn by its outline alone: the partial-alpha border.
QImage mask_border()
{
    QImage img = artwork::canvas(17, 16);
    smooth_painter p(&img);
    QPainterPath figure;
    figure.addEllipse(QPointF(8.5, 4.5), 3.3, 3.3);
    figure.addRoundedRect(QRectF(3, 8.5, 11, 7), 3, 3);
    // Dot lengths and gaps are measured in pen widths, so changing 1.3 also changes the spacing of
    // the dots.
    p.setPen(QPen(icon_white, 1.3, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawPath(figure.simplified());
    return img;
}

// Specks around a subject: coloured when the stain highlight shows.
QImage stains(bool on)
{
    QImage img = artwork::canvas(17, 16);
    smooth_painter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(icon_grey);
    p.drawEllipse(QPointF(8.5, 8.5), 4, 4);
    // When off, the specks take the subject's own grey, and the slash added below is what marks
    // the state.
    const QColor a = on ? QColor(127, 255, 0) : icon_grey;
    const QColor b = on ? QColor(255, 127, 0) : icon_grey;
    p.setBrush(a);
    p.drawEllipse(QPointF(2.5, 3), 1.6, 1.6);
    p.drawEllipse(QPointF(14.5, 13.5), 1.6, 1.6);
    p.setBrush(b);
    p.drawEllipse(QPointF(14, 3.5), 1.3, 1.3);
    p.drawEllipse(QPointF(3, 13), 1.3, 1.3);
    if (!on) {
        p.setPen(QPen(icon_grey, 1.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(1.5, 1.5), QPointF(15.5, 14.5));
    }
    return img;
}

// Tick marks behind a 39 x 41 dial (knob centre at (20, 23)): the two ends
// and the middle of the turn.
QImage dial_raster()
{
    QImage img = artwork::canvas(39, 41);
    smooth_painter p(&img);
    const QPointF c(19.5, 22.5);
    p.setPen(QPen(QColor(120, 126, 124), 1.2, Qt::SolidLine, Qt::RoundCap));
    // Angles run anticlockwise from three o'clock: 225 is the lower left, 90 the top and -45 the
    // lower right, a turn of 270 degrees that is open at the bottom. The minus before the sine is
    // needed because y grows downwards; the tick at 90 runs from y 4.5 up to 2.
    for (double deg : {225.0, 90.0, -45.0}) {
        const double a = qDegreesToRadians(deg);
        const QPointF dir(std::cos(a), -std::sin(a));
        p.drawLine(c + dir * 18.0, c + dir * 20.5);
    }
    return img;
}

// Files that form a set come from one painter with different arguments, so the shapes they share
// stay in the same place when the button switches images.
void draw(artwork::writer& out)
{
    out.save("images/mask_chroma_green.png", chroma(QColor(40, 200, 60)));
    out.save("images/mask_chroma_blue.png", chroma(QColor(40, 90, 230)));
    out.save("images/mask_chroma_red.png", chroma(QColor(220, 50, 40)));
    out.save("images/icon_brush_black.png", brush(QColor(0, 0, 0)));
    out.save("images/icon_brush_white.png", brush(QColor(255, 255, 255)));
    out.save("images/icon_brush_eraser.png", eraser());
    out.save("images/icon_polygon_white.png", polygon());
    out.save("images/icon_copy.png", copy_icon());
    out.save("images/icon_paste.png", paste_icon());
    out.save("images/icon_undo.png", undo_icon());
    out.save("images/mask_active.png", markings(true));
    out.save("images/mask_inactive.png", markings(false));
    out.save("images/icon_mask_border.png", mask_border());
    out.save("images/icon_stain_on.png", stains(true));
    out.save("images/icon_stain_off.png", stains(false));
    out.save("gui/poti/raster.png", dial_raster());
}

// This ties draw() to its name. main() compares that name with its arguments and calls draw()
// through the registry, so renaming it changes the command line.
const artwork::family registered("mask_icons", draw);

} // namespace
