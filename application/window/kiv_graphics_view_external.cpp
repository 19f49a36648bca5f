#include "window/kiv_graphics_view_external.h"
#include "window/kiv_graphics_view.h"
#include <QTimer>
#include <QWheelEvent>

kiv_graphics_view_external::kiv_graphics_view_external(kiv_graphics_view* main_view, QWidget* parent,
                                                       QGraphicsScene* scene)
    : QGraphicsView(scene ? scene : main_view->scene(), parent), main(main_view)
{
    resize(800, 600);
    setFocusPolicy(Qt::WheelFocus);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QTimer::singleShot(1, this, [this] { fit(); });
}

kiv_graphics_view_external::~kiv_graphics_view_external() = default;

void kiv_graphics_view_external::fit()
{
    wheel_zoomed_at = QSize();
    if (!scene())
        return;
    const QRectF items = scene()->itemsBoundingRect();
    setSceneRect(items);
    fitInView(items, Qt::KeepAspectRatio);
}

void kiv_graphics_view_external::resizeEvent(QResizeEvent* event)
{
    // The viewport's resize comes here too: the scroll bars that the wheel's
    // zoom brings or takes away keep that zoom; a window of another size is
    // fitted anew.
    if (size() != wheel_zoomed_at)
        fit();
    QGraphicsView::resizeEvent(event);
}

void kiv_graphics_view_external::paintEvent(QPaintEvent* event)
{
    // An image background shows the composite without a checkerboard under it.
    if (main->background_type != 3)
        view_zoom::fill_image_area(this, main->background_brush());
    QGraphicsView::paintEvent(event);
}

void kiv_graphics_view_external::wheelEvent(QWheelEvent* event)
{
    setFocus();
    wheel_zoomed_at = size();
    const view_host* window = main ? main->owner : nullptr;
    view_zoom::zoom_about(this, window, event->position().toPoint(),
                          view_zoom::wheel_factor(event->angleDelta().y(), view_zoom::wheel_speed(window)));
}
