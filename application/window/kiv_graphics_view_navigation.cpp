/*
 * Draws the main view's scene at a small scale and lets the mouse move the main view over it. The
 * scene is taken from the main view on construction, so that view must have its scene by then. A
 * press, or a move with a button held, maps the mouse into the scene and centres the main view
 * there. Each paint reads the main view's size and position afresh and frames the shown part on
 * top.
 */
#include "window/kiv_graphics_view_navigation.h"
#include "window/kiv_graphics_view.h"
#include <QMouseEvent>
#include <QPainter>

kiv_graphics_view_navigation::kiv_graphics_view_navigation(kiv_graphics_view* main_view)
    : QGraphicsView(main_view->scene()), main(main_view)
{
    setStyleSheet("background-color:rgb(0,0,0);");
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

kiv_graphics_view_navigation::~kiv_graphics_view_navigation() = default;

void kiv_graphics_view_navigation::fit()
{
    if (scene())
        fitInView(scene()->itemsBoundingRect(), Qt::KeepAspectRatio);
}

void kiv_graphics_view_navigation::centre_main(const QPoint& position)
{
    main->centerOn(mapToScene(position));
}

void kiv_graphics_view_navigation::mousePressEvent(QMouseEvent* event)
{
    QGraphicsView::mousePressEvent(event);
    centre_main(event->pos());
}

void kiv_graphics_view_navigation::mouseMoveEvent(QMouseEvent* event)
{
    QGraphicsView::mouseMoveEvent(event);
    if (event->buttons() != Qt::NoButton)
        centre_main(event->pos());
}

void kiv_graphics_view_navigation::paintEvent(QPaintEvent* event)
{
    view_zoom::fill_image_area(this, main->background_brush());
    QGraphicsView::paintEvent(event);

    // The part of the scene the main view shows.
    const QPolygonF shown = main->mapToScene(QRect(QPoint(2, 2), QPoint(main->width() - 9, main->height() - 19)));
    const QRect frame = mapFromScene(shown).boundingRect();
    QPainter painter(viewport());
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 150), 2));
    painter.drawRect(frame);
    painter.setPen(QPen(QColor(255, 255, 255, 150), 2));
    // The light frame lies 2 pixels outside the dark one, so one of the two stands out on bright
    // and dark pictures alike.
    painter.drawRect(frame.adjusted(-2, -2, 2, 2));
}
