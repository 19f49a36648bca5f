/*
 * Runs one work function on a system thread and tells listeners when it ends or when the object is
 * destroyed. The finish callbacks run on the worker thread, the stop callbacks on the destroying
 * thread.
 */
#include "kiv/parallel/thread.h"
#include <mutex>

namespace kiv {

int thread::next_id()
{
    static std::mutex mutex;
    static int counter = 0;
    std::lock_guard<std::mutex> guard(mutex);
    return ++counter;
}

thread::thread() : id(next_id()), finished(true), stop_requested(false) {}

thread::thread(std::function<void(kiv::thread&)> w) : thread()
{
    start(std::move(w));
}

void thread::start(std::function<void(kiv::thread&)> w)
{
    // Set before the thread exists, as a quick worker could otherwise have its finished flag
    // overwritten.
    finished = false;
    stop_requested = false;
    work = std::move(w);
    system_thread = std::make_shared<std::thread>([this] { do_work(); });
}

void thread::do_work()
{
    work(*this);
    work = nullptr;
    finished = true;
    stop_requested = true;
    for (auto& f : on_finished)
        f();
    for (auto& f : on_finished_thread)
        f(*this);
}

void thread::join_if_joinable()
{
    if (system_thread && system_thread->joinable())
        system_thread->join();
}

thread::~thread()
{
    for (auto& f : on_stop)
        f();
    for (auto& f : on_stop_thread)
        f(*this);
    stop_requested = true;
    join_if_joinable();
}

// Joins before the base destructor requests a stop, so the work must end by other means.
thread_wait::~thread_wait()
{
    join_if_joinable();
}

} // namespace kiv
