// Mouse routing of the main view: focus, panning and the cursor.
#include "window/kiv_graphics_view.h"
#include "window/main_window.h"
#include <QMouseEvent>

void kiv_graphics_view::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    last_mouse = event->pos();
    QGraphicsView::mousePressEvent(event);
}

void kiv_graphics_view::mouseMoveEvent(QMouseEvent* event)
{
    update();
    stroke_active = false;
    pan(event->pos(), event->buttons());
    if (space_held)
        viewport()->setCursor(event->buttons() & Qt::LeftButton ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    else
        viewport()->setCursor(Qt::ArrowCursor);
    QGraphicsView::mouseMoveEvent(event);
    update();
    last_mouse = event->pos();
}

void kiv_graphics_view::mouseReleaseEvent(QMouseEvent* event)
{
    QGraphicsView::mouseReleaseEvent(event);
    update();
    crop_right = crop_left = crop_top = crop_bottom = false;
}

void kiv_graphics_view::pan(const QPoint& position, Qt::MouseButtons buttons)
{
    const bool left = buttons & Qt::LeftButton;
    if (left || (buttons & Qt::MiddleButton) || (space_held && left)) {
        const QPoint d = last_mouse - position;
        view_zoom::centre_from(this, d.x(), d.y());
    }
}

void kiv_graphics_view::draw_tool_overlay(QPainter&) {}
