// The black/white point widget: the knot ball (15 x 15) and the histogram's
// field (363 x 80), which the widget draws at (8, 15) under the histogram.
#include "artwork.h"

#include <QPainter>
#include <QRadialGradient>
#include <cmath>

namespace {

QImage ball()
{
    QImage img = artwork::canvas(15, 15);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient shade(QPointF(5.5, 5.0), 8.5, QPointF(5.0, 4.5));
    shade.setColorAt(0.0, QColor(250, 250, 250));
    shade.setColorAt(0.55, QColor(200, 204, 202));
    shade.setColorAt(1.0, QColor(120, 124, 122));
    p.setPen(QPen(QColor(23, 23, 23), 1));
    p.setBrush(shade);
    p.drawEllipse(QRectF(1.5, 1.5, 12, 12));
    return img;
}

QImage histogram_field()
{
    const int w = 363, h = 80;
    QImage img = artwork::canvas(w, h);
    QPainter p(&img);
    p.setPen(QPen(QColor(23, 23, 23), 1));
    p.setBrush(artwork::colors::field());
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    // Guides at the quarters of the track (x 2 .. 360 here) and at the
    // heights of a tenth, a third and all of the peak on the widget's log scale.
    p.setPen(QPen(QColor(55, 55, 55), 1, Qt::DotLine));
    for (int k = 1; k < 4; ++k) {
        const double x = 2 + 358.0 * k / 4 + 0.5;
        p.drawLine(QPointF(x, 2), QPointF(x, h - 2));
    }
    for (const double share : {0.1, 1.0 / 3.0, 1.0}) {
        const double y = (1 - std::log10(9 * share + 1)) * 74 + 20 - 15 + 0.5;
        p.drawLine(QPointF(2, y), QPointF(w - 2, y));
    }
    return img;
}

void draw(artwork::writer& out)
{
    out.save("gui/ball.png", ball());
    out.save("gui/background_histogram_b_w.png", histogram_field());
}

const artwork::family registered("histogram", draw);

} // namespace
