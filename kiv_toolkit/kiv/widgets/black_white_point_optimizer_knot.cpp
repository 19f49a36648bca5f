/*
 * Places, draws and moves the draggable points of the tone-curve widget. Qt proposes each new
 * position to itemChange(), which clamps it, refreshes the first view and hands a callback to the
 * widget's post_notification(), so listeners run after the move has taken effect. Mouse moves and
 * completed releases of a black or white knot also queue replace_midrange(), which keeps the
 * midrange knot in step. The midrange knot reads both other knots directly for its limits, so they
 * must outlive it.
 */
#include "kiv/widgets/black_white_point_optimizer_knot.h"
#include "kiv/widgets/black_white_point_optimizer.h"
#include "kiv/widgets/cut_release.h"
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace kiv {

namespace {

const QColor line_colour(207, 207, 207);

QRectF ball_bounds(const QImage& ball)
{
    // Integer division keeps the ball on whole pixels: a 15 pixel ball spans x -7 to 8, matching
    // the -7 at which paint() draws it.
    return QRectF(-(ball.width() / 2), 0, ball.width(), 103);
}

void update_first_view(QGraphicsScene* scene)
{
    const QList<QGraphicsView*> views = scene->views();
    if (!views.isEmpty())
        views.first()->viewport()->update();
}

// The knot's hit area is its ball and line; its paint reaches line_end as well.
QPainterPath bounds_path(const QRectF& bounds)
{
    QPainterPath path;
    path.addRect(bounds);
    return path;
}

} // namespace

black_white_point_optimizer_knot::black_white_point_optimizer_knot(black_white_point_optimizer* w)
    : ball(QStringLiteral(":/gui/ball.png")), widget(w)
{
    // The substitute image only lends its size, so a knot whose picture did not load can still be
    // grabbed.
    bounds = ball_bounds(ball.isNull() ? QImage(15, 15, QImage::Format_ARGB32) : ball);
    // Without ItemSendsGeometryChanges Qt would not report position changes, and the clamping in
    // itemChange() would not run.
    setFlags(ItemIsMovable | ItemSendsGeometryChanges);
}

QRectF black_white_point_optimizer_knot::boundingRect() const
{
    return bounds.united(QRectF(-1, 5, 2, 101)); // the line reaches y 105
}

QPainterPath black_white_point_optimizer_knot::shape() const
{
    return bounds_path(bounds);
}

void black_white_point_optimizer_knot::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setPen(QPen(line_colour, 1));
    painter->drawLine(QPointF(0, 5), QPointF(0, 105));
    painter->drawImage(QPointF(-7, 0), ball);
}

QVariant black_white_point_optimizer_knot::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change != ItemPositionChange || !scene())
        return QGraphicsItem::itemChange(change, value);
    QPointF pos = value.toPointF();
    // With a scene as wide as a 300 pixel widget the knot stays within 10 to 287, the 277 pixels
    // of track_length(). In a scene narrower than 23 the upper limit wins.
    pos.setX(std::min(std::max(pos.x(), 10.0), scene()->sceneRect().width() - 13));
    pos.setY(0);
    update_first_view(scene());
    if (change_notifier) {
        // The item still has its old position here, so the accepted one is stored separately. The
        // posted callback tests the notifier again because disable_notifier() may have removed it
        // meanwhile.
        notified_pos = pos;
        widget->post_notification([this] {
            if (change_notifier)
                change_notifier();
        });
    }
    return pos;
}

void black_white_point_optimizer_knot::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsItem::mouseMoveEvent(event);
    black_white_point_optimizer* w = widget;
    QTimer::singleShot(1, w, [w] { w->replace_midrange(); });
}

void black_white_point_optimizer_knot::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // Ends the move (the next drag starts from where the knot is); a cut
    // press tells nobody.
    QGraphicsItem::mouseReleaseEvent(event);
    if (is_cut_release(*event))
        return;
    black_white_point_optimizer* w = widget;
    QTimer::singleShot(1, w, [w] { w->replace_midrange(); });
    // Runs at once, ahead of the replace_midrange() queued above unless it processes events
    // itself.
    if (change_finished_notifier)
        change_finished_notifier();
}

black_white_point_optimizer_midrange::black_white_point_optimizer_midrange(black_white_point_optimizer* w,
                                                                           black_white_point_optimizer_knot* a,
                                                                           black_white_point_optimizer_knot* b)
    : ball(QStringLiteral(":/gui/ball.png")), widget(w), first(a), second(b)
{
    bounds = ball_bounds(ball.isNull() ? QImage(15, 15, QImage::Format_ARGB32) : ball);
    setFlags(ItemIsMovable | ItemSendsGeometryChanges);
}

QRectF black_white_point_optimizer_midrange::boundingRect() const
{
    return bounds.united(QRectF(-1, -90, 2, 96)); // the line reaches up to y -90
}

QPainterPath black_white_point_optimizer_midrange::shape() const
{
    return bounds_path(bounds);
}

void black_white_point_optimizer_midrange::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setPen(QPen(line_colour, 1));
    painter->drawLine(QPointF(0, 5), QPointF(0, -90));
    painter->drawImage(QPointF(-7, 0), ball);
}

QVariant black_white_point_optimizer_midrange::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change != ItemPositionChange || !scene())
        return QGraphicsItem::itemChange(change, value);
    QPointF pos = value.toPointF();
    pos.setY(107);
    // Knots at 10 and 287 allow 12 to 286. Knots may cross, hence min and max. When they nearly
    // touch, say at 100 and 101, lo is 102 and hi 100, and every position ends at hi.
    const double lo = std::trunc(std::min(first->x(), second->x()) + 2);
    const double hi = std::trunc(std::max(first->x(), second->x()) - 1);
    if (pos.x() < lo)
        pos.setX(std::min(lo, hi));
    else if (pos.x() > hi)
        pos.setX(hi);
    update_first_view(scene());
    if (notifier) {
        widget->post_notification([this] {
            if (notifier)
                notifier();
        });
    }
    return pos;
}

void black_white_point_optimizer_midrange::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsItem::mousePressEvent(event);
    if (event->button() != Qt::RightButton)
        return;
    // A right click returns the midrange to the middle and tells the listener directly, without
    // the posted delay.
    widget->value_midrange = 0.5f;
    widget->update_value_midrange_by_value();
    if (notifier)
        notifier();
}

} // namespace kiv
