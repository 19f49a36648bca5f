/*
 * Runs a colour pick from grab to release. start_pick installs the event filter and grabs mouse
 * and keyboard, the filter turns captured events into samples, a confirmation or a cancel, and
 * stop_pick gives the input back. Samples go through update_pick, which finds the window under the
 * pointer, renders the square, averages it into current_color, places the magnifier and emits
 * hovering.
 */
#include "kiv/widgets/colorpicker_details.h"
#include "kiv/widgets/colorpicker.h"
#include "kiv/widgets/colorpicking_overlay.h"
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cstdint>

namespace kiv {

colorpicking_event_filter::colorpicking_event_filter(colorpicker_details* d) : details(d) {}

bool colorpicking_event_filter::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        return details->mouse_released(static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove:
        // Screen coordinates, because the grab also delivers moves over other windows, and the
        // sample comes from whichever window lies there.
        details->update_pick(static_cast<QMouseEvent*>(event)->screenPos().toPoint());
        return true;
    case QEvent::KeyPress:
        return details->key_pressed(static_cast<QKeyEvent*>(event));
    case QEvent::ShortcutOverride:
        // The key is wanted as a key press, not as a shortcut.
        event->accept();
        return false;
    default:
        return false;
    }
}

colorpicker_details::colorpicker_details(colorpicker& p, QWidget* w) : QObject(&p), picker(p), widget(w) {}

colorpicker_details::~colorpicker_details()
{
    // A picker that goes away mid-pick must not leave the input captured.
    if (picking)
        stop_pick();
    if (event_filter) {
        if (widget)
            widget->removeEventFilter(event_filter);
        delete event_filter;
    }
    // The overlay is created without a parent, so no other object would delete it.
    if (overlay)
        overlay->deleteLater();
}

void colorpicker_details::start_pick(int size)
{
    if (!widget)
        return;
    if (!event_filter)
        event_filter = new colorpicking_event_filter(this);
    pick_size = size;
    // An odd size gives the square a centre pixel: 4 becomes 5, two pixels to each side of the
    // pointer.
    if (size % 2 == 0) {
        pick_size = size + 1;
        qWarning("%s: Pick size %d is even. Increasing to %d to make it odd.",
                 "void kiv::colorpicker_details::start_pick(const int)", size, pick_size);
    }
    // Read only when no pick is running: on a restart the attribute already holds the value set
    // below, and saving that would leave tracking on after the pick.
    if (!picking)
        tracking_before_ = widget->hasMouseTracking();
    widget->installEventFilter(event_filter);
    widget->grabMouse(Qt::CrossCursor);
    widget->grabKeyboard();
    widget->setAttribute(Qt::WA_MouseTracking, true);
    last_cursor_pos = QCursor::pos();
    update_pick(last_cursor_pos);
    picking = true;
}

void colorpicker_details::update_pick(const QPoint& global)
{
    QWidget* window = QApplication::topLevelAt(global);
    // Away from the program's own windows the previous colour stays and hovering is not emitted.
    if (!window)
        return;
    // The magnifier can itself be the topmost window under the pointer. It must not be sampled, so
    // the first other visible top-level window whose area contains the point is taken.
    if (window == overlay) {
        window = nullptr;
        for (QWidget* candidate : QApplication::topLevelWidgets()) {
            if (candidate == overlay || !candidate->isVisible())
                continue;
            const QPoint p = candidate->mapFromGlobal(global);
            if (QRect(0, 0, candidate->width(), candidate->height()).contains(p)) {
                window = candidate;
                break;
            }
        }
        if (!window)
            return;
    }

    const QPoint local = window->mapFromGlobal(global);
    const QPixmap sample = get_widget_rect(window, local);
    if (sample.isNull())
        return; // nothing rendered there: no sample
    current_color = get_average_color(sample);

    // Single-pixel picks show no magnifier even when it is enabled, and one still showing from a
    // larger pick is hidden.
    if (overlay_enabled && pick_size > 1) {
        if (!overlay)
            overlay = new colorpicking_overlay();
        overlay->show();
        // Beside the pointer, or before it where the window's edge would cut the overlay.
        const int ow = overlay->width();
        const int oh = overlay->height();
        int x = local.x() + 10;
        // With a 75-pixel overlay in a 300-pixel window, a pointer at 250 gives 335 > 300, so the
        // overlay starts at 175 and ends at the pointer; at 200 the sum is 285 and it starts at
        // 210.
        if (window->width() < local.x() + ow + 10)
            x = local.x() - ow;
        int y = local.y() + 10;
        if (window->height() < local.y() + oh + 10)
            y = local.y() - oh;
        overlay->set_position(window->mapToGlobal(QPoint(x, y)));
        overlay->set_data(sample, current_color);
    } else if (overlay) {
        overlay->hide();
    }
    emit picker.hovering(current_color);
}

