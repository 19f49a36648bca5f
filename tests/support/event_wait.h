#pragma once
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QTimer>
#include <functional>

namespace kiv_test {

// Runs the event loop (deferred deletions included) until pred holds or
// limit_ms have passed; returns whether pred holds. What it waits for decides
// the wait: the limit only ends a wait for what will never come, so it is
// far beyond what a loaded machine needs (tests share one).
inline bool wait_for(const std::function<bool()>& pred, int limit_ms = 120000)
{
    const QDeadlineTimer deadline(limit_ms);
    QTimer tick; // wakes the wait below when nothing else happens
    tick.setInterval(5);
    tick.start();
    for (;;) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (pred())
            return true;
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

// Lets events flow for about ms milliseconds.
inline void spin(int ms)
{
    wait_for([] { return false; }, ms);
}

} // namespace kiv_test
