// Button border images (nine-slice, 9 x 9, used with 3-pixel slices) for the
// type words "dark", "header" and "blank", and the toggle switch faces.
#include "artwork.h"

#include <QPainter>
#include <QPainterPath>

namespace {

struct border_style {
    QColor edge;     // the 1-pixel frame
    QColor top;      // the row under the top edge (light on a raised face, dark when pressed)
    QColor fill;     // the face; only this reaches the stretched centre slice
};

// The corners are left out of the frame and the pixels next to them half
// covered, which reads as a 1-pixel rounding at every size.
QImage nine_slice(const border_style& s)
{
    QImage img = artwork::canvas(9, 9);
    auto blend = [](QColor c, int alpha) { c.setAlpha(c.alpha() * alpha / 255); return c.rgba(); };
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            const bool edge_x = x == 0 || x == 8;
            const bool edge_y = y == 0 || y == 8;
            QRgb value;
            if (edge_x && edge_y)
                value = blend(s.edge, 70);
            else if (edge_x || edge_y)
                value = s.edge.rgba();
            else if (y == 1)
                value = s.top.rgba();
            else
                value = s.fill.rgba();
            img.setPixel(x, y, value);
        }
    }
    return img;
}

QImage switch_face(bool on)
{
    const int w = 34, h = 18;
    QImage img = artwork::canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0.5, 0.5, w - 1, h - 1);
    p.setPen(QPen(on ? QColor(150, 176, 170) : artwork::colors::border(), 1));
    p.setBrush(on ? QColor(114, 138, 132) : artwork::colors::field());
    p.drawRoundedRect(track, (h - 1) / 2.0, (h - 1) / 2.0);
    const qreal knob = h - 6;
    const qreal x = on ? w - 3 - knob : 3;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? artwork::colors::hover_text() : QColor(129, 136, 133));
    p.drawEllipse(QRectF(x, 3, knob, knob));
    return img;
}

void draw(artwork::writer& out)
{
    const QColor none(0, 0, 0, 0);
    out.save("gui/button/dark_normal.png", nine_slice({QColor(84, 84, 84), QColor(70, 70, 70), QColor(58, 58, 58)}));
    out.save("gui/button/dark_pressed.png", nine_slice({QColor(112, 112, 112), QColor(28, 28, 28), QColor(36, 36, 36)}));
    out.save("gui/button/header_normal.png", nine_slice({QColor(64, 64, 64), QColor(50, 50, 50), QColor(42, 42, 42)}));
    out.save("gui/button/header_pressed.png", nine_slice({QColor(120, 120, 120), QColor(22, 22, 22), QColor(30, 30, 30)}));
    out.save("gui/button/blank_normal.png", nine_slice({none, none, none}));
    out.save("gui/button/blank_pressed.png", nine_slice({QColor(99, 99, 99, 160), QColor(255, 255, 255, 18), QColor(255, 255, 255, 18)}));
    out.save("gui/switch/off.png", switch_face(false));
    out.save("gui/switch/on.png", switch_face(true));
}

const artwork::family registered("buttons", draw);

} // namespace
