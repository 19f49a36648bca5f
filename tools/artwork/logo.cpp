// The application logo (":/images/logo.png", 400 x 100) and the about
// dialog's band behind it (":/images/Head.png", 97 pixels high).
#include "artwork.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

// Paints two independent pictures and hands both to the writer in draw(), which the family object
// at the end ties to the name "logo". The logo is a three-coloured ring around a head and
// shoulders with lettering to its right; the band is a vertical gradient closed by a one-pixel
// line.
QImage logo()
{
    QImage img = artwork::canvas(400, 100);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Three backdrop colours as arcs of one ring around a light subject.
    const QRectF ring(12, 12, 76, 76);
    const QColor keys[3] = {QColor(74, 178, 104), QColor(72, 128, 208), QColor(206, 78, 72)};
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(keys[i], 9, Qt::SolidLine, Qt::FlatCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. Each
        // colour has 120 degrees less 8 at either end: the first arc runs from 98 to 202 and the
        // second starts at 218, so the gaps are 16 degrees. A round or square cap would eat into
        // them.
        p.drawArc(ring, (90 + i * 120 + 8) * 16, (120 - 16) * 16);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(artwork::colors::text());
    p.drawEllipse(QRectF(37, 26, 26, 26));
    p.drawRoundedRect(QRectF(30, 55, 40, 20), 10, 10);

    p.setPen(artwork::colors::text());
    p.setFont(artwork::sans_font(52, true));
    p.drawText(QRectF(104, 0, 296, 100), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Moravel"));
    return img;
}

QImage band()
{
    const int w = 640, h = 97;
    // A QImage made this way starts with undefined pixels, so the opaque gradient has to cover the
    // whole rectangle before the line is drawn.
    QImage img(w, h, QImage::Format_ARGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(30, 30, 30));
    g.setColorAt(1, QColor(52, 52, 52));
    p.fillRect(img.rect(), g);
    p.setPen(artwork::colors::border());
    p.drawLine(0, h - 1, w - 1, h - 1);
    return img;
}

void draw(artwork::writer& out)
{
    out.save("images/logo.png", logo());
    out.save("images/Head.png", band());
}

const artwork::family registered("logo", draw);

} // namespace
