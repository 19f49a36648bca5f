#pragma once
#include "kiv/parallel/thread.h"
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kiv {

template <class Result, class... Args>
class thread_pool;

// A fixed set of workers taking tasks from one first-in, first-out queue.
template <>
class thread_pool<void> {
public:
    using task = std::function<void(kiv::thread&)>;

    explicit thread_pool(int count)
    {
        if (count > 0)
            workers.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            workers.push_back(std::make_unique<kiv::thread_wait>([this](kiv::thread& t) { worker_loop(t); }));
    }

    thread_pool(const thread_pool&) = delete;
    thread_pool& operator=(const thread_pool&) = delete;

    ~thread_pool()
    {
        {
            std::lock_guard<std::mutex> guard(mutex);
            stop.exchange(true);
        }
        // Wake idle workers at once instead of letting them sit out their wait.
        condition.notify_all();
        while (!workers.empty())
            workers.pop_back();
    }

    void push(task t)
    {
        std::lock_guard<std::mutex> guard(mutex);
        tasks.push_back(std::move(t));
        condition.notify_one();
    }

    // True while a task is queued or running.
    bool busy()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return !tasks.empty() || active.load() != 0;
    }

    size_t worker_count() const { return workers.size(); }

private:
    void worker_loop(kiv::thread& self)
    {
        while (!self.stop_requested) {
            std::unique_lock<std::mutex> lock(mutex);
            if (!tasks.empty()) {
                ++active;
                {
                    task t = tasks.front();
                    tasks.pop_front();
                    lock.unlock();
                    t(self);
                } // the copy goes before the count drops, so nothing it holds outlives a waiter
                --active;
            } else {
                if (stop)
                    return;
            }
            if (!lock.owns_lock())
                lock.lock();
            condition.wait_for(lock, std::chrono::seconds(1), [this] { return !tasks.empty() || stop.load(); });
        }
    }

public:
    std::vector<std::unique_ptr<kiv::thread_wait>> workers;
    std::deque<task> tasks;
    std::mutex mutex;
    std::atomic<bool> stop{false};
    std::condition_variable condition;
    std::atomic<int64_t> active{0};
};

} // namespace kiv
