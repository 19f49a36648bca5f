#pragma once
// The input to the program's other windows (a dialog, the saving window's
// Cancel, a box) that comes while a folder batch's step runs: the step's
// waits let the person's input through, so that a press on the window is
// refused at once with a word, and this input is kept here instead, as the
// window system's dispatcher would hold it, to be given to its windows in
// the batch's turn for the person between two photos (a box it opens there
// holds no step).
#include <QPointer>
#include <memory>
#include <utility>
#include <vector>

class QEvent;
class QObject;

class batch_turn_input {
public:
    // Keeps a copy of the event for its receiver; false for an event of a
    // kind it does not keep (the receiver takes it now).
    bool keep(QObject* receiver, const QEvent& event);
    // Gives the kept events to their receivers that still live, in the
    // order they came.
    void give_back();
    // Whether this is a kept event being given back (it was screened and
    // noted when it came).
    bool giving(const QEvent* event) const { return event == giving_; }

private:
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> kept_;
    const QEvent* giving_ = nullptr;
};
