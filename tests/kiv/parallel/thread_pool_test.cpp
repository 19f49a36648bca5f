#include "kiv/parallel/thread_pool.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

template <class Pred>
bool wait_until(Pred pred, std::chrono::milliseconds limit = 10s)
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(Thread, RunsWorkAndReportsFinished)
{
    std::atomic<int> ran{0};
    kiv::thread t([&](kiv::thread&) { ran = 1; });
    ASSERT_TRUE(wait_until([&] { return t.finished.load(); }));
    t.system_thread->join();
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(t.stop_requested);
    EXPECT_FALSE(static_cast<bool>(t.work));
}

TEST(Thread, CallbacksRunInOrder)
{
    std::vector<int> order;
    std::mutex m;
    auto note = [&](int v) { std::lock_guard<std::mutex> g(m); order.push_back(v); };
    {
        kiv::thread t;
        t.on_finished.push_back([&] { note(1); });
        t.on_finished_thread.push_back([&](kiv::thread&) { note(2); });
        t.on_stop.push_back([&] { note(3); });
        t.on_stop_thread.push_back([&](kiv::thread&) { note(4); });
        t.start([&](kiv::thread&) { note(0); });
        ASSERT_TRUE(wait_until([&] { std::lock_guard<std::mutex> g(m); return order.size() == 3; }));
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(Thread, NeverStartedIsDestroyedWithoutJoinAndRunsStopCallbacks)
{
    bool stopped = false;
    {
        kiv::thread t;
        t.on_stop.push_back([&] { stopped = true; });
        EXPECT_TRUE(t.finished);
    }
    EXPECT_TRUE(stopped);
}

TEST(ThreadPool, OneWorkerRunsTasksInPushOrder)
{
    kiv::thread_pool<void> pool(1);
    std::vector<int> order;
    for (int i = 0; i < 50; ++i)
        pool.push([&order, i](kiv::thread&) { order.push_back(i); });
    ASSERT_TRUE(wait_until([&] { return !pool.busy(); }));
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i)
        expected[i] = i;
    EXPECT_EQ(order, expected);
}

TEST(ThreadPool, TwoIdleWorkersRunTwoTasksAtTheSameTime)
{
    kiv::thread_pool<void> pool(2);
    std::this_thread::sleep_for(20ms); // let both workers reach their wait
    std::atomic<int> inside{0};
    std::atomic<bool> both_seen{false};
    auto task = [&](kiv::thread&) {
        ++inside;
        // Each task waits for the other; this only ends if they overlap.
        if (wait_until([&] { return inside.load() == 2; }, 10s))
            both_seen = true;
    };
    pool.push(task);
    pool.push(task);
    ASSERT_TRUE(wait_until([&] { return !pool.busy(); }, 30s));
    EXPECT_TRUE(both_seen);
}

TEST(ThreadPool, ZeroWorkersKeepTasksQueued)
{
    kiv::thread_pool<void> pool(0);
    pool.push([](kiv::thread&) {});
    EXPECT_TRUE(pool.busy());
    EXPECT_EQ(pool.worker_count(), 0u);
}

// Destruction wakes every worker that waits for work instead of leaving it to
// sit out its one-second wait, and still runs the tasks queued before it.
// Each worker is held in a task that waits on the pool's condition as an idle
// worker does, until the pool stops: the destructor's wake-up ends those
// waits, and only without it do they reach their deadline (which decides
// nothing when the wake-up comes; it only ends a failing test).
TEST(ThreadPool, DestructionRunsQueuedTasksAndDoesNotSitOutTheWait)
{
    constexpr int workers = 2;
    std::atomic<int> ran{0}, waiting{0}, woken{0}, timed_out{0};
    {
        kiv::thread_pool<void> pool(workers);
        for (int w = 0; w < workers; ++w)
            pool.push([&](kiv::thread&) {
                std::unique_lock<std::mutex> lock(pool.mutex);
                ++waiting; // the destructor takes the lock only once this waits
                const auto deadline = std::chrono::steady_clock::now() + 10s;
                while (!pool.stop.load()) {
                    if (pool.condition.wait_until(lock, deadline) == std::cv_status::timeout) {
                        ++timed_out;
                        return;
                    }
                }
                ++woken;
            });
        for (int i = 0; i < 20; ++i)
            pool.push([&](kiv::thread&) { ++ran; });
        ASSERT_TRUE(wait_until([&] { return waiting.load() == workers; }));
    }
    EXPECT_EQ(woken, workers);
    EXPECT_EQ(timed_out, 0);
    EXPECT_EQ(ran, 20);
}

TEST(ThreadPool, BusyIsSafeWhileWorkersChangeTheQueue)
{
    kiv::thread_pool<void> pool(4);
    std::atomic<int> ran{0};
    std::thread pusher([&] {
        for (int i = 0; i < 2000; ++i)
            pool.push([&](kiv::thread&) { ++ran; });
    });
    while (ran.load() < 2000)
        (void)pool.busy();
    pusher.join();
    ASSERT_TRUE(wait_until([&] { return !pool.busy(); }));
    EXPECT_EQ(ran, 2000);
}

} // namespace
