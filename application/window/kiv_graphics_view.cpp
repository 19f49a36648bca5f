/*
 * Draws a scene over a checkerboard or plain colour and turns mouse, wheel and Space input into
 * panning, zooming and tool work. With an owner, presses, moves and uncut releases go to it;
 * without one the view pans by itself and leaves the rest to QGraphicsView. Panning measures from
 * last_mouse, and gesture_cut keeps the rest of an interrupted drag from the tools until a new
 * press or until no button is held. A wheel step becomes a factor, is applied about the mouse,
 * then clamped to limits taken from the image shown.
 */
#include "window/kiv_graphics_view.h"
#include "engine/keying_engine.h"
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

kiv_graphics_view::kiv_graphics_view(QGraphicsScene* scene, view_host* owner)
    : QGraphicsView(scene), owner(owner)
{
    // The checker tile comes from the settings alone, so the view starts with it.
    setFocusPolicy(Qt::WheelFocus);
    // Without tracking, moves arrive only while a button is down, and the open hand could not
    // follow Space on a bare hover.
    setMouseTracking(true);
    // A matching shortcut takes the key press before keyPressEvent sees it, so Space is noted here
    // as well; its release still arrives in keyReleaseEvent. The widget context leaves Space to
    // other widgets while they have the focus.
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), this);
    space->setContext(Qt::WidgetShortcut);
    connect(space, &QShortcut::activated, this, [this] { space_held = true; });
    init_background();
}

kiv_graphics_view::~kiv_graphics_view() = default;

void kiv_graphics_view::init_background()
{
    QSettings defaults;
    const QSettings& settings = owner ? owner->view_settings() : defaults;
    const QRgb colour_1 = settings.value("settings_grid_color_1", 0xFF808080u).toUInt();
    const QRgb colour_2 = settings.value("settings_grid_color_2", 0xFFFFFFFFu).toUInt();
    const int s = settings.value("settings_grid_size", 20).toInt();
    // A grid size of 0 or less gives an empty tile: no checkerboard. Sizes
    // too large for a tile are held at 4096.
    const int side = s > 0 ? 2 * std::min(s, 4096) : 0;
    checker = QImage(side, side, QImage::Format_ARGB32);
    if (side == 0)
        return;
    // Colour 1 fills the tile, then colour 2 covers the top right and bottom left quarters. With
    // size 20 the tile is 40 wide: rows 0-19 get colour 2 in columns 20-39, rows 20-39 in columns
    // 0-19.
    checker.fill(colour_1);
    const int half = side / 2;
    for (int y = 0; y < side; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(checker.scanLine(y));
        const int from = y < half ? half : 0;
        std::fill(row + from, row + from + half, colour_2);
    }
}

QBrush kiv_graphics_view::background_brush() const
{
    switch (background_type) {
    case 1:
        return QBrush(Qt::white);
    case 2:
        return QBrush(Qt::black);
    default:
        // Types 0 and 3 both come here. An empty tile gives no brush, and fill_image_area then
        // paints nothing.
        return checker.isNull() ? QBrush(Qt::NoBrush) : QBrush(checker);
    }
}

void kiv_graphics_view::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space)
        space_held = true;
    QGraphicsView::keyPressEvent(event);
    update();
}

void kiv_graphics_view::keyReleaseEvent(QKeyEvent* event)
{
    // A held key can send repeated releases; counting those would drop the hand in the middle of a
    // pan.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat())
        space_held = false;
    QGraphicsView::keyReleaseEvent(event);
    update();
}

void kiv_graphics_view::paintEvent(QPaintEvent* event)
{
    // The order is the stacking: background, then the scene's items, then the owner's tools on
    // top. Each painter on the viewport must have ended before the next one begins.
    view_zoom::fill_image_area(this, background_brush());
    QGraphicsView::paintEvent(event);
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (owner)
        owner->draw_main_view_tools(*this, painter);
}

