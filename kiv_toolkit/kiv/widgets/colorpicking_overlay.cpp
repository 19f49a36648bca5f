/*
 * Draws the magnifier from stored values: set_data takes over the sample, fits the window to it
 * and schedules a repaint, and paintEvent layers body, ring, enlarged pixels and grid.
 */
#include "kiv/widgets/colorpicking_overlay.h"
#include <QPainter>

namespace kiv {

colorpicking_overlay::colorpicking_overlay() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground, true);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // A visible magnifier does not keep the program running once its last real window closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    setObjectName(QStringLiteral("colorpicking_overlay"));
    setFixedSize(overlay_size, overlay_size);
}

void colorpicking_overlay::set_position(QPoint p)
{
    move(p);
}

void colorpicking_overlay::set_data(const QPixmap& s, QColor color)
{
    sample = s;
    frame_color = color;
    pixels = sample.width();
    // 5 sampled pixels give 5 * 11 + 2 * 10 = 75; 3 give 53.
    const int size = pixels * zoom + 2 * border;
    if (size != overlay_size) {
        overlay_size = size;
        setFixedSize(overlay_size, overlay_size);
    }
    update();
}

void colorpicking_overlay::paintEvent(QPaintEvent*)
{
    const int s = overlay_size;
    const int b = border;
    const int z = zoom;
    const int k = pixels;
    QPainter p(this);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRect(0, 0, s - 1, s - 1), b, b);

    p.setPen(QPen(frame_color, 5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRect(b / 2, b / 2, s - b - 1, s - b - 1), b / 2, b / 2);

    // Without smoothing each sampled pixel stays a flat block of one colour.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawPixmap(QRect(b, b, k * z, k * z), sample);

    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    const int e = b + k * z - 1;
    for (int i = 0; i < k; ++i) {
        // Each line covers the last row or column of its block: with border 10, zoom 11 and 5
        // pixels they lie at 20, 31, 42, 53 and 64, the last being e.
        const int u = b + z * (i + 1) - 1;
        p.drawLine(u, b, u, e);
        p.drawLine(b, u, e, u);
    }
}

} // namespace kiv
