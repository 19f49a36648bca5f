#include "window/held_input.h"
#include "kiv/ui/key_state.h"
#include "kiv/widgets/cut_release.h"
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCoreApplication>
#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

namespace {

// The button a cut press ends with: the first one held.
Qt::MouseButton held_button()
{
    const Qt::MouseButtons held = QGuiApplication::mouseButtons();
    for (unsigned b = Qt::LeftButton; b <= Qt::MaxMouseButton; b <<= 1)
        if (held & Qt::MouseButton(b))
            return Qt::MouseButton(b);
    return Qt::LeftButton;
}

} // namespace

bool held_input::modifier(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

void held_input::end_drag(QWidget* widget)
{
    if (!widget)
        return;
    // A button comes up: its release would click it, its repeat go on.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setDown(false);
        return;
    }
    const QPoint pointer = QCursor::pos();
    // A slider, a dial or a scroll bar ends its drag or its page repeat
    // where it stands.
    if (auto* slider = qobject_cast<QAbstractSlider*>(widget)) {
        QMouseEvent release = kiv::cut_release(slider->mapFromGlobal(pointer), pointer, held_button());
        ending_ = &release;
        QCoreApplication::sendEvent(slider, &release);
        ending_ = nullptr;
        return;
    }
    // A scene's grabbed item ends its move (the next one starts from where
    // the item is) and lets go.
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        auto* view = qobject_cast<QGraphicsView*>(w);
        if (!view)
            continue;
        QGraphicsScene* scene = view->scene();
        if (scene && scene->mouseGrabberItem()) {
            const QPoint at = view->viewport()->mapFromGlobal(pointer);
            QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
            release.setWidget(view->viewport());
            release.setScenePos(view->mapToScene(at));
            release.setScreenPos(pointer);
            release.setLastScenePos(release.scenePos());
            release.setLastScreenPos(pointer);
            release.setButton(held_button());
            release.setButtons(Qt::NoButton);
            kiv::mark_as_cut(release);
            QCoreApplication::sendEvent(scene, &release);
            if (QGraphicsItem* grabber = scene->mouseGrabberItem())
                grabber->ungrabMouse();
        }
        // A view dragged by the hand ends its pan: left on, its hand would
        // stay closed and a drag with another button would pan it.
        if (view->dragMode() == QGraphicsView::ScrollHandDrag && held_button() == Qt::LeftButton) {
            QWidget* viewport = view->viewport();
            QMouseEvent release = kiv::cut_release(viewport->mapFromGlobal(pointer), pointer, Qt::LeftButton);
            ending_ = &release;
            QCoreApplication::sendEvent(viewport, &release);
            ending_ = nullptr;
        }
        break;
    }
}

bool held_input::carries_cut_input(QObject* watched, const QEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride: {
        const auto& key = static_cast<const QKeyEvent&>(event);
        last_key_ = key.key();
        last_native_key_ = key.nativeScanCode();
        // Repeats begin a good while after the press (a fifth of a second
        // at the least that desktops offer).
        constexpr unsigned long repeat_delay_ms = 100;
        last_autorepeat_ = key.isAutoRepeat() || (key.key() == released_key_ && key.timestamp() == released_at_ &&
                                                  key.key() == down_key_ && key.timestamp() >= down_since_ + repeat_delay_ms);
        if (modifier(key.key()))
            return false;
        // The widget it is held on: the one with the keyboard (a repeat the
        // window system handed on as a release and a press finds it gone).
        QPointer<QWidget>& on = held_keys_[key.key()];
        if (!on || !last_autorepeat_)
            on = QApplication::focusWidget();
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
        // Its key event came just before it. A repeat taken once its key is
        // up again waited behind work that held the input back: the person
        // let go meanwhile, and the key acts no more.
        return last_autorepeat_ &&
               (cut_keys_.count(last_key_) > 0 || kiv::key_down_now(last_native_key_) == std::optional<bool>(false));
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

void held_input::cut_all(const std::function<bool(const QWidget*)>& in)
{
    const auto within = [&in](const QWidget* widget) { return !in || in(widget); };
    for (auto& [key, widget] : held_keys_) {
        if (!within(widget))
            continue;
        cut_keys_.insert(key);
        // Space held on a button holds it down: it comes up unclicked.
        if (auto* button = qobject_cast<QAbstractButton*>(widget.data()))
            button->setDown(false);
    }
    cut_pointer(in);
    // A menu or list left open would act on what it was opened over.
    for (int open = 0; open < 16; ++open) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup || !within(popup->parentWidget() ? popup->parentWidget() : popup))
            break;
        popup->close();
    }
}

void held_input::cut_pointer(const std::function<bool(const QWidget*)>& in)
{
    if (QGuiApplication::mouseButtons() != Qt::NoButton && (!in || in(pressed_))) {
        pointer_cut_ = true;
        end_drag(pressed_);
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