void kiv_graphics_view::end_gesture()
{
    gesture_cut = true;
    crop_grabbed = {};
    // The hand goes with the photo: Space let go meanwhile may never come.
    space_held = false;
    viewport()->setCursor(Qt::ArrowCursor);
    stroke_active = false;
    // A Shift+click continues from the last stroke point: never from the
    // photo that was left.
    last_stroke_point = QPointF();
    previous_start = QPointF();
    previous_radius = 0;
    previous_hardness = 0;
    // What the old photo's strokes left to refresh is the new photo's refresh now.
    refresh_pending = false;
    stains_due_on_release = false;
    dirty_rect = QRect();
    viewport()->update();
}

void kiv_graphics_view::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    // The first move of a pan is measured from here; a stale position would make the view jump.
    last_mouse = event->pos();
    gesture_cut = false;
    if (owner)
        owner->main_view_pressed(*this, event);
    else
        pass_press(event);
}

void kiv_graphics_view::mouseMoveEvent(QMouseEvent* event)
{
    viewport()->update();
    stroke_active = false;
    if (!(event->buttons() & Qt::LeftButton))
        crop_grabbed = {};
    if (event->buttons() == Qt::NoButton)
        gesture_cut = false;
    // The buttons of a gesture the photo's replacement ended move the mouse
    // and nothing else: no stroke, drag, turn or pan.
    QMouseEvent hover(event->type(), event->localPos(), event->windowPos(), event->screenPos(), Qt::NoButton,
                      Qt::NoButton, event->modifiers(), event->source());
    QMouseEvent* const move = gesture_cut ? &hover : event;
    if (owner) {
        // pan_unless measures from last_mouse, which this function updates only on the path
        // without an owner, after the pan has used the old value.
        owner->main_view_moved(*this, move);
        return;
    }
    pan_unless(false, move);
    set_hand_cursor(move);
    pass_move(move);
    viewport()->update();
    last_mouse = event->pos();
}

void kiv_graphics_view::mouseReleaseEvent(QMouseEvent* event)
{
    if (gesture_cut)
        pass_release(event); // the end of a gesture on a photo no longer shown: no tool takes it
    else if (owner)
        owner->main_view_released(*this, event);
    else
        pass_release(event);
    // On a release, buttons() holds those still down, so a cut gesture made with two buttons stays
    // cut until the second comes up.
    if (event->buttons() == Qt::NoButton)
        gesture_cut = false;
    viewport()->update();
    // Cleared only after the owner has handled the release, so the grabbed edges can still be read
    // there.
    crop_grabbed = {};
}

void kiv_graphics_view::pan_unless(bool tool_takes_it, QMouseEvent* event)
{
    const bool left = event->buttons() & Qt::LeftButton;
    // A grabbed crop edge follows the mouse: the view stays put under it.
    const bool cropping = crop_grabbed.any();
    if ((!tool_takes_it && !cropping && left) || (event->buttons() & Qt::MiddleButton) || (space_held && left)) {
        // Old position minus new: dragging 10 pixels right gives -10, the centre moves left and
        // the image follows the mouse.
        const QPoint d = last_mouse - event->pos();
        view_zoom::centre_from(this, d.x(), d.y());
    }
}

