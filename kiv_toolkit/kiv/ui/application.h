#pragma once
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace kiv {

// The application object of a program with one main window: every event the
// application receives (the desktop's open-file events among them) is handed
// on to the window while it exists and is shown, after the application's own
// handling.
//
// When the event loop ends, the window is deleted before anything reacts to
// aboutToQuit (the metadata tool stops there), so that a window closed just
// before the loop ended still saves its work with every service running.
template <class Window>
class application : public QApplication {
public:
    application(int& argc, char** argv, Window* main = nullptr) : QApplication(argc, argv), window(main)
    {
        // Connected before any service connects its own shutdown, so it runs first.
        QObject::connect(this, &QCoreApplication::aboutToQuit, this, [this] { delete_window(); });
    }
    ~application() override { window.clear(); }

    bool event(QEvent* e) override
    {
        const bool handled = QApplication::event(e);
        if (window && window->testAttribute(Qt::WA_WState_Visible))
            return window->application_event(e);
        return handled;
    }

    // Deletes the window now unless it is already gone.
    void delete_window()
    {
        if (Window* w = window.data()) {
            window.clear();
            delete w;
        }
    }

    QPointer<Window> window;
};

} // namespace kiv
