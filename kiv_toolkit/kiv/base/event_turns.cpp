#include "kiv/base/event_turns.h"
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <vector>

namespace kiv {

namespace {

thread_local int turns_running = 0;
// The loop level each screen was opened at, innermost last.
thread_local std::vector<int> screen_levels;

int loop_level()
{
    return QThread::currentThread()->loopLevel();
}

QEventLoop::ProcessEventsFlags screened(QEventLoop::ProcessEventsFlags flags)
{
    if (input_screened())
        flags &= ~QEventLoop::ExcludeUserInputEvents;
    return flags;
}

} // namespace

input_screened_scope::input_screened_scope()
{
    screen_levels.push_back(loop_level());
}

input_screened_scope::~input_screened_scope()
{
    screen_levels.pop_back();
}

bool input_screened()
{
    // A box's own loop opened within the screened work takes its input as
    // any box does: the screen stands in front of the work's waits only.
    return !screen_levels.empty() && screen_levels.back() == loop_level();
}

event_turn_scope::event_turn_scope()
{
    ++turns_running;
}

event_turn_scope::~event_turn_scope()
{
    --turns_running;
}

int event_turns_running()
{
    return turns_running;
}

void let_events_run(QEventLoop::ProcessEventsFlags flags)
{
    const event_turn_scope turn;
    QCoreApplication::processEvents(screened(flags));
}

void let_events_run(QEventLoop::ProcessEventsFlags flags, int max_ms)
{
    const event_turn_scope turn;
    QCoreApplication::processEvents(screened(flags), max_ms);
}

void wait_letting_events_run(const std::function<bool(int ms)>& ready)
{
    const bool events = QThread::currentThread()->eventDispatcher() != nullptr;
    while (!ready(events ? 5 : 50))
        if (events)
            let_events_run(QEventLoop::ExcludeUserInputEvents, 10);
}

void let_held_input_run()
{
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
    let_events_run(QEventLoop::AllEvents);
}

} // namespace kiv
