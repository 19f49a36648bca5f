// Fader sprite sheets (121 frames, one per 1/120 of the range, from the
// minimum to the maximum) and the dial's 61-frame knob sheet. Each frame is
// drawn into the part of its cell that the widget cuts out.
#include "artwork.h"

#include <QPainter>
#include <QtMath>

namespace {

const QColor groove(34, 34, 34);
const QColor groove_edge(80, 80, 80);
const QColor fill(96, 122, 116);
const QColor knob_face(170, 178, 176);
const QColor knob_edge(62, 62, 62);
const QColor mark(120, 120, 120);

struct fader_look {
    int knob; // knob length along the groove
    int groove_thickness;
    bool centre_mark;
    bool disabled;
};

// One frame into `area` (horizontal; t from 0 at the left to 1 at the right).
void draw_horizontal(QPainter& p, const QRectF& area, double t, const fader_look& look)
{
    const double gy = area.center().y() - look.groove_thickness / 2.0;
    const QRectF track(area.left() + 1.5, gy, area.width() - 3, look.groove_thickness);
    const double knob_x = area.left() + 1 + t * (area.width() - 2 - look.knob);
    const QColor face = look.disabled ? QColor(110, 110, 110) : knob_face;
    const QColor lit = look.disabled ? QColor(70, 76, 75) : fill;

    p.setPen(QPen(groove_edge, 1));
    p.setBrush(groove);
    p.drawRoundedRect(track, look.groove_thickness / 2.0, look.groove_thickness / 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(lit);
    p.drawRoundedRect(QRectF(track.left() + 1, track.top() + 1, std::max(0.0, knob_x + look.knob / 2.0 - track.left() - 1),
                             track.height() - 2),
                      look.groove_thickness / 2.0 - 1, look.groove_thickness / 2.0 - 1);
    if (look.centre_mark) {
        p.setPen(QPen(mark, 1));
        const double cx = area.center().x();
        p.drawLine(QPointF(cx, area.top() + 0.5), QPointF(cx, area.bottom() - 0.5));
    }
    p.setPen(QPen(knob_edge, 1));
    p.setBrush(face);
    p.drawRoundedRect(QRectF(knob_x + 0.5, area.top() + 0.5, look.knob - 1, area.height() - 1), 3, 3);
    p.setPen(QPen(knob_edge, 1));
    const double kx = knob_x + look.knob / 2.0;
    p.drawLine(QPointF(kx, area.top() + 4), QPointF(kx, area.bottom() - 4));
}

// A sheet of 121 frames stacked downwards, `pitch` pixels apart; the frame's
// visible area starts at `area` in its cell.
QImage horizontal_sheet(int width, int pitch, const QRect& area, const fader_look& look)
{
    QImage sheet = artwork::canvas(width, pitch * 121);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    for (int n = 0; n <= 120; ++n)
        draw_horizontal(p, QRectF(area.translated(0, pitch * n)), n / 120.0, look);
    return sheet;
}

// The vertical sheet: frames side by side, 40 pixels apart; the minimum at
// the bottom, as a vertical slider has it.
QImage vertical_sheet(bool centre_mark)
{
    const fader_look look{35, 14, centre_mark, false};
    QImage frame = horizontal_sheet(250, 40, QRect(10, 9, 230, 22), look);
    QImage sheet = artwork::canvas(40 * 121, 250);
    QPainter p(&sheet);
    for (int n = 0; n <= 120; ++n) {
        // Turn the horizontal frame a quarter anticlockwise: left becomes bottom.
        const QImage cell = frame.copy(0, 40 * n, 250, 40).transformed(QTransform().rotate(-90));
        p.drawImage(40 * n, 0, cell);
    }
    return sheet;
}

QImage dial_sheet()
{
    QImage sheet = artwork::canvas(69, 69 * 61);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    for (int n = 0; n <= 60; ++n) {
        // Visible part of a cell: (13, 12) to (69, 71), 56 x 59.
        const QPointF c(13 + 22.0, 69 * n + 12 + 23.0);
        const double r = 17;
        const double start = 225, span = -270; // from lower left, clockwise
        const double angle = start + span * n / 60.0;
        const QRectF ring(c.x() - r - 4, c.y() - r - 4, 2 * (r + 4), 2 * (r + 4));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(groove, 3, Qt::SolidLine, Qt::FlatCap));
        p.drawArc(ring, int(start * 16), int(span * 16));
        p.setPen(QPen(fill, 3, Qt::SolidLine, Qt::FlatCap));
        if (n > 0)
            p.drawArc(ring, int(start * 16), int(span * n / 60.0 * 16));
        p.setPen(QPen(knob_edge, 1));
        QRadialGradient shade(c - QPointF(5, 6), r * 1.6);
        shade.setColorAt(0, QColor(92, 92, 92));
        shade.setColorAt(1, QColor(52, 52, 52));
        p.setBrush(shade);
        p.drawEllipse(c, r, r);
        const double a = qDegreesToRadians(angle);
        const QPointF tip(c.x() + std::cos(a) * (r - 3), c.y() - std::sin(a) * (r - 3));
        const QPointF inner(c.x() + std::cos(a) * (r - 11), c.y() - std::sin(a) * (r - 11));
        p.setPen(QPen(knob_face, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(inner, tip);
    }
    return sheet;
}

QImage round_knob()
{
    QImage img = artwork::canvas(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient shade(QPointF(12, 11), 20);
    shade.setColorAt(0, QColor(200, 206, 204));
    shade.setColorAt(1, QColor(120, 126, 124));
    p.setPen(QPen(knob_edge, 1.5));
    p.setBrush(shade);
    p.drawEllipse(QRectF(1.5, 1.5, 29, 29));
    return img;
}

void draw(artwork::writer& out)
{
    out.save("gui/fader/fader_small.png", horizontal_sheet(85, 32, QRect(2, 10, 81, 12), {14, 6, false, false}));
    out.save("gui/fader/fader_small_disabled.png",
             horizontal_sheet(85, 32, QRect(2, 10, 81, 12), {14, 6, false, true}));
    out.save("gui/fader/fader_medium_no_center_mark.png",
             horizontal_sheet(200, 40, QRect(8, 9, 185, 22), {28, 14, false, false}));
    for (bool centre : {true, false}) {
        const QString mark_word = centre ? "" : "no_";
        out.save(QString("gui/fader/fader_normal_%1center_mark.png").arg(mark_word),
                 horizontal_sheet(250, 40, QRect(10, 9, 230, 22), {35, 14, centre, false}));
        out.save(QString("gui/fader/fader_normal_%1center_mark_vertical.png").arg(mark_word), vertical_sheet(centre));
    }
    out.save("gui/fader/knob_round.png", round_knob());
    out.save("gui/poti/gui.png", dial_sheet());
}

const artwork::family registered("faders", draw);

} // namespace
