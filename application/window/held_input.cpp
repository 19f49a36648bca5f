#include "window/held_input.h"
#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

namespace {

// Modifiers act only with another key or the mouse, and their state is the
// window system's: never cut.
bool modifier(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_CapsLock;
}

// The drag the widget's press began ends where it is, with nothing done: a
// scene's grabbed item lets go (its release would report a change), a button
// comes up (its release would click it, its repeat would go on).
void end_drag(QWidget* widget)
{
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setDown(false);
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* view = qobject_cast<QGraphicsView*>(w)) {
            if (QGraphicsScene* scene = view->scene())
                if (QGraphicsItem* grabber = scene->mouseGrabberItem())
                    grabber->ungrabMouse();
            break;
        }
    }
}

} // namespace

bool held_input::carries_cut_input(QObject* watched, const QEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride: {
        const auto& key = static_cast<const QKeyEvent&>(event);
        last_key_ = key.key();
        // Repeats begin a good while after the press (a fifth of a second
        // at the least that desktops offer).
        constexpr unsigned long repeat_delay_ms = 100;
        last_autorepeat_ = key.isAutoRepeat() || (key.key() == released_key_ && key.timestamp() == released_at_ &&
                                                  key.key() == down_key_ && key.timestamp() >= down_since_ + repeat_delay_ms);
        if (modifier(key.key()))
            return false;
        held_keys_.insert(key.key());
        if (!last_autorepeat_) {
            down_key_ = key.key();
            down_since_ = key.timestamp();
            cut_keys_.erase(key.key());
            return false;
        }
        return cut_keys_.count(key.key()) > 0;
    }
    case QEvent::KeyRelease: {
        const auto& key = static_cast<const QKeyEvent&>(event);
        if (!key.isAutoRepeat()) {
            held_keys_.erase(key.key());
            released_key_ = key.key();
            released_at_ = key.timestamp();
        }
        // A cut key stays cut until pressed again: its release is dropped too.
        return cut_keys_.count(key.key()) > 0;
    }
    case QEvent::Shortcut:
        // Its key event came just before it.
        return last_autorepeat_ && cut_keys_.count(last_key_) > 0;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        pointer_cut_ = false;
        if (!qobject_cast<QWindow*>(watched))
            pressed_ = qobject_cast<QWidget*>(watched);
        return false;
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        if (!pointer_cut_)
            return false;
        const auto& mouse = static_cast<const QMouseEvent&>(event);
        if (event.type() == QEvent::MouseMove && mouse.buttons() == Qt::NoButton) {
            pointer_cut_ = false; // its release went elsewhere
            return false;
        }
        if (qobject_cast<QWindow*>(watched))
            return false;
        if (event.type() == QEvent::MouseButtonRelease && mouse.buttons() == Qt::NoButton)
            pointer_cut_ = false;
        return true;
    }
    default:
        return false;
    }
}

void held_input::cut_all()
{
    cut_keys_.insert(held_keys_.begin(), held_keys_.end());
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        pointer_cut_ = true;
        end_drag(pressed_);
    }
    // A menu or list left open would act on what it was opened over.
    for (int open = 0; open < 16; ++open) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            break;
        popup->close();
    }
}

void held_input::cut(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<const QKeyEvent&>(event).key();
        if (!modifier(key))
            cut_keys_.insert(key);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TabletPress:
    case QEvent::TouchBegin:
        pointer_cut_ = true;
        break;
    case QEvent::Shortcut:
        // Its key came just before it, as a key event of its own.
        if (!modifier(last_key_))
            cut_keys_.insert(last_key_);
        break;
    default:
        break;
    }
}