QPixmap colorpicker_details::get_widget_rect(QWidget* window, const QPoint& p)
{
    const int n = pick_size;
    QRect square(p, QSize(1, 1));
    if (n != 1) {
        // Centred on p; at an edge each coordinate is pulled in on its own, so
        // that the sample stays as near the pointer as the window allows.
        const int w = window->width();
        const int h = window->height();
        int x = p.x() - n / 2;
        int y = p.y() - n / 2;
        // With n = 5 and w = 100, a pointer at 1 gives -1, pulled to 0; a pointer at 99 gives 97,
        // whose last column 101 lies outside, so the check below moves it to 95.
        if (x < 0 || x > w - 1)
            x = 0;
        if (y < 0 || y > h - 1)
            y = 0;
        // Comes after the left-edge check, so a window narrower than the square gets a negative
        // start: w = 3 and n = 5 give -2, covering -2 to 2, which the intersection cuts to 0 to 2.
        if (x + n - 1 > w - 1)
            x = w - n;
        if (y + n - 1 > h - 1)
            y = h - n;
        square = QRect(x, y, n, n);
    }
    // A window smaller than the square gives what it has, never pixels it did not render.
    square &= window->rect();
    if (square.isEmpty())
        return QPixmap();
    // grab() has the window paint itself into a pixmap, so windows lying over it, the magnifier
    // included, do not get into the sample.
    return window->grab(square);
}

QColor colorpicker_details::get_average_color(const QPixmap& sample)
{
    const QImage image = sample.toImage();
    // Counted from the image and not from pick_size, since a clipped square or a scaled display
    // gives another number of pixels.
    const std::int64_t n = static_cast<std::int64_t>(image.width()) * image.height();
    if (n <= 0)
        return QColor();
    std::int64_t r = 0, g = 0, b = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            r += qRed(c);
            g += qGreen(c);
            b += qBlue(c);
        }
    }
    // Integer division drops the fraction: red values 10 and 11 average to 10.
    return QColor(static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n), 255);
}

bool colorpicker_details::mouse_released(QMouseEvent* event)
{
    update_pick(event->screenPos().toPoint());
    // If the last sample failed, this is the colour of an earlier one, or an invalid colour if
    // there has been none. picking is still true while the handlers run.
    emit picker.picked(current_color);
    stop_pick();
    return true;
}

bool colorpicker_details::key_pressed(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        update_pick(QCursor::pos());
        emit picker.picked(current_color);
        stop_pick();
        break;
    case Qt::Key_Escape:
        emit picker.cancelled();
        stop_pick();
        break;
    default:
        break;
    }
    event->accept();
    // Other keys are swallowed too, so the capturing widget does not act on them during a pick.
    return true;
}

void colorpicker_details::stop_pick()
{
    if (widget) {
        // Removed but not deleted: this often runs inside the filter's own eventFilter, and the
        // next pick uses the same object.
        widget->removeEventFilter(event_filter);
        widget->releaseMouse();
        widget->releaseKeyboard();
        widget->setAttribute(Qt::WA_MouseTracking, tracking_before_);
    }
    picking = false;
    if (overlay)
        overlay->hide();
}

} // namespace kiv
