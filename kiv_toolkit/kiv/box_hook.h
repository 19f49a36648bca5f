#pragma once
#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace kiv {

// The boxes of the log window and the language helpers. They go through
// box_hook so that tests answer them instead of blocking in a modal loop.
struct box_request {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* parent = nullptr;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    QString yes_text; // relabels Yes when not empty
    QString no_text;  // relabels No when not empty
};

// Shows the box and returns the button that closed it.
QMessageBox::StandardButton show_box(const box_request& request);

// When set, show_box calls it instead of showing anything.
extern std::function<QMessageBox::StandardButton(const box_request&)> box_hook;

} // namespace kiv
