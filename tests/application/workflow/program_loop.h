#pragma once
// The program's event loop, which the companion's Quit ends, run as the
// program's main() runs it: at its end the window, wherever its close left
// it, is deleted before any service stops, as the program's application
// object does. Made before the window, so the metadata tool, started anew
// after it, connects its stop behind it.
#include "kiv/metadata/exiftool.h"
#include "window/main_window.h"
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace kiv_test {

class program_loop {
public:
    program_loop()
    {
        kiv::exiftool::shutdown();
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, &context, [this] {
            closed_when_it_ended = !window || !window->isVisible();
            // The end of the loop that the last window's close posted is
            // spent: taken up by the window's end (which lets events run),
            // it would end the next loop of the test binary, a box's among
            // them, the moment it began.
            QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
            delete window.data();
        });
    }
    // Runs the loop until it ends; false when it still ran after limit_ms.
    bool run(const QPointer<MainWindow>& w, int limit_ms = 60000)
    {
        window = w;
        bool bounded = false;
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &context, [&bounded] {
            bounded = true;
            QCoreApplication::exit(1);
        });
        bound.start(limit_ms);
        exit_code = QCoreApplication::exec();
        return !bounded;
    }
    // Whether the window had been closed, its work done, when the loop ended.
    bool closed_when_it_ended = false;
    // What the loop ended with: the program's exit code.
    int exit_code = -1;

private:
    QObject context;
    QPointer<MainWindow> window;
};

} // namespace kiv_test
