#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace kiv {

// A worker object owning one system thread that runs one work function.
class thread {
public:
    explicit thread(std::function<void(kiv::thread&)> work);
    thread();
    thread(const thread&) = delete;
    thread& operator=(const thread&) = delete;
    ~thread();

    void start(std::function<void(kiv::thread&)> work);

    std::shared_ptr<std::thread> system_thread;
    int id;
    std::atomic<bool> finished;
    std::atomic<bool> stop_requested;
    std::vector<std::function<void()>> on_stop;
    std::vector<std::function<void(kiv::thread&)>> on_stop_thread;
    std::vector<std::function<void()>> on_finished;
    std::vector<std::function<void(kiv::thread&)>> on_finished_thread;
    std::function<void(kiv::thread&)> work;

protected:
    void join_if_joinable();

private:
    void do_work();
    static int next_id();
};

// The thread that joins its system thread in its destructor.
class thread_wait : public thread {
public:
    using thread::thread;
    virtual ~thread_wait();
};

} // namespace kiv
