#pragma once
// One processor shared with busy programs while an object of this lives: the
// calling thread (and every program it starts, which inherits its processor)
// is held to one processor, on which a number of other processes compute
// without end. What this thread starts meanwhile gets a small share of that
// processor: it takes many times its processor time on the clock.
#include <csignal>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kiv_test {

class busy_processor {
public:
    explicit busy_processor(int programs)
    {
        if (::sched_getaffinity(0, sizeof before_, &before_) != 0)
            return;
        int chosen = 0;
        while (chosen < CPU_SETSIZE && !CPU_ISSET(chosen, &before_))
            ++chosen;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(chosen, &one);
        if (chosen == CPU_SETSIZE || ::sched_setaffinity(0, sizeof one, &one) != 0)
            return;
        pinned_ = true;
        const pid_t parent = ::getpid();
        for (int i = 0; i < programs; ++i) {
            const pid_t pid = ::fork();
            if (pid < 0)
                return;
            if (pid == 0) {
                // Ends with the test, however the test ends.
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (::getppid() != parent)
                    ::_exit(0);
                for (volatile unsigned spin = 0;; spin = spin + 1) {
                }
            }
            busy_.push_back(pid);
        }
        ok = true;
    }
    ~busy_processor()
    {
        for (const pid_t pid : busy_)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : busy_)
            ::waitpid(pid, nullptr, 0);
        if (pinned_)
            ::sched_setaffinity(0, sizeof before_, &before_);
    }
    busy_processor(const busy_processor&) = delete;
    busy_processor& operator=(const busy_processor&) = delete;

    bool ok = false;

private:
    cpu_set_t before_{};
    bool pinned_ = false;
    std::vector<pid_t> busy_;
};

} // namespace kiv_test
