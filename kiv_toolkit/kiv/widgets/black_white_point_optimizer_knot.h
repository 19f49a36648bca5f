#pragma once
// The draggable items of the black/white point widget: the black and white
// knots (a ball on top of a line across the histogram) and the midrange knot
// (a ball under the gradient bar with a line reaching up).
#include <QGraphicsItem>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <functional>

namespace kiv {

class black_white_point_optimizer;

class black_white_point_optimizer_knot : public QGraphicsItem {
public:
    explicit black_white_point_optimizer_knot(black_white_point_optimizer* widget);

    QImage ball;
    QRectF bounds;
    // The position last accepted while a change notifier was set.
    QPointF notified_pos;
    std::function<void()> change_notifier;
    std::function<void()> change_finished_notifier;
    black_white_point_optimizer* widget;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* view) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
};

class black_white_point_optimizer_midrange : public QGraphicsItem {
public:
    black_white_point_optimizer_midrange(black_white_point_optimizer* widget, black_white_point_optimizer_knot* first,
                                         black_white_point_optimizer_knot* second);

    QImage ball;
    QRectF bounds;
    std::function<void()> notifier;
    black_white_point_optimizer* widget;
    black_white_point_optimizer_knot* first;
    black_white_point_optimizer_knot* second;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* view) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
};

} // namespace kiv
