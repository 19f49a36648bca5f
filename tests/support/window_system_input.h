#pragma once
// Input and the desktop's close as the window system hands them to the
// application: queued, and delivered when the event loop takes them. A wait
// that holds the user's input back leaves keys and clicks in that queue, as
// it does with a person's; QTest's own key and mouse functions deliver at
// once and would pass such a wait by. The window must be shown.
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace kiv_test {

using queued = QWindowSystemInterface::AsynchronousDelivery;

// A key pressed and released on the widget's window.
inline void queue_key_click(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWindow* window = widget.window()->windowHandle();
    QWindowSystemInterface::handleKeyEvent<queued>(window, QEvent::KeyPress, key, modifiers);
    QWindowSystemInterface::handleKeyEvent<queued>(window, QEvent::KeyRelease, key, modifiers);
}

// A left click in the middle of the widget, on its window.
inline void queue_mouse_click(QWidget& widget)
{
    QWindow* window = widget.window()->windowHandle();
    const QPointF local = widget.mapTo(widget.window(), widget.rect().center());
    const QPointF global = widget.mapToGlobal(widget.rect().center());
    QWindowSystemInterface::handleMouseEvent<queued>(window, local, global, Qt::LeftButton, Qt::LeftButton,
                                                     QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<queued>(window, local, global, Qt::NoButton, Qt::LeftButton,
                                                     QEvent::MouseButtonRelease);
}

// The window manager's close of the widget's window (its close button).
inline void queue_close(QWidget& widget)
{
    QWindowSystemInterface::handleCloseEvent<queued>(widget.window()->windowHandle());
}

} // namespace kiv_test
