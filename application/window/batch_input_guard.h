#pragma once
// While a folder batch runs, the counted saving dialog does not block the
// window: a blocked window's close from the window manager is dropped by
// the toolkit, and a close is never to be lost. The person's input to the
// window and its external view is held back here instead, as a modal
// dialog would hold it, and a press says why. The window's close and
// Ctrl+Q pass: they end the batch after the photo being saved, then close.
// While a photo nobody at the window asked for loads (the companion's, a
// newcomer), the input to every window of the program is refused the same
// way: carried out after the load, it would act on the photo it brought.
// The word goes where the press was made: the window's strip, and over the
// dialog or the external view it was made in. Within a batch's step the
// input to the program's other windows waits for the batch's turn for the
// person, between two photos (see batch_turn_input). What the person holds
// where their presses begin to be refused, or when a photo nobody at the
// window asked for replaces the one shown, or pressed to be refused, does
// nothing more until let go (see held_input); the batch's own steps cut
// nothing, so a Cancel held in the saving window still ends it.
#include "window/batch_turn_input.h"
#include "window/held_input.h"
#include <QObject>

class QWidget;
class photo_workflow;
class problem_reporter;

class batch_input_guard : public QObject {
public:
    // Watches the application's events for the window's widgets; the word
    // of a refused press goes through the window's problem reporter.
    batch_input_guard(QWidget& window, photo_workflow& flow, problem_reporter& problems);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // What the person holds ends here: in every window of the program, or
    // only in the window and its external view (whose input a folder batch
    // refuses; the batch's own saving window keeps its press).
    void cut_held_input(bool every_window);
    // A drag held on the window or its external view ends where it is (the
    // photo it was begun on is no longer shown); the keys held stay, and so
    // does a press in another window (the saving window's Cancel).
    void end_held_drag();
    // The batch's turn for the person: the input its step kept is given now.
    void give_kept_input() { kept_.give_back(); }

private:
    // Whether the object is one of the guarded windows' widgets or shortcuts.
    bool guarded(QObject* object) const;

    QWidget& window_;
    photo_workflow& flow_;
    problem_reporter& problems_;
    held_input held_;
    batch_turn_input kept_;
};
