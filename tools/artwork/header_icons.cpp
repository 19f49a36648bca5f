// The header bar's pictures: the top strip's settings, about and help icons,
// the five view-mode pictures, delete, save and process-folder, the header's
// background band and the logo. Single-colour icons are white shapes that the
// button re-tints; multi-colour ones keep their colours.
#include "artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

namespace {

using artwork::icon_grey;
using artwork::icon_white;
using artwork::smooth_painter;

const QColor backdrop_green(60, 170, 80);
const QColor sky(90, 140, 200);
const QColor hill(120, 150, 90);

QImage gear()
{
    QImage img = artwork::canvas(16, 16);
    smooth_painter p(&img);
    p.translate(8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(icon_white);
    for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(-1.4, -7.5, 2.8, 3.5));
        p.rotate(45);
    }
    p.drawEllipse(QPointF(0, 0), 5.2, 5.2);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawEllipse(QPointF(0, 0), 2.2, 2.2);
    return img;
}

// A circle with a letter cut out of it ("i" for about, "?" for help).
QImage letter_disc(const QString& letter)
{
    QImage img = artwork::canvas(16, 16);
    smooth_painter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(icon_white);
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::black);
    p.setFont(artwork::sans_font(12, true));
    p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, letter);
    return img;
}

// A person's head and shoulders, the subject of every view-mode picture.
QPainterPath person(QPointF centre, double scale)
{
    QPainterPath path;
    path.addEllipse(QPointF(centre.x(), centre.y() - 7 * scale), 4.5 * scale, 4.5 * scale);
    QPainterPath body;
    body.moveTo(centre.x() - 9 * scale, centre.y() + 12 * scale);
    body.cubicTo(centre.x() - 9 * scale, centre.y() - 1 * scale, centre.x() + 9 * scale, centre.y() - 1 * scale,
                 centre.x() + 9 * scale, centre.y() + 12 * scale);
    body.closeSubpath();
    return path.united(body);
}

QPainterPath landscape(const QRectF& frame)
{
    QPainterPath hills;
    hills.moveTo(frame.left(), frame.bottom());
    hills.lineTo(frame.left(), frame.top() + frame.height() * 0.7);
    hills.quadTo(frame.left() + frame.width() * 0.3, frame.top() + frame.height() * 0.35,
                 frame.left() + frame.width() * 0.55, frame.top() + frame.height() * 0.65);
    hills.quadTo(frame.left() + frame.width() * 0.8, frame.top() + frame.height() * 0.45, frame.right(),
                 frame.top() + frame.height() * 0.6);
    hills.lineTo(frame.right(), frame.bottom());
    hills.closeSubpath();
    return hills;
}

const QRectF mode_frame(3.5, 2.5, 33, 27);

// 0 and 1: a white person in a white frame; the photo (0) shows the backdrop
// as a faint fill behind it, the mask (1) leaves the backdrop empty.
QImage mode_person(const QBrush& backdrop)
{
    QImage img = artwork::canvas(40, 32);
    smooth_painter p(&img);
    p.setPen(QPen(icon_white, 1.5));
    p.setBrush(backdrop);
    p.drawRoundedRect(mode_frame, 2.5, 2.5);
    p.setPen(Qt::NoPen);
    p.setBrush(icon_white);
    p.setClipRect(mode_frame);
    p.drawPath(person(QPointF(20, 17), 1.0));
    return img;
}

// A landscape under a sky filling the rounded `frame`; the painter is left
// clipped to the frame.
void landscape_card(QPainter& p, const QRectF& frame, double radius)
{
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(frame, radius, radius);
    p.setClipRect(frame);
    p.setBrush(hill);
    p.drawPath(landscape(frame));
}

