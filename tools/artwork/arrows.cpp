// Small arrows: the combo box's drop-down arrow and the fold panels' open and
// closed indicators.
#include "artwork.h"

#include <QPainter>
#include <QPolygonF>

namespace {

QImage triangle(int width, int height, const QPolygonF& points, const QColor& color)
{
    QImage img = artwork::canvas(width, height);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(points);
    return img;
}

void draw(artwork::writer& out)
{
    // Pointing down, 9 x 5 on a 9 x 6 canvas, centred by the style's width.
    out.save("gui/combobox/arrow.png",
             triangle(9, 6, QPolygonF({{0, 0.5}, {9, 0.5}, {4.5, 5.5}}), artwork::colors::text()));
    // Fold indicators: closed points right, open points down.
    out.save("gui/fold_closed.png",
             triangle(12, 12, QPolygonF({{3, 1.5}, {9.5, 6}, {3, 10.5}}), artwork::colors::text()));
    out.save("gui/fold_open.png",
             triangle(12, 12, QPolygonF({{1.5, 3}, {10.5, 3}, {6, 9.5}}), artwork::colors::text()));
}

const artwork::family registered("arrows", draw);

} // namespace
