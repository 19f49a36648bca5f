/*
 * Copies input events into a queue and later sends the copies to their receivers in the order they
 * came. keep() clones an event by its type and stores it beside a guarded pointer to its receiver;
 * give_back() takes the whole queue and dispatches it, and while a copy is being sent giving_
 * points at it, so that the input filter can tell it from new input.
 */
#include "window/batch_turn_input.h"
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcutEvent>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QWheelEvent>

namespace {

std::unique_ptr<QEvent> copy_of(const QEvent& event)
{
    // The type decides the concrete class, so each cast must match its cases. A kind not listed,
    // such as DragEnter or Drop, gives null, and keep() then returns false.
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return std::make_unique<QMouseEvent>(static_cast<const QMouseEvent&>(event));
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return std::make_unique<QKeyEvent>(static_cast<const QKeyEvent&>(event));
    case QEvent::Shortcut:
        return std::make_unique<QShortcutEvent>(static_cast<const QShortcutEvent&>(event));
    case QEvent::Wheel:
        return std::make_unique<QWheelEvent>(static_cast<const QWheelEvent&>(event));
    case QEvent::ContextMenu:
        return std::make_unique<QContextMenuEvent>(static_cast<const QContextMenuEvent&>(event));
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return std::make_unique<QTabletEvent>(static_cast<const QTabletEvent&>(event));
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return std::make_unique<QTouchEvent>(static_cast<const QTouchEvent&>(event));
    default:
        return nullptr;
    }
}

} // namespace

bool batch_turn_input::keep(QObject* receiver, const QEvent& event)
{
    std::unique_ptr<QEvent> copy = copy_of(event);
    if (!copy)
        return false;
    kept_.emplace_back(receiver, std::move(copy));
    return true;
}

void batch_turn_input::give_back()
{
    // Taken first: a box one of them opens runs batch steps, and their turns,
    // in its own loop, with input of their own.
    auto events = std::move(kept_);
    // A moved-from vector has no promised content; clearing it leaves an empty queue for events
    // kept while these are sent.
    kept_.clear();
    for (auto& [receiver, event] : events) {
        if (!receiver)
            continue;
        // sendEvent() passes through the application's event filters again, and batch_input_guard
        // lets this address through instead of keeping it once more.
        giving_ = event.get();
        QCoreApplication::sendEvent(receiver, event.get());
        giving_ = nullptr;
    }
}
