#pragma once
#include <QMainWindow>

namespace kiv {

// The base of the application's top-level window: a QMainWindow with a
// meta-object of its own, so that toolkit code (the application object, the
// window factory) can hold the window without knowing the application's class.
class main_window : public QMainWindow {
    Q_OBJECT
public:
    explicit main_window(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~main_window() override;

    // Lets the application object hand its own events to the window.
    bool application_event(QEvent* e) { return event(e); }
};

} // namespace kiv
