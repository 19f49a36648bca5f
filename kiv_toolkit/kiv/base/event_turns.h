#pragma once
// Turns of the event loop taken from inside a handler (a wait that keeps the
// program answering). They are counted while they run, so that what must
// never happen in the middle of a handler (a window's deletion, say) can
// tell it is inside one and wait for the loop's own turn.
#include <QEventLoop>
#include <chrono>
#include <functional>
#include <future>

namespace kiv {

// One turn of the event loop with these flags.
void let_events_run(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
// Turns for as long as there is something to do, up to max_ms.
void let_events_run(QEventLoop::ProcessEventsFlags flags, int max_ms);

// Waits until ready(ms), which may block up to ms milliseconds, says so,
// taking turns with the events but the person's input meanwhile (within an
// input_screened_scope their input too): the window stays drawn and keeps
// answering while work on another thread, or another program, is awaited.
// On a thread without an event dispatcher it only waits.
void wait_letting_events_run(const std::function<bool(int ms)>& ready);
template <class T>
void wait_letting_events_run(const std::future<T>& pending)
{
    wait_letting_events_run([&pending](int ms) {
        return pending.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
    });
}

// One turn with all events, the person's input held back so far among them:
// the dispatcher is woken first, as the window system's input it held is
// taken up only then.
void let_held_input_run();

// How many such turns run on this thread now (nested ones each count).
int event_turns_running();

// While one lives on this thread, a turn that would hold the person's input
// back lets it through: something in front of it refuses each press at once
// with a word (or keeps it for later itself). Held, the input would be
// carried out after the wait, on what the wait brought. It screens the waits
// of the loop level it was opened at, not those inside a box opened there.
class input_screened_scope {
public:
    input_screened_scope();
    ~input_screened_scope();
    input_screened_scope(const input_screened_scope&) = delete;
    input_screened_scope& operator=(const input_screened_scope&) = delete;
};
// Whether one screens the waits of this thread's loop level now.
bool input_screened();

// Marks a wait of its own (a loop over the event loop's turns) as one.
class event_turn_scope {
public:
    event_turn_scope();
    ~event_turn_scope();
    event_turn_scope(const event_turn_scope&) = delete;
    event_turn_scope& operator=(const event_turn_scope&) = delete;
};

} // namespace kiv
