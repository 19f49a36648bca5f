#pragma once
// Takes a colour from what the program's own windows show: after pick() the
// pointer is a cross, every movement samples a small square under it (the
// average is reported through hovering), and a release or Return/Enter ends
// the pick with picked, Escape with cancelled.
#include <QColor>
#include <QObject>

class QWidget;

namespace kiv {

class colorpicker_details;

class colorpicker : public QObject {
    Q_OBJECT
public:
    // widget is the parent and captures mouse and keyboard during a pick.
    explicit colorpicker(QWidget* widget);
    ~colorpicker() override;

    // Samples single pixels.
    void pick();
    // Samples squares of size pixels (odd; below 2 means single pixels).
    void pick(int size);
    // Shows the magnifier from the next sample on.
    void show_overlay(bool enabled);
    // Ends a running pick without a signal.
    void abort_picking();
    bool is_picking() const;

    colorpicker_details* details = nullptr;

signals:
    void hovering(QColor color);
    void picked(QColor color);
    void cancelled();
};

} // namespace kiv
