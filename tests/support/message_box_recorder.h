#pragma once
#include <QMessageBox>
#include <QString>
#include <functional>
#include <map>
#include <vector>

// Answers every kiv::message_box automatically while it lives and records
// what each box showed, so no test ever blocks on a modal box.
struct recorded_box {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    std::map<QMessageBox::StandardButton, QString> buttons; // button -> its label
};

class message_box_recorder {
public:
    explicit message_box_recorder(QMessageBox::StandardButton answer = QMessageBox::NoButton);
    ~message_box_recorder();
    message_box_recorder(const message_box_recorder&) = delete;
    message_box_recorder& operator=(const message_box_recorder&) = delete;

    QMessageBox::StandardButton answer;
    std::vector<recorded_box> boxes;
    // Runs while a box is up, before it is answered: what arrives during a question.
    std::function<void(const recorded_box&)> while_open;
};
