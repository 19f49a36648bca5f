#pragma once
// What the person holds down (keys, mouse buttons) and which of it was cut
// off. A key or button held where presses begin to be refused, or when a
// photo nobody at the window asked for replaces the one shown, or whose
// press was refused, acts on nothing until it is let go: its autorepeats,
// its moves and its release reach no widget. The next press starts afresh.
// A shortcut's repeat that comes once its key is up again (it waited behind
// work that held the input back, a step's decode) does nothing either: a
// held key acts while it is held, not after.
#include <QPointer>
#include <functional>
#include <map>
#include <set>

class QEvent;
class QObject;
class QWidget;

class held_input {
public:
    // Keys that act only with another key or the mouse, or only switch a
    // state of the keyboard (Caps Lock): their state is the window system's,
    // they are never cut, and their press is refused nowhere.
    static bool modifier(int key);
    // Follows the event (seen by an application-wide filter, before any
    // widget); true when it carries on input that was cut, or is a
    // shortcut's repeat taken after its key went up, for the filter to drop.
    // A mouse move or release still reaches the window system's window,
    // whose bookkeeping of the pressed widget must end with it.
    bool carries_cut_input(QObject* watched, const QEvent& event);
    // Everything held now is cut: the keys down, the buttons down, an open
    // popup. The widget holding a press lets go where it is without acting
    // (a button comes up unclicked, a slider's or a scroll bar's drag and
    // page repeat end, a scene item's drag ends and its grab goes, a view's
    // hand drag ends). With `in`, only what was pressed in the windows it
    // names (it is given a widget, or null for a key whose widget is gone).
    void cut_all(const std::function<bool(const QWidget*)>& in = {});
    // Only the press of the pointer's buttons is cut, the same way; the keys
    // held stay as they are.
    void cut_pointer(const std::function<bool(const QWidget*)>& in = {});
    // Whether this is the release that ends a cut press, on its way to the
    // widget that held it.
    bool ending(const QEvent* event) const { return event == ending_; }
    // The press this event makes is cut (it was refused).
    void cut(const QEvent& event);
    // Whether the last key event was one of a held key's repeats (a
    // shortcut's event does not say). The window system may hand a repeat
    // on as a release and a press of their own, made at the same moment: a
    // press at the very moment of the key's release, once the key has been
    // down long enough to repeat, is a repeat too.
    bool key_autorepeat() const { return last_autorepeat_; }

private:
    // The widget a press ends in: a release at the pointer, marked as cut.
    void end_drag(QWidget* widget);

    std::map<int, QPointer<QWidget>> held_keys_; // and the widget each was pressed on
    std::set<int> cut_keys_;
    int last_key_ = 0; // of the last key event: a shortcut's event does not name its key
    quint32 last_native_key_ = 0;
    bool last_autorepeat_ = false;
    int released_key_ = 0; // the last key released, and when
    unsigned long released_at_ = 0;
    int down_key_ = 0; // the last key pressed (no repeat), and when
    unsigned long down_since_ = 0;
    bool pointer_cut_ = false;
    QPointer<QWidget> pressed_; // the widget the last press reached
    const QEvent* ending_ = nullptr;
};