void kiv_graphics_view::set_hand_cursor(QMouseEvent* event)
{
    if (space_held)
        viewport()->setCursor(event->buttons() & Qt::LeftButton ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    else
        viewport()->setCursor(Qt::ArrowCursor);
}

void kiv_graphics_view::wheelEvent(QWheelEvent* event)
{
    setFocus();
    view_host* w = owner;
    const float f = view_zoom::wheel_factor(event->angleDelta().y(), view_zoom::wheel_speed(w));
    const bool scale_gesture = (event->buttons() & Qt::RightButton) || (event->modifiers() & Qt::ControlModifier);
    // Here the wheel changes the photo's scale and leaves the view's zoom alone, so zoom_hook is
    // not called. With f = 1.2 the scale grows by a tenth (0.2 x 0.5), or with Shift by 0.005 (0.2
    // / 40), held within 0.001 to 1000.
    if (w && scale_gesture && w->engine().view_mode == 3 && background_type == 3) {
        const bool fine = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
        const float step = fine ? (f - 1) / 40 : (f - 1) * 0.5f;
        const float current = w->main_photo_scale();
        w->set_photo_scale(std::min(1000.0f, std::max(0.001f, (step + 1) * current)));
        return;
    }
    view_zoom::zoom_about(this, w, event->position().toPoint(), f);
    if (zoom_hook)
        zoom_hook();
}

namespace view_zoom {

float wheel_factor(int dy, int speed)
{
    // At speed 100 a delta of 120 gives 1.2 and -120 gives 0.8. A delta of -600 would give 0,
    // which collapses the view; the lower cap turns it into 0.8.
    float f = 1.0f + static_cast<float>(speed) * (static_cast<float>(dy) / 600.0f) / 100.0f;
    if (f > 10)
        f = 1.2f;
    else if (f < 0.1f)
        f = 0.8f;
    return f;
}

int wheel_speed(const view_host* w)
{
    return w ? w->view_settings().value("settings_mouse_wheel_speed", 100).toInt() : 100;
}

double lower_limit(const view_host* w)
{
    if (!w || !w->engine().working_photo())
        return 0.001;
    const auto longer = [](int a, int b) { return std::max(a, b); };
    int L = longer(w->engine().working_photo().width(), w->engine().working_photo().height());
    const bool background = static_cast<bool>(w->engine().background_work);
    const int bl = background ? longer(w->engine().background_work.width(), w->engine().background_work.height()) : 0;
    if (w->engine().view_mode == 2 && background)
        L = bl;
    else if (w->engine().view_mode == 3 && background && w->main_view_background_type() == 3)
        L = std::max(L, bl);
    else if (w->engine().view_mode == 4 && !w->engine().view_image.isNull())
        L = longer(w->engine().view_image.width(), w->engine().view_image.height());
    // A longer side of 4000 gives 0.025. A side of 1 gives 100, so the lower limit never passes
    // zoom_about's upper one.
    return L > 0 ? 100.0 / L : 0.001;
}

void centre_from(QGraphicsView* view, int dx, int dy)
{
    // The vertical bar takes up width, so it shifts x, and the horizontal one shifts y. In a view
    // 800 wide with a vertical bar, dx = -10 gives x = 385.
    const int c = view->verticalScrollBar()->isVisible() ? 5 : 0;
    const int c2 = view->horizontalScrollBar()->isVisible() ? 5 : 0;
    view->centerOn(view->mapToScene(QPoint(view->width() / 2 + dx - c, view->height() / 2 + dy - c2)));
}

void zoom_about(QGraphicsView* view, const view_host* window, const QPoint& mouse, float factor)
{
    const QPointF anchor = view->mapToScene(mouse);
    view->scale(factor, factor);
    // How far scaling pushed the scene point away from the mouse. If it went from x = 300 to 340,
    // the centre moves 40 to the right and the point comes back under the mouse.
    const QPoint moved = view->mapFromScene(anchor) - mouse;
    centre_from(view, moved.x(), moved.y());

    QTransform t = view->transform();
    const double low = lower_limit(window);
    const double high = 100.0;
    const auto with_scale = [&t](double m) {
        return QTransform(m, t.m12(), t.m13(), t.m21(), m, t.m23(), t.m31(), t.m32(), t.m33());
    };
    // NaN compares false with both limits, so it needs its own test; it and a mirrored scale go
    // back to the identity.
    if (t.m11() < 0 || std::isnan(t.m11()))
        view->setTransform(QTransform());
    else if (t.m11() < low)
        view->setTransform(with_scale(low));
    else if (t.m11() > high)
        view->setTransform(with_scale(high));
}

void fill_image_area(QGraphicsView* view, const QBrush& brush)
{
    if (view->sceneRect().width() < 2 || !view->scene() || brush.style() == Qt::NoBrush)
        return;
    // Painted in viewport pixels, so the checker squares keep their size on screen at every zoom.
    QRect area = view->mapFromScene(view->scene()->itemsBoundingRect()).boundingRect();
    area.adjust(0, 0, -2, -2);
    QPainter painter(view->viewport());
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawRect(area);
}

} // namespace view_zoom
