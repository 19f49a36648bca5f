#include "kiv/base/event_turns.h"
#include <QAbstractEventDispatcher>
#include <QCoreApplication>

namespace kiv {

namespace {

thread_local int turns_running = 0;
thread_local int screens = 0;

QEventLoop::ProcessEventsFlags screened(QEventLoop::ProcessEventsFlags flags)
{
    if (screens > 0)
        flags &= ~QEventLoop::ExcludeUserInputEvents;
    return flags;
}

} // namespace

input_screened_scope::input_screened_scope()
{
    ++screens;
}

input_screened_scope::~input_screened_scope()
{
    --screens;
}

bool input_screened()
{
    return screens > 0;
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

void let_held_input_run()
{
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
    let_events_run(QEventLoop::AllEvents);
}

} // namespace kiv
