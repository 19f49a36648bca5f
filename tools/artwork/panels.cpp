// The frame of the control column's panels (":/gui/panel/border.png" and its
// topless twin, 3-pixel border images) and the window icon (":/MV.ico").
#include "artwork.h"

#include <QPainter>

namespace {

// 12 x 12: a dark outer line, a light inner edge, the panel's own grey inside.
// The topless frame continues the panel above it: its top rows are inside.
QImage border(bool topless)
{
    const int n = 12;
    QImage img(n, n, QImage::Format_ARGB32);
    img.fill(artwork::colors::background());
    QPainter p(&img);
    const QColor outer(24, 24, 24), inner(72, 72, 72), shade(58, 58, 58);
    const int top = topless ? -3 : 0;
    p.setPen(outer);
    p.drawRect(0, top, n - 1, n - 1 - top);
    p.setPen(inner);
    p.drawRect(1, top + 1, n - 3, n - 3 - top);
    p.setPen(shade);
    p.drawRect(2, top + 2, n - 5, n - 5 - top);
    return img;
}

QImage icon(int size)
{
    QImage img = artwork::canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(36, 36, 36));
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);
    const QColor keys[3] = {QColor(74, 178, 104), QColor(72, 128, 208), QColor(206, 78, 72)};
    const QRectF ring(s * 0.14, s * 0.14, s * 0.72, s * 0.72);
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(keys[i], s * 0.09, Qt::SolidLine, Qt::FlatCap));
        p.drawArc(ring, (90 + i * 120 + 8) * 16, (120 - 16) * 16);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(artwork::colors::text());
    p.drawEllipse(QRectF(s * 0.39, s * 0.27, s * 0.22, s * 0.22));
    p.drawRoundedRect(QRectF(s * 0.32, s * 0.52, s * 0.36, s * 0.2), s * 0.1, s * 0.1);
    return img;
}

void draw(artwork::writer& out)
{
    out.save("gui/panel/border.png", border(false));
    out.save("gui/panel/border_topless.png", border(true));
    out.save("MV.ico", icon(64), "ICO");
}

const artwork::family registered("panels", draw);

} // namespace
