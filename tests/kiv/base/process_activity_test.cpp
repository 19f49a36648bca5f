#include "kiv/base/process_activity.h"
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QThread>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A child made for the watch: it sleeps (never runs), is stopped, or has
// ended without being reaped (only its zombie is left).
enum class child_state { sleeping, stopped, ended };

pid_t make_child(child_state state)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (state == child_state::ended)
            ::_exit(0);
        for (;;)
            ::pause();
    }
    if (pid > 0 && state == child_state::stopped)
        ::kill(pid, SIGSTOP);
    return pid;
}

// The first verdict other than working, looked for every 20 ms; working when
// none came within the bound.
kiv::stuck_watch::verdict watch_until_judged(kiv::stuck_watch& watch, int bound_ms)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const kiv::stuck_watch::verdict v = watch.look();
        if (v != kiv::stuck_watch::verdict::working || clock.elapsed() > bound_ms)
            return v;
        QThread::msleep(20);
    }
}

} // namespace

// A child that will never answer is found idle at the idle limit, whatever
// keeps it from running: asleep, stopped, or gone (ended while the work was
// unfinished). The clock's far limit is only the last resort.
TEST(stuck_watch, a_child_that_cannot_answer_is_idle_not_left_to_the_clock)
{
    const struct {
        const char* what;
        child_state state;
    } rows[] = {{"sleeping", child_state::sleeping}, {"stopped", child_state::stopped}, {"ended", child_state::ended}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const pid_t pid = make_child(row.state);
        ASSERT_GT(pid, 0);
        kiv::stuck_watch watch(60000, 300, 600000);
        watch.follow(pid);
        EXPECT_EQ(int(watch_until_judged(watch, 120000)), int(kiv::stuck_watch::verdict::idle_too_long));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}
