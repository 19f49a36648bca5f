#pragma once
// A key that a focused text field takes is the field's, not the window's
// shortcut: Return typed into a panel's number field commits the number and
// leaves the polygon being drawn open.
#include <QObject>

class QWidget;

// Whether the focused widget, a text field that can be typed into, takes
// the key itself (Return and Enter; the editing keys Qt's fields claim on
// their own).
bool field_takes_key(const QWidget* focus, int key);

// Installed on the window: the shortcut override of such a key, not claimed
// by the field on its way up, is claimed here, so the key press goes to the
// field.
class field_keys : public QObject {
public:
    explicit field_keys(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
