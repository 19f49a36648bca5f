// Zoom, fit and the scene rectangles of the three views.
#include "window/kiv_graphics_view.h"
#include "window/kiv_graphics_view_external.h"
#include "window/kiv_graphics_view_navigation.h"
#include "window/main_window.h"
#include "window/scene_image.h"
#include <QGraphicsScene>
#include <QScrollBar>
#include <cmath>

namespace {

// The view centre that scene rectangle changes keep (set at the first
// change), and the centre of what the view showed when the last change ended:
// a view that shows another centre now was moved by the user, whose centre
// is then the one to keep.
QPointF remembered_centre;
QPointF centre_left;
bool centre_known = false;

bool nearly_equal(double a, double b)
{
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

bool same_rect(const QRectF& a, const QRectF& b)
{
    return nearly_equal(a.x(), b.x()) && nearly_equal(a.y(), b.y()) && nearly_equal(a.width(), b.width()) &&
           nearly_equal(a.height(), b.height());
}

// The scene area the view shows, scroll bars taken off.
QRectF shown_area(const QGraphicsView* view)
{
    const int sw = view->verticalScrollBar()->isVisible() ? view->verticalScrollBar()->width() : 0;
    const int sh = view->horizontalScrollBar()->isVisible() ? view->horizontalScrollBar()->height() : 0;
    const QRect r(QPoint(0, 0), QPoint(view->width() - 1 - sw, view->height() - 1 - sh));
    return view->mapToScene(r).boundingRect();
}

QGraphicsView* first_view(const scene_image* item, int index)
{
    if (!item || !item->scene())
        return nullptr;
    const QList<QGraphicsView*> views = item->scene()->views();
    return index < views.size() ? views[index] : nullptr;
}

} // namespace

void MainWindow::zoom(float percent)
{
    if (!std::isfinite(percent) || percent > 10000 || percent <= 0.01f)
        percent = 100;
    if (main_view) {
        const QTransform t = main_view->transform();
        const double m = percent / 100.0;
        main_view->setTransform(QTransform(m, t.m12(), t.m13(), t.m21(), m, t.m23(), t.m31(), t.m32(), t.m33()));
    }
    if (zoom_readout_hook)
        zoom_readout_hook();
}

void MainWindow::fit(bool fit_main)
{
    if (!main_item)
        return;
    main_item->geometry_changed();
    if (external_item)
        external_item->geometry_changed();
    const QRectF rect = main_item->boundingRect();
    if (fit_main) {
        // The scene rectangle first: a change of it carries the user's own
        // zoom over to the new size, which this fit replaces. Set after the
        // fit, that rescale would undo it.
        set_main_scene_rect(rect);
        if (QGraphicsView* view = first_view(main_item, 0)) {
            // Fitted, the picture needs no scroll bars, but those of a zoomed-in
            // view would go only on the next turn: taken off for the fit, the
            // room they hold is the picture's too.
            const Qt::ScrollBarPolicy across = view->horizontalScrollBarPolicy();
            const Qt::ScrollBarPolicy down = view->verticalScrollBarPolicy();
            view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view->fitInView(rect, Qt::KeepAspectRatio);
            view->setHorizontalScrollBarPolicy(across);
            view->setVerticalScrollBarPolicy(down);
            const double m = view->transform().m11();
            if (std::isnan(m))
                zoom(100);
            else if (m > 100)
                zoom(10000);
            else if (m < 0.1)
                zoom(10);
            else
                zoom(static_cast<float>(m * 100));
        }
    }
    QGraphicsView* navigation = first_view(main_item, 1);
    if (navigation)
        navigation->fitInView(rect, Qt::KeepAspectRatio);
    set_main_scene_rect(rect);
    if (QGraphicsView* external = first_view(external_item, 0))
        external->setSceneRect(rect);
    if (navigation)
        navigation->setSceneRect(rect);
    repaint_views();
    if (external_view) {
        // The customer's preview shows the whole picture of the view now,
        // whatever size it had before.
        external_view->fit();
        external_view->viewport()->update();
    }
    if (main_view && main_view->zoom_hook)
        main_view->zoom_hook();
}

float MainWindow::photo_to_background_factor() const
{
    const float scale = main_item ? main_item->photo_scale : 1.0f;
    if (!engine().working_photo() || engine().working_photo().width() <= 0 || !(scale > 0.0f))
        return 0.0f;
    return static_cast<float>(engine().background_work.width()) /
           (static_cast<float>(engine().working_photo().width()) / scale);
}

void MainWindow::carry_main_view(bool to_background, QRectF rect)
{
    const float r = photo_to_background_factor();
    if (!main_view || !main_item || !(r > 0.0f))
        return;
    const QRect port = main_view->viewport()->rect();
    const QPointF middle =
        main_view->mapToScene(QPoint((port.right() - port.left() - 9) / 2, (port.bottom() - port.top() - 9) / 2));
    const QPointF shift(main_item->painted_shift);
    const QPointF centre = to_background ? middle * r + shift : (middle - shift) / r;
    zoom(static_cast<float>(main_view->transform().m11() * (to_background ? 1.0 / r : r) * 100.0));
    // The zoom already carries the photo's size over; the scene rectangle's
    // own rescale for a picture of another size would apply it twice.
    main_view->setSceneRect(rect);
    main_view->centerOn(centre);
    remembered_centre = shown_area(main_view).center();
    centre_left = remembered_centre;
    centre_known = true;
}

void MainWindow::set_main_scene_rect(QRectF rect)
{
    if (!main_view)
        return;
    const QRectF old = main_view->sceneRect();
    const QRectF shown = shown_area(main_view);
    const double pixel = 1.0 / std::max(std::abs(main_view->transform().m11()), 1e-6);
    const QPointF moved = shown.center() - centre_left;
    if (!centre_known || !shown.contains(remembered_centre) || std::abs(moved.x()) > pixel ||
        std::abs(moved.y()) > pixel) {
        remembered_centre = shown.center();
        centre_known = true;
    }
    main_view->setSceneRect(rect);
    const auto leave = [this] { centre_left = shown_area(main_view).center(); };
    if (same_rect(rect, old)) {
        leave();
        return;
    }
    if (old.width() > 1) {
        const float q = std::sqrt(static_cast<float>(rect.width() * rect.width() + rect.height() * rect.height())) /
                        std::sqrt(static_cast<float>(old.width() * old.width() + old.height() * old.height()));
        remembered_centre *= q;
        if (!rect.contains(remembered_centre))
            remembered_centre = rect.center();
        // The shown area grows by q: the zoom shrinks by q exactly (fitting
        // the grown area would take the view's margin off at every change).
        main_view->scale(1.0 / q, 1.0 / q);
        main_view->centerOn(remembered_centre);
        // The field shows the scale the view is drawn at, also when this
        // change is the last a switch makes (the output view composed anew
        // after the background type changed).
        if (zoom_readout_hook)
            zoom_readout_hook();
    }
    leave();
}
