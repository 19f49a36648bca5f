#include "window/batch_input_guard.h"
#include "window/kiv_graphics_view_external.h"
#include "window/problem_notice.h"
#include "window/problem_reporter.h"
#include "kiv/base/event_turns.h"
#include "workflow/photo_workflow.h"
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <QShortcutEvent>
#include <QWidget>
#include <QWindow>

namespace {

bool is_quit(const QKeySequence& keys)
{
    return keys.matches(QKeySequence::Quit) == QKeySequence::ExactMatch;
}

bool is_quit(const QKeyEvent& key)
{
    return is_quit(QKeySequence(static_cast<int>(key.modifiers()) | key.key()));
}

// The window a press was made in: the input comes to the window system's
// window first, then to the widget under it.
QWidget* pressed_window(QObject* object)
{
    QWidget* widget = qobject_cast<QWidget*>(object);
    if (auto* native = qobject_cast<QWindow*>(object))
        widget = QWidget::find(native->winId());
    if (!widget)
        if (auto* shortcut = qobject_cast<QShortcut*>(object))
            widget = shortcut->parentWidget();
    return widget ? widget->window() : nullptr;
}

// Whether a mouse event goes to the notice strip: closing it changes no
// photo, so it is never refused (the strip of a word has nothing to press).
bool on_notice(QObject* object, const QEvent& event)
{
    QWidget* widget = qobject_cast<QWidget*>(object);
    if (auto* native = qobject_cast<QWindow*>(object)) {
        QWidget* top = QWidget::find(native->winId());
        const auto* mouse = dynamic_cast<const QMouseEvent*>(&event);
        widget = top && mouse ? top->childAt(mouse->pos()) : nullptr;
    }
    for (; widget; widget = widget->parentWidget())
        if (qobject_cast<problem_notice*>(widget))
            return true;
    return false;
}

} // namespace

batch_input_guard::batch_input_guard(QWidget& window, photo_workflow& flow, problem_reporter& problems)
    : QObject(&window), window_(window), flow_(flow), problems_(problems)
{
    qApp->installEventFilter(this);
}

bool batch_input_guard::guarded(QObject* object) const
{
    const QWidget* top = pressed_window(object);
    if (!top)
        return false;
    return top == &window_ || qobject_cast<const kiv_graphics_view_external*>(top) != nullptr;
}

void batch_input_guard::cut_held_input(bool every_window)
{
    if (every_window)
        held_.cut_all();
    else
        held_.cut_all([this](const QWidget* widget) { return !widget || guarded(const_cast<QWidget*>(widget)); });
}

void batch_input_guard::end_held_drag()
{
    held_.cut_pointer([this](const QWidget* widget) { return !widget || guarded(const_cast<QWidget*>(widget)); });
}

bool batch_input_guard::eventFilter(QObject* watched, QEvent* event)
{
    bool press = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TabletPress:
    case QEvent::TouchBegin:
        press = true;
        break;
    case QEvent::KeyPress: {
        press = !held_input::modifier(static_cast<QKeyEvent*>(event)->key());
        break;
    }
    case QEvent::ShortcutOverride:
        // Only noted: the shortcut or the key press it decides on follows.
        if (!kept_.giving(event) && !held_.ending(event))
            held_.carries_cut_input(watched, *event);
        return false;
    case QEvent::Shortcut:
        // A key held down repeats its shortcut: one press, one word.
        press = !held_.key_autorepeat();
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        break;
    default:
        return false;
    }
    if (kept_.giving(event) || held_.ending(event))
        return false;
    if (held_.carries_cut_input(watched, *event))
        return true;
    // A held key's repeats are no presses of their own.
    if (event->type() == QEvent::KeyPress && held_.key_autorepeat())
        press = false;
    if (!flow_.refusing_presses())
        return false;
    if (on_notice(watched, *event))
        return false;
    if (event->type() == QEvent::KeyPress && is_quit(*static_cast<QKeyEvent*>(event)))
        return false;
    if (event->type() == QEvent::Shortcut && is_quit(static_cast<QShortcutEvent*>(event)->key()))
        return false;
    const bool move_or_release = event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease;
    if (!guarded(watched)) {
        // A batch's step keeps the input to the other windows for its turn
        // for the person (as the window system brings it: to a window, or a
        // shortcut); out of its steps they take it.
        if (flow_.batch_running()) {
            const bool from_window_system = qobject_cast<QWindow*>(watched) || event->type() == QEvent::Shortcut;
            return from_window_system && kiv::input_screened() && kept_.keep(watched, *event);
        }
        // A load nobody here started refuses the input to every window: a
        // box opened from a dialog would hold the load, and the companion
        // with it.
        if (!flow_.unasked_load_running())
            return false;
    }
    // The window system's window keeps its note of the pressed widget; the
    // widget takes nothing.
    if (move_or_release && qobject_cast<QWindow*>(watched))
        return false;
    if (press) {
        held_.cut(*event);
        flow_.refuse_press();
        problems_.show_word_over(pressed_window(watched));
    }
    return true;
}
