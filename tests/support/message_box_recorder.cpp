/*
 * Registers a hook that points back at the recorder, and clears it in the destructor so it cannot
 * outlive the object it writes to.
 */
#include "support/message_box_recorder.h"

#include "kiv/ui/message_box.h"

#include <QAbstractButton>
#include <QPushButton>

message_box_recorder::message_box_recorder(QMessageBox::StandardButton answer_)
    : answer(answer_)
{
    kiv::message_box::set_test_hook([this](const kiv::message_box& box) {
        recorded_box r;
        r.icon = box.icon();
        r.title = box.windowTitle();
        r.text = box.text();
        if (box.defaultButton())
            r.default_button = box.standardButton(box.defaultButton());
        for (QAbstractButton* b : box.buttons())
            r.buttons[box.standardButton(b)] = b->text();
        boxes.push_back(r);
        if (while_open)
            while_open(r);
        // Read only after while_open has run, so that callback can still change this answer.
        return answer;
    });
}

message_box_recorder::~message_box_recorder()
{
    kiv::message_box::set_test_hook({});
}
