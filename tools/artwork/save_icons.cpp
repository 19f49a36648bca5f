// The Save panel's icons: the folder of the output-folder button and the
// dashed subject box of the box button. White shapes on transparency; the
// buttons tint them.
#include "artwork.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QImage folder()
{
    QImage img = artwork::canvas(16, 13);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPainterPath tab;
    tab.moveTo(0.5, 1.5);
    tab.lineTo(5.5, 1.5);
    tab.lineTo(7, 3);
    tab.lineTo(15.5, 3);
    tab.lineTo(15.5, 12.5);
    tab.lineTo(0.5, 12.5);
    tab.closeSubpath();
    p.drawPath(tab);
    // The opening of the folder, cut out so the shape reads at this size.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawRect(QRectF(1.5, 4.5, 13, 1));
    return img;
}

QImage subject_box()
{
    QImage img = artwork::canvas(15, 15);
    QPainter p(&img);
    QPen pen(Qt::white, 1.0, Qt::CustomDashLine);
    pen.setDashPattern({2, 2});
    p.setPen(pen);
    p.drawRect(QRectF(1.5, 1.5, 12, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(4.5, 4.5, 6, 6));
    return img;
}

void draw(artwork::writer& out)
{
    out.save("images/icon_open.png", folder());
    out.save("images/auswahl.png", subject_box());
}

const artwork::family registered("save_icons", draw);

} // namespace
