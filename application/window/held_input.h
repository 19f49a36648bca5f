#pragma once
// What the person holds down (keys, mouse buttons) and which of it was cut
// off. A key or button held when the photo is replaced, or whose press was
// refused, acts on nothing until it is let go: its autorepeats, its moves
// and its release reach no widget. The next press starts afresh.
#include <QPointer>
#include <set>

class QEvent;
class QObject;
class QWidget;

class held_input {
public:
    // Follows the event (seen by an application-wide filter, before any
    // widget); true when it carries on input that was cut, for the filter
    // to drop. A mouse move or release still reaches the window system's
    // window, whose bookkeeping of the pressed widget must end with it.
    bool carries_cut_input(QObject* watched, const QEvent& event);
    // Everything held now is cut: the keys down, the buttons down (the
    // widget they were pressed on ends its drag without acting), an open
    // popup and a mouse grab a widget took.
    void cut_all();
    // The press this event makes is cut (it was refused).
    void cut(const QEvent& event);
    // Whether the last key event was one of a held key's repeats (a
    // shortcut's event does not say). The window system may hand a repeat
    // on as a release and a press of their own, made at the same moment: a
    // press at the very moment of the key's release, once the key has been
    // down long enough to repeat, is a repeat too.
    bool key_autorepeat() const { return last_autorepeat_; }

private:
    std::set<int> held_keys_, cut_keys_;
    int last_key_ = 0; // of the last key event: a shortcut's event does not name its key
    bool last_autorepeat_ = false;
    int released_key_ = 0; // the last key released, and when
    unsigned long released_at_ = 0;
    int down_key_ = 0; // the last key pressed (no repeat), and when
    unsigned long down_since_ = 0;
    bool pointer_cut_ = false;
    QPointer<QWidget> pressed_; // the widget the last press reached
};
