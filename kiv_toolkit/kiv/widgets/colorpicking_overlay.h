#pragma once
// The magnifier that follows the pointer during a pick: the sampled square,
// each pixel a zoom x zoom block with grid lines, in a black rounded frame
// with a ring in the sampled colour.
#include <QColor>
#include <QPixmap>
#include <QWidget>

namespace kiv {

class colorpicking_overlay : public QWidget {
public:
    colorpicking_overlay();

    void set_position(QPoint p);
    void set_data(const QPixmap& sample, QColor color);

    QPixmap sample;
    QColor frame_color;
    int pixels = 5;
    int border = 10;
    int zoom = 11;
    int overlay_size = pixels * zoom + 2 * border;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kiv