// 2: the background alone, a landscape under a sky.
QImage mode_background()
{
    QImage img = artwork::canvas(40, 32);
    smooth_painter p(&img);
    landscape_card(p, mode_frame, 2.5);
    p.setClipping(false);
    p.setPen(QPen(icon_grey, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(mode_frame, 2.5, 2.5);
    return img;
}

// 3: the composite (and the output), the person on the landscape.
QImage mode_composite()
{
    QImage img = mode_background();
    smooth_painter p(&img);
    p.setClipRect(mode_frame);
    p.setPen(QPen(QColor(40, 40, 40), 0.8));
    p.setBrush(QColor(235, 215, 190));
    p.drawPath(person(QPointF(20, 17), 1.0));
    return img;
}

QImage trash()
{
    QImage img = artwork::canvas(24, 26);
    smooth_painter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(icon_white);
    p.drawRoundedRect(QRectF(2, 4, 20, 2.5), 1, 1);
    p.drawRect(QRectF(9, 1.5, 6, 3));
    QPainterPath can;
    can.moveTo(4.5, 8);
    can.lineTo(19.5, 8);
    can.lineTo(18, 25);
    can.lineTo(6, 25);
    can.closeSubpath();
    p.drawPath(can);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    for (double x : {8.5, 12.0, 15.5})
        p.drawRoundedRect(QRectF(x - 0.9, 11, 1.8, 11), 0.9, 0.9);
    return img;
}

// The save button: a picture with a downward arrow into a tray.
QImage save_picture()
{
    QImage img = artwork::canvas(40, 32);
    smooth_painter p(&img);
    const QRectF frame(2.5, 3.5, 24, 20);
    landscape_card(p, frame, 2);
    p.setBrush(QColor(235, 215, 190));
    p.setPen(QPen(QColor(40, 40, 40), 0.7));
    p.drawPath(person(QPointF(14.5, 14), 0.6));
    p.setClipping(false);
    p.setPen(QPen(icon_grey, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(icon_white);
    p.drawRect(QRectF(31, 6, 3, 12));
    p.drawPolygon(QPolygonF({{27, 17}, {38, 17}, {32.5, 24}}));
    p.drawRect(QRectF(26, 26.5, 13, 2.5));
    return img;
}

QImage save_folder()
{
    QImage img = artwork::canvas(40, 32);
    smooth_painter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(icon_white);
    QPainterPath folder;
    folder.moveTo(2, 8);
    folder.lineTo(10, 8);
    folder.lineTo(13, 11);
    folder.lineTo(27, 11);
    folder.lineTo(27, 27);
    folder.lineTo(2, 27);
    folder.closeSubpath();
    p.drawPath(folder);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawRect(QRectF(4.5, 14, 20, 10.5));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawRect(QRectF(32, 5, 3, 13));
    p.drawPolygon(QPolygonF({{28, 16}, {39, 16}, {33.5, 23}}));
    p.drawRect(QRectF(27, 26.5, 12, 2.5));
    return img;
}

// The header's band, repeated across the window: a dark gradient with a
// lighter edge at the top.
QImage header_band()
{
    QImage img = artwork::canvas(8, 66);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 66);
    g.setColorAt(0.0, QColor(66, 66, 66));
    g.setColorAt(0.04, QColor(58, 58, 58));
    g.setColorAt(1.0, QColor(40, 40, 40));
    p.fillRect(img.rect(), g);
    p.fillRect(QRect(0, 65, 8, 1), QColor(30, 30, 30));
    return img;
}

QImage logo_head()
{
    QImage img = artwork::canvas(217, 49);
    smooth_painter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(backdrop_green);
    p.drawRoundedRect(QRectF(2, 9, 31, 31), 6, 6);
    p.setBrush(icon_white);
    p.drawPath(person(QPointF(17.5, 25), 0.9));
    p.setPen(artwork::colors::text());
    p.setFont(artwork::sans_font(26, true));
    p.drawText(QRectF(42, 0, 175, 49), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Moravel"));
    return img;
}

void draw(artwork::writer& out)
{
    out.save("images/icon_settings.png", gear());
    out.save("images/icon_about.png", letter_disc(QStringLiteral("i")));
    out.save("images/icon_help.png", letter_disc(QStringLiteral("?")));
    out.save("images/icon_mode_0.png", mode_person(QColor(255, 255, 255, 70)));
    out.save("images/icon_mode_1.png", mode_person(Qt::NoBrush));
    out.save("images/icon_mode_2.png", mode_background());
    out.save("images/icon_mode_3.png", mode_composite());
    out.save("images/icon_trash_big.png", trash());
    // The theme tiles' delete button is 23 x 22: the same can, smaller.
    out.save("images/trash.png", trash().scaled(12, 13, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    out.save("images/icon_save_picture.png", save_picture());
    out.save("images/icon_save_folder.png", save_folder());
    out.save("images/head_medium_dark_without_shadow.png", header_band());
    out.save("images/logo_head.png", logo_head());
}

const artwork::family registered("header", draw);

} // namespace
