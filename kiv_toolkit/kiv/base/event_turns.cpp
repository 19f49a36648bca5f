#include "kiv/base/event_turns.h"
#include <QCoreApplication>

namespace kiv {

namespace {

thread_local int turns_running = 0;

} // namespace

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
    QCoreApplication::processEvents(flags);
}

void let_events_run(QEventLoop::ProcessEventsFlags flags, int max_ms)
{
    const event_turn_scope turn;
    QCoreApplication::processEvents(flags, max_ms);
}

} // namespace kiv
